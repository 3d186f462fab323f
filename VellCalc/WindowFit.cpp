#include "WindowFit.h"

#include "WindowPlaces.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vell {

namespace {

// On Wayland the compositor alone places windows and keeps them on its outputs; a window there does
// not even know where it is.
bool placesItself() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

WindowFit* WindowFit::install(QWidget& window, FrameReader reader) {
    auto* fit = new WindowFit(window, reader ? std::move(reader) : FrameReader(&WindowFit::platformFrame));
    window.installEventFilter(fit);
    fit->applyMinimum();
    return fit;
}

WindowFit::WindowFit(QWidget& window, FrameReader reader)
    : QObject(&window), window_(window), reader_(std::move(reader)) {
    rest_.setSingleShot(true);
    rest_.setInterval(restMilliseconds);
    connect(&rest_, &QTimer::timeout, this, &WindowFit::keepBottomOnScreen);
    looking_.setInterval(restMilliseconds);
    connect(&looking_, &QTimer::timeout, this, &WindowFit::settle);
}

std::optional<QMargins> WindowFit::platformFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    // Some desktops never tell (Wayland's decorations are the compositor's), others only once they have
    // framed the window.
    if (!window.isVisible() || !handle || handle->frameMargins().isNull()) return std::nullopt;
    return handle->frameMargins();
}

QMargins WindowFit::frame() const {
    return WindowPlaces::inward(reader_(window_).value_or(WindowPlaces::frameRoom),
                                window_.devicePixelRatioF());
}

QMargins WindowFit::frameOf(const QWidget& window) {
    return WindowPlaces::inward(platformFrame(window).value_or(WindowPlaces::frameRoom),
                                window.devicePixelRatioF());
}

void WindowFit::settle() {
    settlePending_ = false;
    if (settled_) return;
    keepOnScreen();
    // A desktop that never tells the frame leaves the room kept for one.
    if (reader_(window_) || ++looks_ >= framelessLooks) {
        settled_ = reader_(window_).has_value();
        looking_.stop();
    }
}

void WindowFit::applyMinimum() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QSize minimum = WindowPlaces::minimumOn(screen->availableGeometry(), frame());
    if (window_.minimumSize() != minimum) window_.setMinimumSize(minimum);
}

void WindowFit::keepOnScreen() {
    applyMinimum();
    const QScreen* screen = window_.screen();
    if (!placesItself() || !screen || !window_.isVisible() || window_.isMaximized() || window_.isFullScreen())
        return;
    const QRect room = screen->availableGeometry();
    if (room.contains(window_.geometry().marginsAdded(frame()))) return;
    const QRect kept = WindowPlaces::keptOnScreens(window_.geometry(), {room}, frame());
    if (kept != window_.geometry()) window_.setGeometry(kept);
}

void WindowFit::keepBottomOnScreen() {
    applyMinimum();
    const QScreen* screen = window_.screen();
    if (!placesItself() || !screen || !window_.isVisible() || window_.isMaximized() || window_.isFullScreen())
        return;
    const QRect kept = WindowPlaces::bottomKeptOn(window_.geometry(), screen->availableGeometry(), frame());
    if (kept != window_.geometry()) window_.setGeometry(kept);
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!watching_ && window_.windowHandle()) {
            watching_ = true;
            connect(window_.windowHandle(), &QWindow::screenChanged, this, &WindowFit::screenChanged);
            watchScreen(window_.screen());
        }
        // The desktop tells the frame once it has put one around the window, which may take a while
        // on a busy machine: the window is fitted now, when the desktop moves or sizes it in framing
        // it, and every little while, until it was fitted with the frame told.
        if (placesItself() && !settled_) {
            looks_ = 0;
            looking_.start();
            QTimer::singleShot(0, this, &WindowFit::settle);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (event->type() == QEvent::Move && rest_.isActive()) rest_.start();
        if (looking_.isActive() && !settlePending_) {
            settlePending_ = true;
            QTimer::singleShot(0, this, &WindowFit::settle);
        }
        break;
    default:
        break;
    }
    return false;
}

void WindowFit::watchScreen(QScreen* screen) {
    if (screen_) disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    // A work area told late (a panel that starts after the window) is fitted too.
    if (screen) connect(screen, &QScreen::availableGeometryChanged, this, &WindowFit::keepOnScreen);
}

void WindowFit::screenChanged(QScreen* screen) {
    watchScreen(screen);
    applyMinimum();
    rest_.start();
}

} // namespace vell
