// A window used by the keyboard alone: F6 from pane to pane, Tab round the controls of a pane (and
// into the text in the editor), Control+Tab and Control+Page Down from sheet to sheet, F2 to rename,
// Shift+F10 for a control's menu, and every control showing where the focus is. Keys go through the
// window's shortcuts as the desktop delivers them.

#include "AppTestSupport.h"
#include "Dialogs/PromptDialog.h"
#include "Keypad/ArrangeHeader.h"
#include "Keypad/CatalogGrid.h"
#include "Keypad/CatalogPanel.h"
#include "Keypad/CatalogSlotCell.h"
#include "Keypad/KeyGridView.h"
#include "Keypad/Keypad.h"
#include "Keypad/KeypadToolButtons.h"
#include "Keypad/KeypadView.h"
#include "Window/NamedValueModel.h"
#include "Window/PaneFocus.h"
#include "Window/SheetTabBar.h"
#include "Window/SheetTabButton.h"
#include "Window/SidebarView.h"
#include "Window/StatusBar.h"
#include "Window/StorageNoticeList.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

namespace vell {
namespace {

using testsupport::activate;
using testsupport::editorOf;
using testsupport::settle;
using testsupport::VellAppTest;

class KeyboardRoadTest : public VellAppTest {
protected:
    // A key typed where the focus is, as the desktop delivers it: the window's shortcuts answer first.
    static void key(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    // The window's panes, named as a test reports them.
    struct Pane {
        const char* name;
        QWidget* widget;
    };
    static std::vector<Pane> panesOf(MainWindow& window) {
        RootView& root = window.rootView();
        SheetColumn& column = *root.column();
        return {{"toolbar", window.toolbar()},     {"sidebar", root.sidebarPlace()},
                {"tab bar", column.tabBarPlace()}, {"editor", column.editor()},
                {"keypad", root.keypad()},         {"status bar", column.statusBar()}};
    }
    static std::string paneOfFocus(MainWindow& window) {
        for (const Pane& pane : panesOf(window))
            if (focus() && (focus() == pane.widget || pane.widget->isAncestorOf(focus()))) return pane.name;
        return focus() ? focus()->metaObject()->className() : "nowhere";
    }

    // F6 until the focus is in the pane; no more than once round.
    static void reach(MainWindow& window, const std::string& pane) {
        for (int press = 0; press < 8 && paneOfFocus(window) != pane; ++press)
            key(window, Qt::Key_F6);
        ASSERT_EQ(paneOfFocus(window), pane);
    }

    MainWindow& openInEditor() {
        MainWindow& window = open();
        editorOf(window).setFocus();
        settle();
        return window;
    }
};

// F6 goes through the panes as they are read, Shift+F6 back, round the ends; panes hidden, or without a
// control to take the focus, are passed over.
TEST_F(KeyboardRoadTest, F6AndShiftF6GoRoundThePanesInTheOrderTheyAreRead) {
    MainWindow& window = openInEditor();
    ASSERT_TRUE(window.rootView().keypad()->isVisible());
    const std::vector<std::string> road{"keypad", "status bar", "toolbar", "sidebar", "tab bar", "editor"};
    for (const std::string& pane : road) {
        key(window, Qt::Key_F6);
        EXPECT_EQ(paneOfFocus(window), pane);
    }
    for (auto pane = road.rbegin() + 1; pane != road.rend(); ++pane) {
        key(window, Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(paneOfFocus(window), *pane);
    }
    key(window, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(paneOfFocus(window), "editor");

    window.rootView().setSidebarVisible(false);
    switches().setShowKeypad(false);
    settings().setSheetListStyle(SheetListStyle::sidebar);
    settle();
    const std::vector<std::string> shorter{"status bar", "toolbar", "editor"};
    for (const std::string& pane : shorter) {
        key(window, Qt::Key_F6);
        EXPECT_EQ(paneOfFocus(window), pane);
    }
}

// Back in a pane, the focus lands on the control it left there.
TEST_F(KeyboardRoadTest, F6ComesBackToTheControlLastUsedInAPane) {
    MainWindow& window = openInEditor();
    key(window, Qt::Key_F6);
    ASSERT_EQ(paneOfFocus(window), "keypad");
    key(window, Qt::Key_Tab);
    key(window, Qt::Key_Tab);
    QWidget* third = focus();
    for (int pane = 0; pane < 6; ++pane)
        key(window, Qt::Key_F6);
    EXPECT_EQ(focus(), third);
}

// Tab and Shift+Tab go round the controls of the pane, in the order they are shown; in the editor Tab is
// typed into the sheet, and Shift+Tab leaves the focus there.
TEST_F(KeyboardRoadTest, TabGoesRoundThePaneAndIsTypedInTheEditor) {
    MainWindow& window = openInEditor();
    CalcTextView& editor = editorOf(window);
    editor.moveCursor(QTextCursor::End);
    const std::string before = store().currentSheet().text;
    key(window, Qt::Key_Tab);
    EXPECT_EQ(store().currentSheet().text, before + "\t");
    key(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), &editor);
    EXPECT_EQ(store().currentSheet().text, before + "\t");

    // The toolbar's items left to right, and round.
    QToolBar& toolbar = *window.toolbar();
    std::vector<QWidget*> shown;
    for (QAction* item : toolbar.actions())
        if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(item));
            button && button->isVisible())
            shown.push_back(button);
    ASSERT_GE(shown.size(), 6u);
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1]->x(), shown[i]->x());
    reach(window, "toolbar");
    EXPECT_EQ(focus(), shown.front());
    for (std::size_t i = 1; i <= shown.size(); ++i) {
        key(window, Qt::Key_Tab);
        EXPECT_EQ(focus(), shown[i % shown.size()]) << i;
    }
    key(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), shown.back());

    // The keypad: the tool row, then the keys row by row.
    reach(window, "keypad");
    KeypadView& keypad = window.rootView().keypad()->view();
    EXPECT_EQ(focus(), keypad.tokenKeys().front());
    const std::vector<QWidget*> controls = window.paneFocus().controlsOf(*window.rootView().keypad());
    const auto at = [&](const QWidget* control) {
        return std::find(controls.begin(), controls.end(), control);
    };
    EXPECT_LT(at(keypad.tokenKeys().back()), at(keypad.hideButton()));
    EXPECT_LT(at(keypad.hideButton()), at(&keypad.grid().cell(0, 0)));
    EXPECT_LT(at(&keypad.grid().cell(0, 4)), at(&keypad.grid().cell(1, 0)));
    EXPECT_NE(at(&keypad.grid().cell(4, 4)), controls.end());
}

// Whatever the pane, the control with the focus looks otherwise than without it, light and dark.
TEST_F(KeyboardRoadTest, EveryPaneShowsWhereTheFocusIs) {
    MainWindow& window = openInEditor();
    for (const AppearanceSetting appearance : {AppearanceSetting::light, AppearanceSetting::dark}) {
        settings().setAppearance(appearance);
        settle();
        for (const char* pane : {"keypad", "status bar", "toolbar", "sidebar", "tab bar"}) {
            SCOPED_TRACE(std::string(pane) + (appearance == AppearanceSetting::dark ? ", dark" : ", light"));
            reach(window, pane);
            // What shows it: the control itself, or the part of the bar or list the keys are on.
            QWidget* shows = focus();
            if (auto* list = qobject_cast<QListView*>(shows)) shows = list->viewport();
            if (shows == window.rootView().column()->statusBar()->totalValue()) shows = shows->parentWidget();
            const QImage focused = shows->grab().toImage();
            editorOf(window).setFocus();
            settle();
            EXPECT_NE(shows->grab().toImage(), focused);
        }
        editorOf(window).setFocus();
    }
}

// Control+Tab and Control+Page Down go to the next sheet of the window, round the end; with Shift, or
// Page Up, to the one before. The focus stays where it was.
TEST_F(KeyboardRoadTest, ControlTabAndControlPageKeysGoFromSheetToSheet) {
    MainWindow& other = open();
    MainWindow& window = openInEditor();
    window.session().select(sheetAt(0).id);
    const Uuid otherSheet = *other.session().sheetID();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::size_t sheet;
    };
    const std::size_t last = store().sheets().size() - 1;
    for (const Step& step :
         {Step{Qt::Key_Tab, Qt::ControlModifier, 1}, Step{Qt::Key_PageDown, Qt::ControlModifier, 2},
          Step{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
          Step{Qt::Key_PageUp, Qt::ControlModifier, 0}, Step{Qt::Key_PageUp, Qt::ControlModifier, last},
          Step{Qt::Key_Tab, Qt::ControlModifier, 0}}) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        key(window, step.key, step.modifiers);
        EXPECT_EQ(window.session().sheetID(), sheetAt(step.sheet).id);
        EXPECT_EQ(focus(), &editorOf(window));
    }
    EXPECT_EQ(other.session().sheetID(), otherSheet);
    EXPECT_EQ(store().currentSheet().text.find('\t'), std::string::npos) << "no Tab typed";
}

// F2 renames the window's sheet: in a prompt from the editor, in place in the sidebar's list.
TEST_F(KeyboardRoadTest, F2RenamesTheWindowsSheet) {
    MainWindow& window = openInEditor();
    window.session().select(sheetAt(1).id);
    key(window, Qt::Key_F2);
    PromptDialog* prompt = window.rootView().column()->tabBar()->renamePrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->field()->text().toStdString(), sheetAt(1).name);
    prompt->field()->setText("Budget");
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(sheetAt(1).name, "Budget");
    // As the desktop gives the window back the keyboard when the prompt goes.
    activate(window);
    EXPECT_EQ(focus(), &editorOf(window));

    reach(window, "sidebar");
    key(window, Qt::Key_F2);
    QLineEdit* field = window.rootView().sidebar()->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(focus(), field);
    QTest::keyClicks(field, "Plan");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(sheetAt(1).name, "Plan");
}

// On the tab bar and in the sidebar's lists the arrows move from sheet to sheet (each shown at once), and
// Return or Space on a named value puts its name in at the editor's caret, where the typing goes on.
TEST_F(KeyboardRoadTest, ArrowsMoveThroughTheTabsAndTheSidebarsRows) {
    MainWindow& window = openInEditor();
    window.session().select(sheetAt(1).id);
    const std::size_t last = store().sheets().size() - 1;
    reach(window, "tab bar");
    struct Step {
        Qt::Key key;
        std::size_t sheet;
    };
    for (const Step& step : {Step{Qt::Key_Right, 2}, Step{Qt::Key_Left, 1}, Step{Qt::Key_End, last},
                             Step{Qt::Key_Right, last}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Left, 0}}) {
        key(window, step.key);
        EXPECT_EQ(window.session().sheetID(), sheetAt(step.sheet).id) << step.sheet;
    }
    SheetTabBar& bar = *window.rootView().column()->tabBar();
    EXPECT_TRUE(bar.tab(sheetAt(0).id)->isFocusShown());
    EXPECT_FALSE(bar.tab(sheetAt(1).id)->isFocusShown());

    reach(window, "sidebar");
    SidebarView& sidebar = *window.rootView().sidebar();
    ASSERT_EQ(focus(), sidebar.sheetList());
    key(window, Qt::Key_Down);
    EXPECT_EQ(window.session().sheetID(), sheetAt(1).id);
    key(window, Qt::Key_Down);
    EXPECT_EQ(window.session().sheetID(), sheetAt(2).id);
    key(window, Qt::Key_Up);
    EXPECT_EQ(window.session().sheetID(), sheetAt(1).id);

    window.session().select(sheetAt(0).id);
    settle();
    ASSERT_TRUE(sidebar.namedValueList()->isVisible());
    CalcTextView& editor = editorOf(window);
    editor.moveCursor(QTextCursor::End);
    const std::string before = store().currentSheet().text;
    sidebar.namedValueList()->setFocus(Qt::TabFocusReason);
    settle();
    const QString first = sidebar.namedValueModel().name(0);
    key(window, Qt::Key_Return);
    EXPECT_NE(store().currentSheet().text.find(first.toStdString(), before.size() - 1), std::string::npos);
    EXPECT_EQ(focus(), &editor) << "the typing goes on where the name went";
}

// A key of the keypad reached by Tab types into the editor with Space, as a click does; the typing goes
// on in the editor, and F6 comes back to the key.
TEST_F(KeyboardRoadTest, SpaceOnAKeypadKeyTypesItIntoTheSheet) {
    MainWindow& window = openInEditor();
    CalcTextView& editor = editorOf(window);
    editor.moveCursor(QTextCursor::End);
    const std::string before = store().currentSheet().text;
    KeyButton& seven = window.rootView().keypad()->view().grid().cell(1, 1);
    ASSERT_EQ(seven.text(), "7");
    reach(window, "keypad");
    for (int press = 0; press < 60 && focus() != &seven; ++press)
        key(window, Qt::Key_Tab);
    ASSERT_EQ(focus(), &seven);
    key(window, Qt::Key_Space);
    EXPECT_EQ(focus(), &editor);
    QTest::keyClicks(&editor, "0");
    EXPECT_EQ(store().currentSheet().text, before + "70");
    reach(window, "keypad");
    EXPECT_EQ(focus(), &seven);
}

// The keypad hidden by its own button, the keys go on in the editor.
TEST_F(KeyboardRoadTest, HidingTheKeypadByItsButtonLeavesTheFocusInTheEditor) {
    MainWindow& window = openInEditor();
    reach(window, "keypad");
    QWidget* hide = window.rootView().keypad()->view().hideButton();
    for (int press = 0; press < 60 && focus() != hide; ++press)
        key(window, Qt::Key_Tab);
    ASSERT_EQ(focus(), hide);
    key(window, Qt::Key_Space);
    EXPECT_FALSE(window.rootView().keypad()->isVisible());
    EXPECT_EQ(focus(), &editorOf(window));
}

// Shift+F10 opens the menu of the control with the focus: the window's tab, a catalog key.
TEST_F(KeyboardRoadTest, ShiftF10OpensTheMenuOfTheControlWithTheFocus) {
    MainWindow& window = openInEditor();
    reach(window, "tab bar");
    key(window, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(testsupport::withoutAccessKey(menu->actions().front()->text()), "Rename");
    menu->close();
    settle();
}

// Rearranging the catalog keys by the keyboard: their menu, Tab from key to key in the order shown, and
// Escape to end it, also from the editor.
TEST_F(KeyboardRoadTest, RearrangingTheKeysIsReachedByKeysAndEndsWithEscape) {
    switches().setKeypadPanel("単位");
    MainWindow& window = openInEditor();
    CatalogPanel* panel = window.rootView().keypad()->view().catalogPanel();
    ASSERT_NE(panel, nullptr);
    CatalogGrid& grid = panel->grid();
    CatalogSlotCell& first = *grid.cell(grid.shownOrder().front().front());
    reach(window, "keypad");
    for (int press = 0; press < 60 && focus() != &first; ++press)
        key(window, Qt::Key_Tab);
    ASSERT_EQ(focus(), &first);
    // The key's menu runs until it is answered: its access key answers it, once it shows.
    bool answered = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&answered, &answer] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            answer.stop();
            answered = true;
            QTest::keyClick(menu, Qt::Key_R);
        }
    });
    answer.start();
    key(window, Qt::Key_F10, Qt::ShiftModifier);
    answer.stop();
    EXPECT_TRUE(answered) << "no menu opened";
    ASSERT_TRUE(panel->arranging());
    // As the desktop leaves the window the keyboard when a menu closes.
    activate(window);

    // From key to key as they stand, after one was moved.
    const std::vector<std::string> made = grid.shownOrder()[1];
    ASSERT_GE(made.size(), 3u);
    keyLayouts().move(made.back(), made.front(), KeyLayoutStore::Kind::units);
    settle();
    const std::vector<std::string> group = grid.shownOrder()[1];
    ASSERT_NE(group, made);
    grid.cell(group.front())->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < group.size(); ++i) {
        key(window, Qt::Key_Tab);
        EXPECT_EQ(focus(), grid.cell(group[i])) << group[i];
    }
    key(window, Qt::Key_Escape);
    EXPECT_FALSE(panel->arranging());

    panel->setArranging(true);
    editorOf(window).setFocus();
    settle();
    const std::string text = store().currentSheet().text;
    key(window, Qt::Key_Escape);
    EXPECT_FALSE(panel->arranging());
    EXPECT_EQ(store().currentSheet().text, text);
}

} // namespace
} // namespace vell
