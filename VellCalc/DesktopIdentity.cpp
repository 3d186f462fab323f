#include "DesktopIdentity.h"

#include "Window/VellWindow.h"

#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace vell {

namespace {

QString fromView(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The icon drawn at each size it is installed in, each read when it is asked for: the window system
// takes every size once, and nothing keeps them decoded afterwards.
class InstalledIcon final : public QIconEngine {
public:
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = sideFor(size);
        return QSize(side, side).scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty()) return {};
        const int side = sideFor(size);
        // Read as an image: a pixmap read from its file would stay in the pixmap cache.
        QPixmap pixmap = QPixmap::fromImage(QImage(QStringLiteral(":/icons/app.vell.Vell-%1.png").arg(side)));
        if (pixmap.width() > size.width() || pixmap.height() > size.height())
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || pixmap.isNull()) return pixmap;
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap drawn = pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state);
        const QSize shown = drawn.size().scaled(rect.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(
            QRect(QPoint(), shown).translated(rect.center() - QRect(QPoint(), shown).center()), drawn);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // Largest first: the window system's copy of every size is made while the large ones are made.
        QList<QSize> available;
        for (auto side = std::rbegin(sides); side != std::rend(sides); ++side)
            available.append(QSize(*side, *side));
        return available;
    }

    QIconEngine* clone() const override { return new InstalledIcon; }
    QString key() const override { return QStringLiteral("VellInstalledIcon"); }

private:
    static constexpr int sides[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

    // The smallest side that covers the size, else the largest.
    static int sideFor(const QSize& size) {
        const int wanted = std::max(size.width(), size.height());
        for (const int side : sides)
            if (side >= wanted) return side;
        return sides[std::size(sides) - 1];
    }
};

} // namespace

QIcon DesktopIdentity::icon() {
    return QIcon(new InstalledIcon);
}

void DesktopIdentity::setApplicationName() {
    QCoreApplication::setApplicationName(fromView(applicationName));
}

void DesktopIdentity::setDesktopFileName() {
    QGuiApplication::setDesktopFileName(fromView(VellWindow::applicationID));
}

void DesktopIdentity::apply() {
    setDesktopFileName();
    QApplication::setWindowIcon(icon());
}

void DesktopIdentity::applyAfterFirstPaint(QWidget& window) {
    // Watches the window's paints until the first, then goes; the icon follows once that paint is drawn.
    class FirstPaint : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, qApp, &DesktopIdentity::apply);
                deleteLater();
            }
            return false;
        }
    };
    window.installEventFilter(new FirstPaint(&window));
}

} // namespace vell
