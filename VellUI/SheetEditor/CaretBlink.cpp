/*
 * Stops the caret's blink by setting the application's cursor flash time to 0 when a single-shot
 * timer runs out after the last input, keeping the former time so that the next input, letGo or
 * destruction sets it back.
 */
#include "SheetEditor/CaretBlink.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace vell {

CaretBlink::CaretBlink(QObject* parent, std::chrono::milliseconds timeout) : QObject(parent) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(timeout);
    connect(&timeout_, &QTimer::timeout, this, &CaretBlink::timedOut);
}

CaretBlink::~CaretBlink() {
    resume();
}

void CaretBlink::input() {
    resume();
    timeout_.start();
}

void CaretBlink::letGo() {
    timeout_.stop();
    resume();
}

void CaretBlink::timedOut() {
    QStyleHints* hints = QGuiApplication::styleHints();
    // A saved time means this already stopped the blink; a time already 0 leaves nothing to save
    // or stop.
    if (stopped() || hints->cursorFlashTime() == 0) return;
    flashTime_ = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);
}

void CaretBlink::resume() {
    if (!flashTime_) return;
    const int flashTime = *flashTime_;
    // Cleared before the time is set back, so a second resume does nothing.
    flashTime_.reset();
    // Set back only where nothing else changed it meanwhile.
    if (QGuiApplication::styleHints()->cursorFlashTime() == 0)
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
}

bool CaretBlink::withoutRepaint(QObject& control, QWidget& viewport, QEvent* event) {
    const bool quiet = viewport.testAttribute(Qt::WA_UpdatesDisabled);
    viewport.setAttribute(Qt::WA_UpdatesDisabled, true);
    control.event(event);
    // The former state is put back, so a viewport whose updates were already off keeps them off.
    viewport.setAttribute(Qt::WA_UpdatesDisabled, quiet);
    return true;
}

} // namespace vell
