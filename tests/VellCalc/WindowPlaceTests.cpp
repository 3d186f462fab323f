#include "AppTestSupport.h"
#include "Window/VellWindow.h"
#include "WindowPlaces.h"

#include <QScreen>
#include <QTimer>

namespace vell {
namespace {

using Place = WindowPlaces::Place;
using testsupport::settle;
using testsupport::VellAppTest;

// A desktop of two screens side by side, the primary one first.
const std::vector<QRect> twoScreens{QRect(0, 0, 1280, 900), QRect(1280, 0, 1920, 1080)};

// The room of a screen of `width` × `height` pixels less a panel of 30 at the top, as a desktop
// scaled by `scale` gives it to the program.
QRect roomOf(int width, int height, double scale) {
    return QRect(0, qRound(30 / scale), qRound(width / scale), qRound((height - 30) / scale));
}

TEST(WindowPlaces, TheSmallestWindowAndTheFirstOneYieldToTheScreensRoom) {
    struct Case {
        const char* what;
        QRect screen;
        QSize minimum;
        QSize first;
    };
    const Case cases[] = {
        {"1920 × 1080", roomOf(1920, 1080, 1), {720, 600}, {1040, 720}},
        {"1920 × 1080 at 150 %", roomOf(1920, 1080, 1.5), {640, 600}, {1040, 660}},
        {"1920 × 1080 at 200 %", roomOf(1920, 1080, 2), {480, 485}, {960, 485}},
        {"1366 × 768", roomOf(1366, 768, 1), {683, 600}, {1040, 698}},
        {"1366 × 768 at 125 %", roomOf(1366, 768, 1.25), {546, 550}, {1040, 550}},
        {"1366 × 768 at 200 %", roomOf(1366, 768, 2), {480, 329}, {683, 329}},
        // Two windows tiled side by side get half the width each.
        {"1280 × 800", roomOf(1280, 800, 1), {640, 600}, {1040, 720}},
        // Below the compact width nothing gives way to a second window; below its height the
        // smallest window is as high as the room.
        {"800 × 480", roomOf(800, 480, 1), {480, 410}, {800, 410}},
        {"640 × 400", QRect(0, 0, 640, 400), {480, 360}, {640, 360}},
        {"800 × 600 at 200 %", roomOf(800, 600, 2), {400, 245}, {400, 245}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlaces::minimumOn(c.screen), c.minimum) << c.what;
        EXPECT_EQ(WindowPlaces::sizeOn(VellWindow::defaultSize, c.screen), c.first) << c.what;
    }
    // A frame known to be narrower leaves the window more.
    EXPECT_EQ(WindowPlaces::minimumOn(roomOf(1366, 768, 1.25), QMargins(1, 10, 1, 3)), QSize(544, 577));
}

TEST(WindowPlaces, APlaceIsKeptOnTheScreensThereAreNow) {
    struct Case {
        const char* what;
        QRect stored;
        std::vector<QRect> screens;
        QRect kept;
    };
    const Case cases[] = {
        {"on the first screen", {150, 120, 940, 700}, twoScreens, {150, 120, 940, 700}},
        {"on the second screen", {1500, 200, 1040, 720}, twoScreens, {1500, 200, 1040, 720}},
        {"off every screen: centred on the first", {5000, 4000, 940, 700}, twoScreens, {170, 112, 940, 700}},
        {"on a screen since unplugged", {1500, 200, 1040, 720}, {twoScreens[0]}, {120, 102, 1040, 720}},
        {"mostly on the second: wholly on it", {1000, 100, 940, 700}, twoScreens, {1280, 100, 940, 700}},
        {"its title bar above the top", {100, -300, 940, 700}, twoScreens, {100, 32, 940, 700}},
        {"past the bottom right", {900, 700, 940, 700}, {twoScreens[0]}, {340, 192, 940, 700}},
        {"larger than its screen", {0, 0, 3000, 2000}, {twoScreens[0]}, {0, 32, 1280, 860}},
        {"never below the compact window", {0, 0, 300, 200}, {QRect(0, 0, 640, 480)}, {0, 32, 480, 440}},
        {"on a small screen: no larger than it",
         {0, 0, 1040, 720},
         {QRect(0, 0, 960, 540)},
         {0, 32, 960, 500}},
        {"no screens known", {10, 20, 940, 700}, {}, {10, 20, 940, 700}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlaces::keptOnScreens(c.stored, c.screens), c.kept) << c.what;
}

// A new window stands one step right of and below the one it came from; where that runs off the screen
// it steps the other way, or gives up a step of its height or width, so that it never lands on top of
// the one it came from, and it stays within the screen with its frame.
TEST(WindowPlaces, ANewWindowIsOffsetFromTheOneItCameFromWithinTheScreen) {
    const std::vector<QRect> screen{twoScreens[0]};
    struct Case {
        const char* what;
        QRect from;
        std::vector<QRect> screens;
        QRect cascaded;
    };
    const Case cases[] = {
        {"down and right", {100, 100, 1040, 720}, screen, {128, 128, 1040, 720}},
        {"on the second screen", {1600, 100, 1040, 720}, twoScreens, {1628, 128, 1040, 720}},
        {"up where the bottom has no room", {200, 150, 1040, 720}, screen, {228, 122, 1040, 720}},
        {"left where the right has no room", {230, 100, 1040, 720}, screen, {202, 128, 1040, 720}},
        {"a step shorter where neither has",
         {163, 36, 1040, 720},
         {QRect(0, 0, 1366, 768)},
         {191, 64, 1040, 696}},
        {"a step shorter on 1280 × 800",
         {120, 52, 1040, 720},
         {QRect(0, 0, 1280, 800)},
         {148, 80, 1040, 712}},
        {"a step narrower where it is as wide as the screen",
         {0, 100, 1280, 600},
         screen,
         {28, 128, 1252, 600}},
    };
    for (const Case& c : cases) {
        const QRect cascaded = WindowPlaces::cascaded(c.from, c.screens);
        EXPECT_EQ(cascaded, c.cascaded) << c.what;
        EXPECT_NE(cascaded.topLeft(), c.from.topLeft()) << c.what;
    }

    // Window after window, each from the one before, on the screens where that went wrong: never on top
    // of an open one while the screen has room for another place, and never off it.
    for (const QRect& room :
         {roomOf(1366, 768, 1), QRect(0, 0, 1366, 768), QRect(0, 0, 1280, 800), roomOf(1920, 1080, 2)}) {
        std::vector<QRect> open{
            WindowPlaces::centredOn(WindowPlaces::sizeOn(VellWindow::defaultSize, room), room)};
        for (int window = 2; window <= 6; ++window) {
            const QRect next = WindowPlaces::cascaded(open.back(), {room}, WindowPlaces::frameRoom, open);
            const std::string what = std::to_string(window) + " on " + std::to_string(room.width()) + " × " +
                                     std::to_string(room.height());
            EXPECT_TRUE(room.contains(next.marginsAdded(WindowPlaces::frameRoom))) << what;
            EXPECT_GE(next.width(), WindowPlaces::minimumOn(room).width()) << what;
            EXPECT_GE(next.height(), WindowPlaces::minimumOn(room).height()) << what;
            for (const QRect& earlier : open) {
                const QPoint apart = next.topLeft() - earlier.topLeft();
                EXPECT_GE(std::max(std::abs(apart.x()), std::abs(apart.y())), WindowPlaces::cascadeStep / 2)
                    << what;
            }
            open.push_back(next);
        }
    }
}

// The first window of a fresh start: its size where the screen has room for it, centred on the screen
// with its frame.
TEST(WindowPlaces, TheFirstWindowIsCentredOnItsScreen) {
    struct Case {
        const char* what;
        std::vector<QRect> screens;
        QRect first;
    };
    const Case cases[] = {
        {"1280 × 900", {twoScreens[0]}, {120, 102, 1040, 720}},
        {"two screens: on the primary one", twoScreens, {120, 102, 1040, 720}},
        {"1366 × 768 under a panel", {roomOf(1366, 768, 1)}, {163, 62, 1040, 698}},
        {"1920 × 1080 at 200 %", {roomOf(1920, 1080, 2)}, {0, 47, 960, 485}},
        {"a screen right of another", {QRect(1920, 0, 1280, 800)}, {2040, 52, 1040, 720}},
    };
    for (const Case& c : cases) {
        WindowPlaces places(std::make_shared<QSettings>(QString(), QSettings::IniFormat));
        const auto place = places.next(std::nullopt, c.screens);
        ASSERT_TRUE(place.has_value()) << c.what;
        EXPECT_EQ(place->geometry, c.first) << c.what;
        EXPECT_FALSE(place->maximized);
    }
    WindowPlaces places(std::make_shared<QSettings>(QString(), QSettings::IniFormat));
    EXPECT_FALSE(places.next(std::nullopt, {}).has_value()) << "no screen known: where the desktop puts it";
}

// At a fractional scale the frame the desktop reports and the window's place are both rounded to whole
// logical pixels; the frame is taken a pixel larger on each side, so that the frame in the screen's own
// pixels stays on the screen whichever way the rounding went.
TEST(WindowPlaces, AtAFractionalScaleTheFrameRoundsTowardTheInside) {
    EXPECT_EQ(WindowPlaces::inward(QMargins(1, 20, 1, 5), 1), QMargins(1, 20, 1, 5));
    EXPECT_EQ(WindowPlaces::inward(QMargins(1, 20, 1, 5), 2), QMargins(1, 20, 1, 5));
    EXPECT_EQ(WindowPlaces::inward(QMargins(1, 13, 1, 3), 1.5), QMargins(2, 14, 2, 4));
    for (const double scale : {1.25, 1.5, 1.75}) {
        // A screen of 1920 × 1080 pixels, as the program sees it.
        const QRect nativeScreen(0, 0, 1920, 1080);
        const QRect screen(0, 0, qRound(1920 / scale), qRound(1080 / scale));
        for (const int side : {0, 1, 2, 3, 5}) {
            for (const int top : {18, 20, 21, 23, 29}) {
                // What the desktop draws, in pixels, and what Qt makes of it.
                const QMargins native(side, top, side, side + 4);
                const QMargins logical(qRound(side / scale), qRound(top / scale), qRound(side / scale),
                                       qRound((side + 4) / scale));
                for (const QRect& wanted : {QRect(-50, -50, 1040, 720), QRect(900, 700, 1040, 720),
                                            QRect(0, 0, 3000, 2000), QRect(5, 5, 640, 480)}) {
                    const QRect kept =
                        WindowPlaces::keptOnScreens(wanted, {screen}, WindowPlaces::inward(logical, scale));
                    const QRect inPixels(QPoint(qRound(kept.x() * scale), qRound(kept.y() * scale)),
                                         QSize(qRound(kept.width() * scale), qRound(kept.height() * scale)));
                    EXPECT_TRUE(nativeScreen.contains(inPixels.marginsAdded(native)))
                        << scale << ": frame " << side << "/" << top << " of " << kept.x() << "," << kept.y()
                        << " " << kept.width() << "×" << kept.height();
                }
            }
        }
    }
}

// A window pulled onto a smaller screen: its frame's bottom edge comes back onto it, by moving up
// first and shrinking only where that is not enough; the other edges are the user's business.
TEST(WindowPlaces, TheBottomOfAWindowsFrameIsKeptOnItsScreen) {
    const QMargins frame(1, 20, 1, 5);
    const QRect small(1920, 0, 1366, 738);
    struct Case {
        const char* what;
        QRect geometry;
        QRect kept;
    };
    const Case cases[] = {
        {"on it already", {2000, 100, 1040, 600}, {2000, 100, 1040, 600}},
        {"moved up", {2000, 300, 1040, 600}, {2000, 133, 1040, 600}},
        {"shrunk to the screen", {1800, 20, 1040, 900}, {1800, 20, 1040, 713}},
        {"a short one moved up", {2000, 600, 1040, 300}, {2000, 433, 1040, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlaces::bottomKeptOn(c.geometry, small, frame), c.kept) << c.what;
    // On a screen lower than the compact window, as high as its room.
    EXPECT_EQ(WindowPlaces::bottomKeptOn({0, 0, 800, 600}, QRect(0, 0, 960, 400), frame),
              QRect(0, 20, 800, 375));
}

class WindowPlaceTest : public VellAppTest {
protected:
    // Ends this run and starts the next one, as a user quitting and starting again would.
    void restart() {
        app.reset();
        settle();
        app = std::make_unique<VellApp>(storagePath, defaults.open());
    }
    // Quits through the event loop, as Quit in the menu does: every window is asked to close.
    static void quit() {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
        EXPECT_EQ(QApplication::exec(), 0);
        settle();
    }
};

TEST_F(WindowPlaceTest, TheLastWindowClosedComesBackAtItsSizeAndPlace) {
    MainWindow& window = open();
    window.setGeometry(150, 120, 940, 700);
    settle();
    window.close();
    settle();

    restart();
    MainWindow& again = open();
    EXPECT_EQ(again.geometry(), QRect(150, 120, 940, 700));
}

TEST_F(WindowPlaceTest, TheWindowsOpenAtQuitComeBackInOrderAndNewOnesCascade) {
    MainWindow& first = open();
    first.setGeometry(60, 80, 900, 640);
    MainWindow& second = open();
    second.setGeometry(200, 150, 960, 660);
    settle();
    quit();
    EXPECT_TRUE(app->windows().empty());

    restart();
    EXPECT_EQ(open().geometry(), QRect(60, 80, 900, 640));
    EXPECT_EQ(open().geometry(), QRect(200, 150, 960, 660));
    // Beyond the remembered ones: one step from the newest window.
    EXPECT_EQ(open().geometry(), QRect(228, 178, 960, 660));
}

TEST_F(WindowPlaceTest, ClosingOneOfSeveralWindowsForgetsNothingYet) {
    MainWindow& first = open();
    first.setGeometry(60, 80, 900, 640);
    MainWindow& second = open();
    second.setGeometry(300, 200, 960, 660);
    settle();
    second.close();
    settle();
    first.setGeometry(90, 100, 920, 650);
    first.close();
    settle();

    restart();
    EXPECT_EQ(open().geometry(), QRect(90, 100, 920, 650));
}

TEST_F(WindowPlaceTest, APlaceOffEveryScreenIsMovedBackOn) {
    UserDefaults::write(*UserDefaults::standard(), WindowPlaces::key, "4000,3000,940,700;-5000,10,3000,2000");
    restart();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MainWindow& first = open();
    EXPECT_EQ(first.size(), QSize(940, 700));
    EXPECT_TRUE(screen.contains(first.geometry()));
    EXPECT_EQ(first.geometry().center(), screen.marginsRemoved(WindowPlaces::frameRoom).center());
    // As large as the screen allows with its frame, and on it: the frame the first one has shown.
    MainWindow& second = open();
    EXPECT_EQ(second.frameGeometry(), screen);
}

TEST_F(WindowPlaceTest, AMaximizedWindowComesBackMaximized) {
    MainWindow& window = open();
    window.setGeometry(150, 120, 940, 700);
    window.showMaximized();
    settle();
    quit();

    EXPECT_EQ(WindowPlaces(UserDefaults::standard()).remembered(),
              (std::vector<Place>{{{150, 120, 940, 700}, true}}));
    restart();
    MainWindow& again = open();
    EXPECT_TRUE(again.isMaximized());
    again.showNormal();
    settle();
    EXPECT_EQ(again.geometry(), QRect(150, 120, 940, 700));
}

} // namespace
} // namespace vell
