#include "Window/StatusBar.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"
#include "Engine/ValueFormatter.h"
#include "Settings/AppSettings.h"
#include "SheetEditor/AnswerColumn.h"
#include "Stores/SheetSession.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

namespace vell {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 7;
constexpr int spacing = 14;
constexpr qreal smallTextSize = 11;
constexpr qreal totalTextSize = 13;
constexpr qreal hairlineOpacity = 0.6;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

void setTextColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label.setPalette(palette);
}

} // namespace

// The total's text, fitted to the room the row leaves it as an answer is fitted to the column. It asks
// for the room of the whole text and makes do with less; a copy of it is always the whole total.
class StatusBar::TotalValue : public QLabel {
public:
    explicit TotalValue(QWidget* parent)
        : QLabel(parent), base_(Fonts::monospacedDigits(totalTextSize, QFont::DemiBold)) {
        setFont(base_);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    const QFont& baseFont() const { return base_; }
    const QString& whole() const { return whole_; }

    void setWhole(const QString& whole, const QString& help) {
        whole_ = whole;
        help_ = help;
        updateGeometry();
        fit();
    }

    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {static_cast<int>(std::ceil(QFontMetricsF(base_).horizontalAdvance(whole_))) + margins.left() +
                    margins.right(),
                // As tall as a label of figures in that face asks.
                QFontMetrics(base_)
                        .boundingRect(QRect(0, 0, 10000, 10000), Qt::TextSingleLine, QStringLiteral("0"))
                        .height() +
                    margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override {
        const QMargins margins = contentsMargins();
        return {QFontMetrics(base_).horizontalAdvance(QStringLiteral("0\u2026")) + margins.left() +
                    margins.right(),
                sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Reached by the keys with nothing selected, the total is copied whole.
        if (event->matches(QKeySequence::Copy) && (!hasSelectedText() || isCut())) {
            copyWhole();
            return;
        }
        QLabel::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!isCut()) return QLabel::contextMenuEvent(event);
        // What is shown is only part of the total: the one thing worth copying is all of it.
        QMenu menu(this);
        QAction* copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
        copy->setShortcut(QKeySequence::Copy);
        connect(copy, &QAction::triggered, this, [this] { copyWhole(); });
        menu.exec(event->globalPos());
    }

private:
    bool isCut() const { return text() != whole_; }

    void copyWhole() const {
        if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(whole_);
    }

    void fit() {
        const double room = contentsRect().width();
        const QFont font = room > 0 ? AnswerColumn::resultFont(whole_, room, base_) : base_;
        const QString shown =
            room > 0 ? QFontMetricsF(font).elidedText(whole_, Qt::ElideRight, room) : whole_;
        if (this->font() != font) setFont(font);
        if (text() != shown) setText(shown);
        const QString tip = shown == whole_ || whole_.isEmpty() ? help_ : whole_ + QLatin1Char('\n') + help_;
        if (toolTip() != tip) setToolTip(tip);
    }

    QFont base_;
    QString whole_;
    QString help_;
};

StatusBar::StatusBar(SheetSession& session, AppSettings& settings, Appearance& appearance, QWidget* parent)
    : QWidget(parent), session_(session), appearance_(appearance), count_(new QLabel(this)),
      totalLabel_(new QLabel(this)), totalValue_(new TotalValue(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(totalLabel_, 0, Qt::AlignVCenter);
    row->addWidget(totalValue_, 0, Qt::AlignVCenter);

    for (QLabel* label : std::initializer_list<QLabel*>{count_, totalLabel_, totalValue_})
        label->setTextFormat(Qt::PlainText);
    count_->setFont(Fonts::system(smallTextSize));
    totalLabel_->setFont(Fonts::system(smallTextSize));
    totalValue_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab reaches it too, so that the keys alone can copy it.
    totalValue_->setFocusPolicy(Qt::StrongFocus);
    totalValue_->setCursor(Qt::IBeamCursor);
    // Its ring is drawn around it on the row, where there is room for one.
    totalValue_->installEventFilter(this);
    fitHeight();
    connect(&session_, &SheetSession::resultsChanged, this, &StatusBar::refresh);
    connect(&settings, &AppSettings::engineSettingsChanged, this, &StatusBar::refresh);
    connect(&settings, &AppSettings::languageChanged, this, &StatusBar::fitHeight);
    connect(&appearance_, &Appearance::changed, this, &StatusBar::applyAppearance);
    applyAppearance();
    refresh();
}

void StatusBar::fitHeight() {
    // As tall as the tallest of its texts can be, with or without a total: a row that grew when a total
    // appears would move the keypad and the editor as a formula is typed. In Japanese a kanji too, whose
    // face is often taller than the one for figures; in English that face is not even loaded for it.
    const QString sample = L10n::isEnglish() ? QStringLiteral("0") : QStringLiteral("0\u5408");
    int tallest = 0;
    for (const QFont& font : {count_->font(), totalLabel_->font(), totalValue_->baseFont()})
        tallest = std::max(
            tallest,
            QFontMetrics(font).boundingRect(QRect(0, 0, 10000, 10000), Qt::TextSingleLine, sample).height());
    setFixedHeight(tallest + 2 * verticalPadding);
}

QLabel* StatusBar::totalValue() const {
    return totalValue_;
}

QString StatusBar::totalText() const {
    return totalValue_->isHidden() ? QString() : totalValue_->whole();
}

QString StatusBar::shownTotal() const {
    return totalValue_->isHidden() ? QString() : totalValue_->text();
}

void StatusBar::refresh() {
    const auto count = session_.calculatedLineCount();
    const std::string n = std::to_string(count);
    count_->setText(
        qText(L10n::text(n + " 行を計算", n + (count == 1 ? " line calculated" : " lines calculated"))));

    // Kept with the results as lines change, rather than added up again at every key.
    const std::optional<Value>& total = session_.results().total();
    totalLabel_->setVisible(total.has_value());
    totalValue_->setVisible(total.has_value());
    if (total) {
        totalLabel_->setText(qText(L10n::text("合計", "Total")));
        totalValue_->setWhole(
            qText(ValueFormatter::format(*total, true)),
            qText(L10n::text("すべての計算結果を足したもの", "The sum of every calculated line")));
    } else {
        totalValue_->setWhole(QString(), QString());
    }
}

void StatusBar::applyAppearance() {
    const bool dark = appearance_.isDark();
    setTextColor(*count_, Theme::secondaryInk.resolve(dark));
    setTextColor(*totalLabel_, Theme::secondaryInk.resolve(dark));
    setTextColor(*totalValue_, Theme::ink.resolve(dark));
    QWidget::update();
}

void StatusBar::paintEvent(QPaintEvent*) {
    const bool dark = appearance_.isDark();
    QPainter painter(this);
    painter.fillRect(rect(), barFill.resolve(dark));
    QColor hairline = Theme::separator.resolve(dark);
    hairline.setAlphaF(hairline.alphaF() * hairlineOpacity);
    painter.fillRect(QRect(0, 0, width(), 1), hairline);
    if (totalValue_->hasFocus())
        FocusRing::paint(painter, QRectF(totalValue_->geometry().adjusted(-5, -3, 5, 3)), 5, dark);
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == totalValue_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace vell
