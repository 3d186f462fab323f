#include "DesktopIdentity.h"

#include "Window/VellWindow.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace vell {

namespace {

QString fromView(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QIcon DesktopIdentity::icon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/icons/app.vell.Vell-%1.png").arg(size), QSize(size, size));
    return icon;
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
