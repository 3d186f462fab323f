// The window as the screen gives it room. ctest runs these tests on the suites' own desktop screen and
// again on the screens the program was tried on, each at its scale (VELL_TEST_SCREEN): 1920 × 1080 at
// 150 % and 200 %, 1366 × 768 at 125 % and 200 %.

#include "AppTestSupport.h"
#include "Dialogs/WindowDialog.h"
#include "Keypad/KeyGridView.h"
#include "Keypad/Keypad.h"
#include "Keypad/KeypadToolButtons.h"
#include "Keypad/KeypadView.h"
#include "Screens/TermsView.h"
#include "Settings/ResultColumn.h"
#include "Window/StatusBar.h"
#include "Window/VellWindow.h"
#include "Window/WindowToolbar.h"
#include "WindowFit.h"
#include "WindowPlaces.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

namespace vell {
namespace {

using testsupport::activate;
using testsupport::editorOf;
using testsupport::settle;
using testsupport::VellAppTest;

// What of `widget` its window shows, in its own coordinates: its rectangle as every widget that holds
// it cuts it.
QRect shownPart(const QWidget& widget) {
    QRect shown = widget.rect();
    for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
        shown &= outer->rect().translated(-widget.mapTo(outer, QPoint()));
        if (outer->isWindow()) break;
    }
    return shown;
}

// Whole: shown, and nothing of it cut off by what holds it.
bool isWhole(const QWidget& widget) {
    return widget.isVisible() && shownPart(widget) == widget.rect();
}

std::string nameOf(const QAbstractButton& key) {
    return key.text().isEmpty() ? key.accessibleName().toStdString() : key.text().toStdString();
}

class WindowFitTest : public VellAppTest {
protected:
    // Within half a step of each other: the title bar of one hides the other's.
    static bool onEachOther(const QWidget& one, const QWidget& other) {
        const QPoint apart = one.pos() - other.pos();
        return std::abs(apart.x()) < WindowPlaces::cascadeStep / 2 &&
               std::abs(apart.y()) < WindowPlaces::cascadeStep / 2;
    }

    static QRect roomOf(const MainWindow& window) { return window.screen()->availableGeometry(); }

    // Every key of the keypad and of its tool row, as the user meets them.
    static std::vector<QAbstractButton*> keysOf(MainWindow& window) {
        KeypadView& view = window.rootView().keypad()->view();
        std::vector<QAbstractButton*> keys(view.tokenKeys().begin(), view.tokenKeys().end());
        for (const KeypadTab tab : {KeypadTab::functions, KeypadTab::units})
            keys.push_back(&view.panelToggle(tab));
        for (QAbstractButton* button :
             std::initializer_list<QAbstractButton*>{view.undoButton(), view.redoButton(), view.hideButton()})
            keys.push_back(button);
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column)
                if (view.grid().cell(row, column).isVisible()) keys.push_back(&view.grid().cell(row, column));
        return keys;
    }

    // Each key whole, inside the keypad, wide enough to hit, and none over another.
    static void expectEveryKeyWhole(MainWindow& window) {
        QWidget* keypad = window.rootView().keypad();
        const std::vector<QAbstractButton*> keys = keysOf(window);
        std::vector<QRect> places;
        for (QAbstractButton* key : keys) {
            const QRect place(key->mapTo(keypad, QPoint()), key->size());
            // The face, without the shadow pixel below it.
            const QRect face = key->rect().adjusted(0, 0, 0, -1);
            EXPECT_TRUE(key->isVisible() && shownPart(*key).contains(face))
                << nameOf(*key) << " shows " << shownPart(*key).width() << " of " << key->width();
            // Nothing lies over it.
            const QWidget* top = window.childAt(key->mapTo(&window, key->rect().center()));
            EXPECT_TRUE(top == key || key->isAncestorOf(top)) << nameOf(*key) << " is covered";
            EXPECT_TRUE(keypad->rect().contains(place)) << nameOf(*key);
            EXPECT_GE(key->width(), 24) << nameOf(*key) << ": the least a pointer should have to hit";
            for (std::size_t i = 0; i < places.size(); ++i)
                EXPECT_FALSE(places[i].intersects(place)) << nameOf(*key) << " over " << nameOf(*keys[i]);
            places.push_back(place);
        }
    }

    // The editor with its answers, the tabs and the status bar with the Total.
    static void expectTheSheetWhole(MainWindow& window) {
        SheetColumn& column = *window.rootView().column();
        CalcTextView& editor = editorOf(window);
        EXPECT_TRUE(isWhole(*column.editor()));
        EXPECT_TRUE(isWhole(*editor.viewport()));
        EXPECT_GE(editor.viewport()->width() - editor.dividerX(), ResultColumn::minimum) << "the answers";
        EXPECT_TRUE(isWhole(*column.statusBar()));
        ASSERT_FALSE(column.statusBar()->totalText().isEmpty());
        EXPECT_TRUE(isWhole(*column.statusBar()->totalValue())) << "the Total";
        EXPECT_TRUE(isWhole(*column.tabBarPlace()));
    }
};

TEST_F(WindowFitTest, TheFirstWindowTakesAtMostTheScreensRoomWithItsFrame) {
    MainWindow& window = open();
    const QRect room = roomOf(window);
    const QMargins frame = window.windowHandle()->frameMargins();
    const QSize framed = window.frameGeometry().size();
    EXPECT_LE(framed.width(), room.width());
    EXPECT_LE(framed.height(), room.height());
    // It can always be made to fit again, at every scale.
    const QSize smallest = window.minimumSize().grownBy(frame);
    EXPECT_LE(smallest.height(), room.height());
    EXPECT_LE(smallest.width(), room.width());
    expectTheSheetWhole(window);
    if (window.rootView().keypad()->isVisible()) expectEveryKeyWhole(window);
    // The keypad leaves the editor about eight rows of the sheet, or gives way to them.
    const CalcTextView& editor = editorOf(window);
    if (window.rootView().keypad()->isVisible()) {
        EXPECT_GE(editor.viewport()->height(), SheetColumn::editorLeastRows * editor.rowPitch())
            << "the editor above the keypad, " << window.height() << " high";
    }
}

// Made as small as it may be, the window still shows its sheet whole, the Total and the status line on
// the screen: the keypad has given way first.
TEST_F(WindowFitTest, TheSmallestWindowShowsItsSheetWholeOnTheScreen) {
    MainWindow& window = open();
    window.resize(window.minimumSize());
    settle();
    EXPECT_EQ(window.size(), window.minimumSize());
    EXPECT_TRUE(
        roomOf(window).contains(window.geometry().marginsAdded(window.windowHandle()->frameMargins())))
        << window.height() << " high on a room " << roomOf(window).height() << " high";
    expectTheSheetWhole(window);
    if (window.rootView().keypad()->isVisible()) expectEveryKeyWhole(window);
}

// Where the keypad gives way in a window as large as its screen has room for, its switch does not ask for
// a larger window: it says that the screen has no room at this scale, or that a smaller keypad fits, which
// then shows. A window the screen has room to enlarge asks for that.
TEST_F(WindowFitTest, WhereTheKeypadGivesWayItsSwitchSaysWhereTheRoomIs) {
    MainWindow& window = open();
    SheetColumn& column = *window.rootView().column();
    const QAction& item = *window.windowToolbar().keypad();
    window.setGeometry(roomOf(window).marginsRemoved(window.windowHandle()->frameMargins()));
    settle();
    switch (column.keypadRoom()) {
    case SheetColumn::KeypadRoom::shown:
        EXPECT_EQ(item.toolTip(), "Hide the keypad");
        window.resize(window.minimumSize());
        settle();
        if (column.keypadGivesWay()) {
            EXPECT_EQ(column.keypadRoom(), SheetColumn::KeypadRoom::largerWindow);
            EXPECT_EQ(item.toolTip(), "The window has no room for the keypad: make it larger to show it.");
        }
        break;
    case SheetColumn::KeypadRoom::largerWindow:
        ADD_FAILURE() << "a window as large as the screen's room asks to be made larger";
        break;
    case SheetColumn::KeypadRoom::smallerKeypad:
        EXPECT_EQ(item.toolTip().toStdString(), "This screen has no room for a keypad of this size at this "
                                                "scale: choose a smaller keypad in Settings to show it.");
        settings().setKeypadSize(KeypadSizeSetting::small);
        settle();
        EXPECT_TRUE(window.rootView().keypad()->isVisible());
        expectEveryKeyWhole(window);
        break;
    case SheetColumn::KeypadRoom::none:
        EXPECT_EQ(item.toolTip(), "This screen has no room for the keypad at this scale.");
        settings().setLanguage(AppLanguage::japanese);
        settle();
        EXPECT_EQ(item.toolTip(), "この画面と表示倍率では、キーパッドを表示する余地がありません。");
        break;
    }
    expectTheSheetWhole(window);
}

// On a busy machine the desktop may tell the frame it put around a new window long after the window
// showed: the window is fitted with its frame whenever that comes, and left where the user puts it
// once it was.
TEST_F(WindowFitTest, AFrameToldLateIsFittedOntoTheScreen) {
    QWidget window;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    bool told = false;
    const QMargins frame(1, 30, 1, 1);
    WindowFit* fit = WindowFit::install(window, [&told, frame](const QWidget&) {
        return told ? std::optional<QMargins>(frame) : std::nullopt;
    });
    // As wide as the screen: with the room kept for a frame not yet told, it fits.
    window.setGeometry(room.left(), room.top() + 40, room.width(), std::min(400, room.height() - 80));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(3 * WindowFit::restMilliseconds);
    const auto fits = [&] {
        return room.contains(
            window.geometry().marginsAdded(WindowPlaces::inward(frame, window.devicePixelRatioF())));
    };
    EXPECT_FALSE(fits()) << "the frame it will have does not fit yet";
    EXPECT_FALSE(fit->isSettled());

    told = true;
    EXPECT_TRUE(QTest::qWaitFor(fits, 10 * WindowFit::restMilliseconds))
        << "the frame runs from " << window.geometry().marginsAdded(fit->frame()).left() << " to "
        << window.geometry().marginsAdded(fit->frame()).right() << " on a room to " << room.right();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fit->isSettled(); }, 10 * WindowFit::restMilliseconds));

    // Fitted once with its frame, the window stays where it is put, partly off the screen too.
    window.move(room.left() + 30, window.y());
    QTest::qWait(2 * WindowFit::restMilliseconds);
    EXPECT_EQ(window.x(), room.left() + 30);
}

// A fresh start opens its window in the middle of the screen, frame included; each window opened from
// another, the one active or else the newest, stands a step or two from it, on the screen with its
// frame, and on no window that is open.
// (The frame is not known when the window is placed: it is centred with the room kept for one, so a
// real frame of another height leaves it a little off the middle.)
TEST_F(WindowFitTest, TheFirstWindowIsCentredAndEachNewOneOffsetFromTheOneItCameFrom) {
    constexpr int near = 2 * WindowPlaces::cascadeStep + 3;
    MainWindow& first = open();
    const QRect room = roomOf(first);
    const QRect framed = first.frameGeometry();
    EXPECT_NEAR(framed.center().x(), room.center().x(), 3);
    const int above = framed.top() - room.top();
    const int below = room.bottom() - framed.bottom();
    EXPECT_LE(std::abs(above - below), WindowPlaces::frameRoom.top() - WindowPlaces::frameRoom.bottom() + 3);

    // From the window where it was asked for, not the newest.
    MainWindow& second = open();
    activate(first);
    MainWindow& third = *app->openWindow();
    settle();
    EXPECT_LE(std::abs(third.x() - first.x()), near);
    EXPECT_LE(std::abs(third.y() - first.y()), near);

    std::vector<MainWindow*> open{&first, &second, &third};
    for (int window = 4; window <= 6; ++window) {
        MainWindow& from = *open.back();
        MainWindow& next = this->open();
        SCOPED_TRACE("window " + std::to_string(window));
        EXPECT_TRUE(room.contains(next.frameGeometry()));
        EXPECT_LE(std::abs(next.x() - from.x()), near);
        EXPECT_LE(std::abs(next.y() - from.y()), near);
        open.push_back(&next);
    }
    for (std::size_t one = 0; one < open.size(); ++one)
        for (std::size_t other = 0; other < one; ++other)
            EXPECT_FALSE(onEachOther(*open[one], *open[other]))
                << "windows " << one + 1 << " and " << other + 1;
}

// A desktop that tiles two windows side by side gives each half the screen's width.
TEST_F(WindowFitTest, AWindowTiledToHalfTheScreenShowsItsSheetWhole) {
    MainWindow& window = open();
    const int half = roomOf(window).width() / 2;
    if (half < VellWindow::compactSize.width()) {
        GTEST_SKIP() << "no room for two windows side by side";
    }
    window.resize(half, window.height());
    settle();
    EXPECT_EQ(window.width(), half);
    expectTheSheetWhole(window);
    // With the sidebar or without it, the keypad shows only where every key of it is whole.
    for (const bool sidebar : {true, false}) {
        window.rootView().setSidebarVisible(sidebar);
        settle();
        expectTheSheetWhole(window);
        if (window.rootView().keypad()->isVisible()) expectEveryKeyWhole(window);
    }
}

// At every width the window allows, in either language, with the sidebar: where the keypad shows,
// every key of it is whole; in a window of the smallest size of a screen with room, it shows wherever
// it leaves the editor its least rows.
TEST_F(WindowFitTest, EveryKeyIsWholeAtEveryWidthTheWindowAllows) {
    MainWindow& window = open();
    const int narrowest = window.minimumWidth();
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
        settings().setLanguage(language);
        for (const int width :
             {VellWindow::defaultSize.width(), 740, VellWindow::minimumSize.width(), narrowest}) {
            window.resize(width, window.height());
            settle();
            SCOPED_TRACE(std::to_string(window.width()) +
                         (language == AppLanguage::english ? " in English" : " in Japanese"));
            const SheetColumn& column = *window.rootView().column();
            const int editorWithKeypad =
                column.editor()->height() -
                (window.rootView().keypad()->isVisible() ? 0 : column.keypadHeight() + 1);
            const bool roomy = window.width() >= VellWindow::minimumSize.width() &&
                               window.height() >= VellWindow::minimumSize.height() &&
                               editorWithKeypad >= column.editorLeastHeight();
            EXPECT_TRUE(window.rootView().keypad()->isVisible() || !roomy);
            if (window.rootView().keypad()->isVisible()) expectEveryKeyWhole(window);
            expectTheSheetWhole(window);
        }
    }
}

// The settings, help and terms screens stand on the screen with their frames, the gate's agree button
// within reach: on a screen with less room than their size they take what it has.
TEST_F(WindowFitTest, EveryScreenStandsOnTheScreenWithItsFrame) {
    settings().setAcceptedTermsVersion(0);
    MainWindow& window = open();
    settle();
    window.rootView().openHelp();
    window.rootView().openSettings();
    settle();
    const QRect room = roomOf(window);
    for (const WindowDialogKind kind :
         {WindowDialogKind::terms, WindowDialogKind::help, WindowDialogKind::settings}) {
        const WindowDialog* dialog = window.rootView().openDialog(kind);
        ASSERT_NE(dialog, nullptr) << static_cast<int>(kind);
        EXPECT_TRUE(room.contains(dialog->geometry().marginsAdded(WindowPlaces::frameRoom)))
            << static_cast<int>(kind) << ": " << dialog->height() << " high on " << room.height();
    }
    auto* gate = qobject_cast<TermsView*>(window.rootView().openDialog(WindowDialogKind::terms)->body());
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(isWhole(*gate->agreeButton()));
}

} // namespace
} // namespace vell
