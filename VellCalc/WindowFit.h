#pragma once

// Keeps one main window within what its screen allows. Its smallest size yields to a screen with
// less room (WindowPlaces::minimumOn), on the screen it opens on and on every screen it is moved to.
// Once it shows, a window whose frame runs off its screen is brought onto it: again at every move and
// resize and every little while until the desktop has told its frame, however long that takes on a
// busy machine, and again when the screen's work area changes; and a window moved onto another screen
// has the bottom edge of its frame brought back onto it once it comes to rest there. Where the desktop
// alone places windows (Wayland), only the smallest size follows the screen.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace vell {

class WindowFit : public QObject {
    Q_OBJECT

public:
    // The frame the desktop drew around a shown window, none while it has not told it.
    using FrameReader = std::function<std::optional<QMargins>(const QWidget&)>;

    // Lives as long as the window; applies the smallest size at once. The frame is read from the
    // platform unless `reader` stands in for it.
    static WindowFit* install(QWidget& window, FrameReader reader = {});

    // How long a window must stay still on a new screen before it is fitted to it, so that a window
    // being dragged across is left alone; and how often a window just shown looks for its frame.
    static constexpr int restMilliseconds = 300;
    // How many times it looks before it fits without knowing the frame (a desktop that never tells).
    static constexpr int framelessLooks = 40;

    // The frame the desktop draws around the window once it shows; until it is known, the room kept
    // for one. At a fractional scale, a pixel wider on each side (WindowPlaces::inward).
    QMargins frame() const;
    // The same for any window: a window opened beside a shown one takes that one's frame as the
    // likeliest of its own.
    static QMargins frameOf(const QWidget& window);
    // Applies the smallest size on the window's screen now.
    void applyMinimum();
    // Brings the whole frame onto the window's screen now, unless the window fills it.
    void keepOnScreen();
    // Brings the bottom of the frame onto the window's screen now, unless the window fills it.
    void keepBottomOnScreen();
    // Whether the window was fitted to its screen with the frame the desktop told.
    bool isSettled() const { return settled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFit(QWidget& window, FrameReader reader);
    void watchScreen(QScreen* screen);
    void screenChanged(QScreen* screen);
    static std::optional<QMargins> platformFrame(const QWidget& window);
    // Fits the window while it has not been fitted with its frame; once it has, no more.
    void settle();

    QWidget& window_;
    FrameReader reader_;
    QPointer<QScreen> screen_;
    // Runs keepBottomOnScreen once the window has rested on a screen it was moved to.
    QTimer rest_;
    // Runs settle() while the frame is not known.
    QTimer looking_;
    int looks_ = 0;
    bool settled_ = false;
    bool settlePending_ = false;
    bool watching_ = false;
};

} // namespace vell
