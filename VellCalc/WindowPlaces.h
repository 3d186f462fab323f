#pragma once

// Where each main window opens and how small it may be. The windows open when Vell last ended come
// back at their size and place, in the order they were opened; a window beyond them opens offset from
// the one it came from; and every place is kept on the screens there are now, frame included, so a
// window left on a screen since unplugged is moved back on. The first window of a fresh start takes
// its default size where the screen has room for it, and less where it has not, centred on the screen.

#include <QMargins>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vell {

class WindowPlaces {
public:
    // A window's inner rectangle (without the frame the desktop draws), and whether it filled its
    // screen; the rectangle is then the one it goes back to.
    struct Place {
        QRect geometry;
        bool maximized = false;

        friend bool operator==(const Place&, const Place&) = default;
    };

    static constexpr const char* key = "vell.windowPlaces";
    // How far a window opened beside another one stands right of it and below it.
    static constexpr int cascadeStep = 28;
    // Kept free around a window's inner rectangle for the frame the desktop draws, while it is not
    // known yet: the title bar above, a border below.
    static constexpr QMargins frameRoom{0, 32, 0, 8};

    explicit WindowPlaces(std::shared_ptr<QSettings> settings);

    // What the last run left, oldest window first.
    std::vector<Place> remembered() const;
    // Stores these as the windows to open with next time; an empty list changes nothing.
    void remember(const std::vector<Place>& places);

    // The place of the next window opened in this run: the next remembered one not yet given out,
    // else one cascaded from `from` (the inner rectangle of the window it came from) clear of the
    // windows `open`, else the default size centred on the first screen; none without screens (the
    // window opens where the desktop puts it). Kept on `screens`, the available rectangles of the
    // screens, the primary one first, with room for `frame` around it.
    std::optional<Place> next(std::optional<QRect> from, const std::vector<QRect>& screens,
                              QMargins frame = frameRoom, const std::vector<QRect>& open = {});

    // The smallest inner size of a window on `screen` (an available rectangle) with `frame` around
    // it: the window's minimum size where the screen has room for it; else no wider than half the
    // screen, so that the desktop may tile two windows side by side, though not below the compact
    // width, and no taller than the screen. Never larger than the screen's room, whatever its scale.
    static QSize minimumOn(const QRect& screen, QMargins frame = frameRoom);
    // `wanted` as far as `screen` has room for it with `frame`, never below `minimumOn` it.
    static QSize sizeOn(QSize wanted, const QRect& screen, QMargins frame = frameRoom);
    // `geometry` moved (and shrunk, down to its minimum there) so that it lies with its frame on the
    // screen it overlaps most; one that overlaps none is centred on the first.
    static QRect keptOnScreens(QRect geometry, const std::vector<QRect>& screens, QMargins frame = frameRoom);
    // `size` centred with `frame` on `screen`, and kept on it.
    static QRect centredOn(QSize size, const QRect& screen, QMargins frame = frameRoom);
    // One step right of and below `geometry`. Where that runs off its screen, a step the other way
    // along that edge, else a step or more on and as much shorter or narrower (down to the smallest
    // window), so that the new window lands on neither `geometry` nor, while another place is left,
    // any of `taken` (within half a step of a window is on it).
    static QRect cascaded(QRect geometry, const std::vector<QRect>& screens, QMargins frame = frameRoom,
                          const std::vector<QRect>& taken = {});
    // `frame` as reported at a desktop scale of `scale`, made safe to place by: at a fractional scale
    // the frame and the window's place are rounded to whole logical pixels, so each side is taken a
    // pixel wider, toward the inside of the screen.
    static QMargins inward(QMargins frame, qreal scale);
    // `geometry` moved up, and shrunk where moving is not enough, so that the bottom edge of its frame
    // lies on `screen`; one already on it comes back as it is.
    static QRect bottomKeptOn(QRect geometry, const QRect& screen, QMargins frame);

    // "x,y,width,height" with ",maximized" when it applies; places are joined by ";".
    static QString text(const std::vector<Place>& places);
    // What cannot be read is left out.
    static std::vector<Place> parse(const QString& text);

private:
    std::shared_ptr<QSettings> settings_;
    std::vector<Place> remembered_;
    std::size_t givenOut_ = 0;
};

} // namespace vell
