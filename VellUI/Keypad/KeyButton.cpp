/*
 * A keypad key widget that draws its own face and leaves the logic of a press to KeyPressTracker.
 * Mouse presses, moves and releases are passed to the tracker; syncTimers then starts or stops the
 * long-press and repeat timers so they follow the tracker's state, and their timeouts, the release
 * and the click each ask the tracker which keys to send through onKey_. A short animation moves
 * the face between rest and pressed as the button's down state changes. Hiding, disabling, losing
 * the active window or a modal dialog all cancel a press so no timer keeps sending.
 */
#include "Keypad/KeyButton.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Keypad/KeypadMetrics.h"
#include "Settings/UiText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vell {

namespace {

constexpr double gridKeyRadius = 9;
constexpr double toolFaceRadius = 8;
constexpr int toolFaceHeight = 34;

QString spokenMove(CursorMove move) {
    switch (move) {
    case CursorMove::up:
        return uiText("上へ", "Up");
    case CursorMove::down:
        return uiText("下へ", "Down");
    case CursorMove::left:
        return uiText("左へ", "Left");
    case CursorMove::right:
        return uiText("右へ", "Right");
    case CursorMove::lineStart:
        return uiText("行頭へ", "Start of line");
    case CursorMove::lineEnd:
        return uiText("行末へ", "End of line");
    }
    // Reached only for a value outside the enum: no name.
    return {};
}

// A sign's name by what the key inserts; what needs no name (digits, words) none.
std::optional<QString> spokenSign(std::string_view insert) {
    struct Sign {
        std::string_view insert;
        std::string_view japanese;
        std::string_view english;
    };
    static constexpr Sign signs[] = {
        {"(", "左かっこ", "Left parenthesis"},
        {")", "右かっこ", "Right parenthesis"},
        {" ", "スペース", "Space"},
        {"/", "割る", "Divide"},
        {"^", "累乗", "Power"},
        {"×", "掛ける", "Times"},
        {"-", "マイナス", "Minus"},
        {"+", "プラス", "Plus"},
        {"π", "パイ", "Pi"},
        {".", "小数点", "Point"},
        {"=", "イコール", "Equals"},
        {",", "カンマ", "Comma"},
        {"#", "シャープ", "Number sign"},
    };
    // Signs are inserted with spaces around them; a space alone is the space key.
    std::string_view core = insert;
    // Trims the spaces around a sign: " + " becomes "+". An insert of spaces only becomes one
    // space, the space key; an empty one stays empty and matches nothing.
    if (core.find_first_not_of(' ') != std::string_view::npos) {
        core.remove_prefix(core.find_first_not_of(' '));
        // For " + ": size 3, last non-space at 1, so 3 - 1 - 1 = 1 space comes off the end.
        core.remove_suffix(core.size() - core.find_last_not_of(' ') - 1);
    } else if (!core.empty()) {
        core = " ";
    }
    for (const Sign& sign : signs)
        if (sign.insert == core) return uiText(sign.japanese, sign.english);
    return std::nullopt;
}

KeyPressTracker::Clock steadyClock() {
    return [] {
        using namespace std::chrono;
        // Seconds as a double from the steady clock, which never goes back.
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

} // namespace

// Without a clock in the timing, the tracker gets the steady one.
KeyButton::KeyButton(KeypadKey key, Face face, Appearance& appearance, Timing timing, QWidget* parent)
    : QAbstractButton(parent), face_(face), appearance_(appearance),
      tracker_(std::move(key), timing.clock ? timing.clock : steadyClock()),
      pressAnimation_(new QVariantAnimation(this)) {
    // Tab focus only: a click leaves the focus, and so the caret, where it was.
    setFocusPolicy(Qt::TabFocus);
    setText(QString::fromStdString(tracker_.key().displayLabel()));
    retranslate();

    // The long press fires once; the repeat timer keeps firing until stopped. Precise timers keep
    // the repeat rate even.
    longPressTimer_.setSingleShot(true);
    longPressTimer_.setTimerType(Qt::PreciseTimer);
    longPressTimer_.setInterval(timing.longPress);
    repeatTimer_.setTimerType(Qt::PreciseTimer);
    repeatTimer_.setInterval(timing.repeat);
    connect(&longPressTimer_, &QTimer::timeout, this, [this] {
        tracker_.longPressElapsed();
        // The tracker may now be repeating; syncing starts the repeat timer if it is.
        syncTimers();
    });
    connect(&repeatTimer_, &QTimer::timeout, this, [this] {
        if (const auto key = tracker_.repeatTick()) send(*key);
    });
    // The release has ended the press (and sent a slide's clear request) before the click is decided.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const auto key = tracker_.click()) send(*key);
    });

    pressAnimation_->setDuration(80);
    pressAnimation_->setEasingCurve(QEasingCurve::OutQuad);
    // Each frame sets the press amount that faceOpacity and faceScale read.
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressed_ = value.toDouble();
        update();
    });
    connect(&appearance_, &Appearance::changed, this, [this] { update(); });
}

KeyButton::~KeyButton() {
    // Leaves the tracker without a press going on as the button goes.
    tracker_.cancel();
}

void KeyButton::setKey(KeypadKey key) {
    if (key == tracker_.key()) return;
    // Ends the old key's press first, so nothing of it is sent afterwards.
    cancelPress();
    tracker_.setKey(std::move(key));
    setText(QString::fromStdString(tracker_.key().displayLabel()));
    retranslate();
    // A token key's width follows its label.
    updateGeometry();
    update();
}

QString KeyButton::spokenName(const KeypadKey& key) {
    // Text and Snippet are looked up in the sign table by what they insert, falling back to the
    // label; only the sqrt function gets its own name. The static_assert stops compiling when a
    // new action kind has no branch.
    return std::visit(
        [&key](const auto& action) -> QString {
            using Action = std::decay_t<decltype(action)>;
            const QString label = QString::fromStdString(key.displayLabel());
            if constexpr (std::is_same_v<Action, KeypadKey::Text>) {
                return spokenSign(action.insert).value_or(label);
            } else if constexpr (std::is_same_v<Action, KeypadKey::Function>) {
                return action.name == "sqrt" ? uiText("平方根", "Square root") : label;
            } else if constexpr (std::is_same_v<Action, KeypadKey::Snippet>) {
                return spokenSign(action.text).value_or(label);
            } else if constexpr (std::is_same_v<Action, KeypadKey::Move>) {
                return spokenMove(action.move);
            } else if constexpr (std::is_same_v<Action, KeypadKey::Backspace> ||
                                 std::is_same_v<Action, KeypadKey::ClearSheet>) {
                return uiText("削除", "Delete");
            } else if constexpr (std::is_same_v<Action, KeypadKey::Newline>) {
                return uiText("改行", "Line break");
            } else if constexpr (std::is_same_v<Action, KeypadKey::SignToggle>) {
                return uiText("符号を変える", "Change sign");
            } else {
                static_assert(std::is_same_v<Action, KeypadKey::CursorToggle>);
                return uiText("カーソルを動かす", "Move the caret");
            }
        },
        key.action());
}

void KeyButton::retranslate() {
    setAccessibleName(spokenName(key()));
}

void KeyButton::setFontScale(double scale) {
    if (scale == fontScale_) return;
    fontScale_ = scale;
    update();
}

void KeyButton::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    updateGeometry();
    update();
}

double KeyButton::faceOpacity() const {
    // A key-style press at full depth gives 1 - 0.6 = 0.4, halfway 0.7; a flat press gives 0.55.
    const double pressedOpacity = pressStyle() == PressStyle::key ? 0.4 : 0.55;
    return 1 - (1 - pressedOpacity) * pressed_;
}

double KeyButton::faceScale() const {
    // 0.97 at full press; flat keys never shrink.
    return pressStyle() == PressStyle::key ? 1 - 0.03 * pressed_ : 1;
}

QFont KeyButton::labelFont() const {
    if (face_ == Face::token) {
        QFont font = Fonts::monospaced(15);
        font.setWeight(QFont::Medium);
        return font;
    }
    return Fonts::system(KeypadMetrics::labelSize(key(), fontScale_));
}

QColor KeyButton::labelColor() const {
    const bool dark = appearance_.isDark();
    // Accented keys show the accent only on the grid; token keys always use the ink.
    if (face_ == Face::gridKey && key().isAccented()) return Theme::accent.resolve(dark);
    return Theme::ink.resolve(dark);
}

QRectF KeyButton::faceRect() const {
    // One pixel shorter than the widget, leaving the bottom row for the shadow; clamped so a
    // widget of no height gives no negative face.
    return QRectF(0, 0, width(), std::max(0, height() - 1));
}

QSize KeyButton::sizeHint() const {
    if (face_ == Face::token) {
        const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(text());
        // A 20-wide label gives 20 + 26 = 46, or 36 compact; the height is the tool face and the
        // shadow row.
        return {textWidth + 2 * (compact_ ? compactTokenPadding : tokenPadding), toolFaceHeight + 1};
    }
    return {60, 45};
}

bool KeyButton::hitButton(const QPoint& position) const {
    // Only the face takes a press, not the shadow row below it.
    return faceRect().contains(position);
}

void KeyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(faceOpacity());
    const QRectF face = faceRect();
    const double scale = faceScale();
    // Scales about the face's centre, so a pressed key shrinks in place.
    painter.translate(face.center());
    painter.scale(scale, scale);
    painter.translate(-face.center());

    const bool dark = appearance_.isDark();
    const bool grid = face_ == Face::gridKey;
    const double radius = grid ? gridKeyRadius : toolFaceRadius;
    painter.setPen(Qt::NoPen);
    // The shadow is the same rounded face drawn 1 px lower, under the face itself.
    painter.setBrush(QColor(0, 0, 0, grid ? 38 : 31)); // 0.15 and 0.12 of black
    painter.drawRoundedRect(face.translated(0, 1), radius, radius);
    painter.setBrush(Theme::controlBackground.resolve(dark));
    painter.drawRoundedRect(face, radius, radius);

    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(face, Qt::AlignCenter, text());
    if (hasFocus()) FocusRing::paint(painter, face, radius, dark);
}

void KeyButton::mousePressEvent(QMouseEvent* event) {
    // The base class goes first so isDown() tells whether this press made the button down; only
    // such left presses go to the tracker.
    QAbstractButton::mousePressEvent(event);
    followDown();
    if (event->button() != Qt::LeftButton || !isDown()) return;
    // Timers from a press left behind are stopped before the new press begins.
    longPressTimer_.stop();
    repeatTimer_.stop();
    tracker_.press({event->position().x(), event->position().y()});
    syncTimers();
}

void KeyButton::mouseMoveEvent(QMouseEvent* event) {
    // A cancelled press stays up until the button is let go: coming back over the key is no click.
    if (!tracker_.isPressed()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
    followDown();
    // Only a move with the left button held goes to the tracker.
    if (!(event->buttons() & Qt::LeftButton)) return;
    tracker_.move({event->position().x(), event->position().y()});
    syncTimers();
}

void KeyButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && tracker_.isPressed()) {
        // The tracker ends the press and its keys are sent before the base class release emits
        // clicked, as the click handler expects.
        const std::vector<KeypadKey> keys = tracker_.endPress();
        syncTimers();
        for (const KeypadKey& key : keys)
            send(key);
    }
    QAbstractButton::mouseReleaseEvent(event);
    followDown();
}

void KeyButton::hideEvent(QHideEvent* event) {
    cancelPress();
    QAbstractButton::hideEvent(event);
}

void KeyButton::changeEvent(QEvent* event) {
    // Only the change to disabled cancels; being enabled again needs nothing.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) cancelPress();
    QAbstractButton::changeEvent(event);
}

bool KeyButton::event(QEvent* event) {
    // Another window became the active one, or a modal dialog took the mouse: the release would never
    // come here.
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::WindowBlocked) cancelPress();
    return QAbstractButton::event(event);
}

void KeyButton::send(const KeypadKey& key) {
    if (onKey_) onKey_(key);
}

void KeyButton::syncTimers() {
    // A timer already running is left alone, so moves during a press do not restart its interval.
    if (!tracker_.awaitsLongPress())
        longPressTimer_.stop();
    else if (!longPressTimer_.isActive())
        longPressTimer_.start();
    if (!tracker_.isRepeating())
        repeatTimer_.stop();
    else if (!repeatTimer_.isActive())
        repeatTimer_.start();
}

void KeyButton::cancelPress() {
    tracker_.cancel();
    syncTimers();
    // Lets the button up without a release, so no click is emitted.
    if (isDown()) setDown(false);
    followDown();
}

void KeyButton::followDown() {
    const bool down = isDown();
    // Acts only when the down state changed, so repeated calls do not restart the animation.
    if (down == shownDown_) return;
    shownDown_ = down;
    const double target = down ? 1 : 0;
    pressAnimation_->stop();
    // Flat keys and hidden ones jump straight to the end value; no animation plays.
    if (pressStyle() == PressStyle::flat || !isVisible()) {
        pressed_ = target;
        update();
        return;
    }
    // Starts from the present amount, so a press let go halfway eases back from where it was.
    pressAnimation_->setStartValue(pressed_);
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

} // namespace vell
