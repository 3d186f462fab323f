#pragma once

// How long the caret blinks: while the user types, and no longer than a while after the last input,
// as the desktop's cursor-blink-timeout has it; then it stands still until the next input, and no timer
// wakes the program meanwhile. Qt blinks a caret only in the active window's focused text field, at the
// application's cursor flash time, and follows a change of it at once: the blink stops where that time
// is set to 0 and starts again where it is set back.

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

namespace vell {

class CaretBlink : public QObject {
    Q_OBJECT

public:
    // GNOME's default cursor-blink-timeout.
    static constexpr std::chrono::milliseconds defaultTimeout{10'000};

    explicit CaretBlink(QObject* parent = nullptr, std::chrono::milliseconds timeout = defaultTimeout);
    // Sets the flash time back if this stopped the blink.
    ~CaretBlink() override;

    // The user typed, clicked or the field took the focus: the caret blinks again, for the timeout.
    void input();
    // The field lost the focus: whatever blinks then blinks as it would without this.
    void letGo();
    // Whether this stopped the blink.
    bool stopped() const { return flashTime_.has_value(); }
    void setTimeout(std::chrono::milliseconds timeout) { timeout_.setInterval(timeout); }

    // Hands a text control its timer event without letting it paint the viewport again. Its timers are
    // the caret's blink, which asks for the caret's box to be painted again, and the time a triple click
    // may take; a view that paints a steady caret of its own changes nothing on screen at a blink, and
    // would otherwise go through its whole paint.
    static bool withoutRepaint(QObject& control, QWidget& viewport, QEvent* event);

private:
    void timedOut();
    void resume();

    QTimer timeout_;
    // The flash time this set to 0, to be set back.
    std::optional<int> flashTime_;
};

} // namespace vell
