/*
 * Drives real keypads in windows of the sheet editor fixture with synthetic mouse events, then
 * checks the sheet text, caret, store and history buttons that result. openKeypadWindow opens a
 * window, routes a fresh EditorCommands to that window's editor, and builds a Keypad on those
 * commands and the window's session. key and tap find grid cells by their face and click them.
 * Keypads sit in a deque on the fixture and are cleared before the fixture's windows, because each
 * keypad refers into its window. One ViewSwitches on the fixture's defaults serves every keypad,
 * so panel and hide choices made in one window reach all of them.
 */
#include "Document/SheetSize.h"
#include "Keypad/CatalogPanelPlace.h"
#include "Keypad/EditorCommands.h"
#include "Keypad/KeyGridView.h"
#include "Keypad/Keypad.h"
#include "Keypad/KeypadTestSupport.h"
#include "Keypad/KeypadToolButtons.h"
#include "Keypad/KeypadView.h"
#include "Settings/ViewSwitches.h"
#include "SheetEditor/SheetEditorFixture.h"

#include <QApplication>

namespace vell::testsupport {
namespace {

// Windows of the editor fixture, each with the keypad a main window gives it: its own command route to
// its own editor and its window's session, and one set of view switches for all of them.
class KeypadEditingTest : public SheetEditorTest {
protected:
    // Members are destroyed in reverse order, so the keypad goes before the commands it was built
    // on. window is a reference and must not outlive the fixture's window.
    struct KeypadWindow {
        Window& window;
        std::unique_ptr<EditorCommands> commands;
        std::unique_ptr<Keypad> keypad;

        CalcTextView& view() const { return window.view(); }
        KeyButton& cell(int row, int column) const { return keypad->view().grid().cell(row, column); }
    };

    // Under the default quickTiming, keys repeat after 40 ms and then every 10 ms. The returned
    // reference stays valid after later calls, because push_back on a std::deque keeps references
    // to existing elements.
    KeypadWindow& openKeypadWindow(std::optional<Uuid> sheet = std::nullopt,
                                   KeyTiming timing = quickTiming()) {
        Window& window = openWindow(sheet);
        auto commands = std::make_unique<EditorCommands>();
        // The window's editor takes these commands, so each key of this keypad acts on this
        // window's view and sheet only, which AKeyEditsOnlyItsOwnWindowsSheetOnce depends on.
        window.editor->takeCommands(*commands);
        auto keypad = std::make_unique<Keypad>(
            *commands, *window.session, Keypad::Services{settings, switches, appearance, keyLayouts, timing});
        // Shown at a fixed size so the grid cells get room and count as visible, which key() needs
        // in order to find them.
        keypad->resize(800, 300);
        keypad->show();
        keypads.push_back({window, std::move(commands), std::move(keypad)});
        return keypads.back();
    }

    // The key of the number grid showing that label.
    static KeyButton& key(const KeypadWindow& window, const QString& label) {
        // Scans the 5×5 grid row by row and returns the first visible cell with that face, so
        // cells hidden in caret mode are never matched. On a miss it records a non-fatal failure
        // and returns cell (0,0), so the test goes on and the stray click lands on whatever that
        // cell shows.
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column)
                if (window.cell(row, column).text() == label && window.cell(row, column).isVisible())
                    return window.cell(row, column);
        ADD_FAILURE() << "no key " << label.toStdString();
        return window.cell(0, 0);
    }
    static void tap(const KeypadWindow& window, std::initializer_list<const char*> labels) {
        for (const char* label : labels)
            Hand::click(key(window, QString::fromUtf8(label)));
    }

    ~KeypadEditingTest() override { keypads.clear(); }

    // Built on the same temporary defaults as the fixture's settings, so tests can read what the
    // switches stored, such as "vell.keypadPanel".
    ViewSwitches switches{defaults.open()};
    std::deque<KeypadWindow> keypads;
};

TEST_F(KeypadEditingTest, DigitsJoinIntoOneNumberGroupedAsTypedByHand) {
    openSheets({""});
    KeypadWindow& window = openKeypadWindow();
    // With digit grouping on, 1234 shows as "1,234", and the caret ends at 5, after the 4 and past
    // the inserted comma.
    tap(window, {"1", "2", "3", "4"});
    EXPECT_EQ(sheetText(), "1,234");
    EXPECT_EQ(caret(window.view()), 5);
    settle();
    EXPECT_EQ(window.view().answerFor(0)->text, "1,234");

    // With grouping off, ⏎ starts a new line whose digits stay ungrouped, while the first line
    // keeps the comma it already has.
    settings.setGroupsDigits(false);
    tap(window, {"⏎", "1", "2", "3", "4", ".", "5"});
    EXPECT_EQ(sheetText(), "1,234\n1234.5");
}

TEST_F(KeypadEditingTest, KeysInsertTheirTextsAsTheEditorWould) {
    // Each case sets the text and caret, taps its keys, then expects the text and caret after. "√"
    // after "2" gives "2 sqrt()" with the caret at 7, inside the parentheses. "⏎" after "if x >
    // 3:" indents the new line by four spaces, so the caret lands at 9 + 1 + 4 = 14. "+/-" at the
    // end of "12" puts the minus in front and shifts the caret to 3.
    const struct {
        const char* text;
        int caret;
        std::vector<const char*> keys;
        const char* result;
        int caretAfter;
    } cases[] = {
        {"2", 1, {"√"}, "2 sqrt()", 7},   {"if x > 3:", 9, {"⏎"}, "if x > 3:\n    ", 14},
        {"8", 1, {"−"}, "8 - ", 4},       {"8", 1, {"÷"}, "8 / ", 4},
        {"8", 1, {"×"}, "8 × ", 4},       {"8", 1, {"␣"}, "8 ", 2},
        {"8", 1, {"+", "π"}, "8 + π", 5}, {"12", 2, {"+/-"}, "-12", 3},
        {"12", 2, {"⌫"}, "1", 1},         {"x", 1, {"(", "2", ")"}, "x(2)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        keypads.clear();
        windows.clear();
        openSheets({c.text});
        KeypadWindow& window = openKeypadWindow();
        setCaret(window.view(), c.caret);
        for (const char* label : c.keys)
            tap(window, {label});
        EXPECT_EQ(sheetText(), c.result);
        EXPECT_EQ(caret(window.view()), c.caretAfter);
        EXPECT_EQ(window.view().window()->focusWidget(), &window.view()) << "the editor keeps the keyboard";
    }
}

TEST_F(KeypadEditingTest, TheUndoKeysStayDimOnASheetTooLargeToEdit) {
    std::string huge;
    // Appends until the size is strictly above SheetSize::maxSheetBytes, so the sheet counts as
    // too large to edit from the start.
    while (huge.size() <= SheetSize::maxSheetBytes)
        huge += "1 + 1\n";
    openSheets({huge});
    KeypadWindow& window = openKeypadWindow();
    HistoryButton& undo = *window.keypad->view().undoButton();
    HistoryButton& redo = *window.keypad->view().redoButton();
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());

    // Its clearing can be undone; the sheet that comes back takes no further step.
    store->clearSheet(*store->currentSheetID());
    settle();
    ASSERT_TRUE(undo.isEnabled());
    Hand::click(undo);
    settle();
    // Compared with EXPECT_TRUE so that a failure prints only the byte count instead of the whole
    // sheet.
    EXPECT_TRUE(sheetText() == huge) << sheetText().size() << " bytes";
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
}

TEST_F(KeypadEditingTest, TheGridSwitchBringsCaretKeysThatMoveTheCaret) {
    openSheets({"ab\ncd"});
    KeypadWindow& window = openKeypadWindow();
    // Caret 5 is the end of "ab\ncd". ↑ then lands at 2, the end of "ab", and ⇤ moves it to 0, so
    // → and ⌫ delete the "a".
    setCaret(window.view(), 5);
    tap(window, {"✥"});
    EXPECT_EQ(sheetText(), "ab\ncd") << "the switch inserts nothing";
    tap(window, {"↑"});
    EXPECT_EQ(caret(window.view()), 2);
    tap(window, {"⇤"});
    EXPECT_EQ(caret(window.view()), 0);
    tap(window, {"→", "⌫"});
    EXPECT_EQ(sheetText(), "b\ncd");
    // ✥ flips back to digits, so "7" is visible again and goes in at caret 0.
    tap(window, {"✥", "7"});
    EXPECT_EQ(sheetText(), "7b\ncd");
}

TEST_F(KeypadEditingTest, AHeldCaretKeyMovesUntilTheRelease) {
    openSheets({"abcdefghijklmnopqrstuvwxyz"});
    KeypadWindow& window = openKeypadWindow();
    setCaret(window.view(), 26);
    tap(window, {"✥"});
    KeyButton& left = key(window, "←");
    Hand::press(left);
    // Waits up to 3 s for at least four repeats from 26. After the release, 80 ms covers eight 10
    // ms repeat intervals, long enough for a repeat that failed to stop to show.
    QTRY_VERIFY_WITH_TIMEOUT(caret(window.view()) <= 22, 3000);
    Hand::release(left);
    const std::int64_t released = caret(window.view());
    QTest::qWait(80);
    EXPECT_EQ(caret(window.view()), released);
    EXPECT_EQ(sheetText(), "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(KeypadEditingTest, AHeldBackspaceStopsAtOnceWhenTheKeypadGoesOrTheWindowIsLeft) {
    QWidget elsewhere;
    const struct {
        const char* what;
        std::function<void(KeypadWindow&)> takeAway;
    } cases[] = {
        {"the keypad hidden", [this](KeypadWindow&) { switches.setShowKeypad(false); }},
        {"the keypad's window left",
         [&elsewhere](KeypadWindow& window) {
             elsewhere.show();
             elsewhere.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
             ASSERT_FALSE(window.keypad->isActiveWindow());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keypads.clear();
        windows.clear();
        // The other window is hidden at the start of each round so that the keypad's window can
        // become active again.
        elsewhere.hide();
        openSheets({"abcdefghijklmnopqrstuvwxyz"});
        KeypadWindow& window = openKeypadWindow();
        // The window hides its keypad row when the switch goes off.
        QObject::connect(&switches, &ViewSwitches::showKeypadChanged, window.keypad.get(),
                         [&window](bool shown) { window.keypad->setVisible(shown); });
        // The keypad's window must be active first, or activating the other window in the second
        // case would take nothing away.
        window.keypad->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.keypad.get()));
        setCaret(window.view(), 26);
        KeyButton& backspace = key(window, "⌫");
        Hand::press(backspace);
        // Holds backspace until at least three letters are gone, then takes the keypad away while
        // the key is still pressed. The text must not shrink during the 80 ms before the release,
        // which shows the repeat stopped at once rather than at the release.
        QTRY_VERIFY_WITH_TIMEOUT(sheetText().size() <= 23, 3000);
        c.takeAway(window);
        const std::string left = sheetText();
        QTest::qWait(80);
        Hand::release(backspace);
        EXPECT_EQ(sheetText(), left);
        // Turns the keypad back on so the next round starts with it shown.
        switches.setShowKeypad(true);
    }
}

TEST_F(KeypadEditingTest, BackspaceSlidSidewaysAsksTheStoreOnceAndLeavesTheText) {
    openSheets({"abc"});
    KeypadWindow& window = openKeypadWindow();
    QSignalSpy requests(store.get(), &DocumentStore::clearSheetPromptChanged);
    setCaret(window.view(), 3);
    KeyButton& backspace = key(window, "⌫");
    Hand::press(backspace);
    // The press slides 44 px sideways in two moves. On release, the store is asked once for its
    // clear-sheet prompt and the text stays "abc", so no backspace is typed.
    Hand::moveBy(backspace, {22, 0});
    Hand::moveBy(backspace, {44, 0});
    EXPECT_EQ(requests.count(), 0) << "nothing before the release";
    Hand::release(backspace, {44, 0});
    settle();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(store->clearSheetPrompt(), std::optional<std::string>("A"));
    EXPECT_EQ(sheetText(), "abc");
}

TEST_F(KeypadEditingTest, AKeyEditsOnlyItsOwnWindowsSheetOnce) {
    openSheets({"1", "2"});
    KeypadWindow& first = openKeypadWindow();
    KeypadWindow& other = openKeypadWindow(store->sheets()[1].id);
    KeypadWindow& same = openKeypadWindow();
    setCaret(first.view(), 1);
    setCaret(other.view(), 1);
    setCaret(same.view(), 0);

    tap(first, {"+", "5"});
    settle();
    EXPECT_EQ(sheetText(0), "1 + 5");
    EXPECT_EQ(sheetText(1), "2");
    EXPECT_EQ(same.view().text(), "1 + 5") << "the other window on that sheet shows the change";

    tap(other, {"7"});
    settle();
    EXPECT_EQ(sheetText(0), "1 + 5");
    // "7" goes in at other's caret 1, giving "27", and sheet 0 is left as it was.
    EXPECT_EQ(sheetText(1), "27");

    // The second window on the first sheet types at its own caret, into the text as it now is.
    setCaret(same.view(), 0);
    tap(same, {"("});
    settle();
    EXPECT_EQ(sheetText(0), "(1 + 5");
    EXPECT_EQ(first.view().text(), "(1 + 5");
}

TEST_F(KeypadEditingTest, UndoIsOffUntilAKeyWasTypedThenRestoresTheText) {
    openSheets({"8"});
    KeypadWindow& window = openKeypadWindow();
    HistoryButton& undo = *window.keypad->view().undoButton();
    HistoryButton& redo = *window.keypad->view().redoButton();
    // Undo starts dim, and a click on it changes nothing.
    EXPECT_FALSE(undo.isEnabled());
    Hand::click(undo);
    settle();
    EXPECT_EQ(sheetText(), "8");

    setCaret(window.view(), 1);
    tap(window, {"0"});
    EXPECT_EQ(sheetText(), "80");
    // One typed key turns undo on. Redo comes on only after an undo.
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
    Hand::click(undo);
    settle();
    EXPECT_EQ(sheetText(), "8");
    EXPECT_EQ(window.view().text(), "8");
    EXPECT_TRUE(redo.isEnabled());
    Hand::click(redo);
    settle();
    EXPECT_EQ(sheetText(), "80");
}

TEST_F(KeypadEditingTest, UndoReachesTheSheetOfTheKeypadsWindowEvenBeforeItIsActive) {
    openSheets({"1", "2"});
    KeypadWindow& first = openKeypadWindow();
    KeypadWindow& second = openKeypadWindow(store->sheets()[1].id);
    // Typing in the second window and then in the first leaves the first window's sheet as the
    // selected one.
    setCaret(second.view(), 1);
    tap(second, {"3"});
    setCaret(first.view(), 1);
    tap(first, {"4"});
    EXPECT_EQ(sheetText(0), "14");
    EXPECT_EQ(sheetText(1), "23");
    // The first window's sheet is selected now; the second window's undo still undoes its own sheet.
    Hand::click(*second.keypad->view().undoButton());
    settle();
    EXPECT_EQ(sheetText(1), "2");
    EXPECT_EQ(sheetText(0), "14");
}

TEST_F(KeypadEditingTest, PanelTogglesAndHideAreSharedByEveryWindow) {
    openSheets({""});
    KeypadWindow& first = openKeypadWindow();
    KeypadWindow& second = openKeypadWindow();
    KeypadView& one = first.keypad->view();
    KeypadView& two = second.keypad->view();

    // Opening a panel in one keypad stores its raw value in the shared switches and the defaults,
    // and the other keypad follows.
    Hand::click(one.panelToggle(KeypadTab::functions));
    EXPECT_EQ(switches.keypadPanel(), "関数");
    EXPECT_EQ(defaults.stored("vell.keypadPanel").toString(), "関数");
    EXPECT_TRUE(two.panelToggle(KeypadTab::functions).isOpen());
    EXPECT_TRUE(two.panelPlace().isVisible());

    // Both keypads act on one value, so opening units in the second closes functions in the first.
    // Clicking the open toggle again stores "" and hides the panel everywhere.
    Hand::click(two.panelToggle(KeypadTab::units));
    EXPECT_EQ(switches.keypadPanel(), "単位");
    EXPECT_TRUE(one.panelToggle(KeypadTab::units).isOpen());
    EXPECT_FALSE(one.panelToggle(KeypadTab::functions).isOpen());
    EXPECT_EQ(one.panelPlace().spec()->kind, KeyLayoutStore::Kind::units);

    Hand::click(one.panelToggle(KeypadTab::units));
    EXPECT_EQ(switches.keypadPanel(), "");
    EXPECT_EQ(defaults.stored("vell.keypadPanel").toString(), "");
    EXPECT_FALSE(two.panelPlace().isVisible());

    // A stored "数字" opens the function panel with neither toggle on, in a keypad made later too.
    switches.setKeypadPanel("数字");
    KeypadWindow& third = openKeypadWindow();
    for (KeypadView* view : {&one, &two, &third.keypad->view()}) {
        EXPECT_EQ(view->panelPlace().spec()->kind, KeyLayoutStore::Kind::functions);
        EXPECT_FALSE(view->panelToggle(KeypadTab::functions).isOpen());
        EXPECT_FALSE(view->panelToggle(KeypadTab::units).isOpen());
    }

    // The hide button writes the shared showKeypad switch, which is stored as "false".
    Hand::click(*two.hideButton());
    EXPECT_FALSE(switches.showKeypad());
    EXPECT_EQ(defaults.stored("vell.showKeypad").toString(), "false");
}

} // namespace
} // namespace vell::testsupport
