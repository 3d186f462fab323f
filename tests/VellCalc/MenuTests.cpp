#include "AppTestSupport.h"
#include "Dialogs/WindowDialog.h"
#include "Document/SheetSize.h"
#include "Window/RootView.h"
#include "Window/SheetColumn.h"
#include "Window/SheetTabBar.h"
#include "Window/SidebarView.h"
#include "Window/WindowToolbar.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

namespace vell {
namespace {

using testsupport::activate;
using testsupport::editorOf;
using testsupport::itemTexts;
using testsupport::press;
using testsupport::settle;
using testsupport::typeAtEnd;
using testsupport::VellAppTest;
using Command = MainWindow::Command;

class MenuTest : public VellAppTest {};

struct Label {
    Command command;
    const char* japanese;
    const char* english;
    QKeySequence shortcut;
};

const Label labels[] = {
    {Command::newSheet, "新しいシート(&N)", "&New Sheet", QKeySequence(Qt::CTRL | Qt::Key_N)},
    {Command::newWindow, "新しいウインドウ(&W)", "New &Window", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)},
    {Command::closeWindow, "ウインドウを閉じる(&C)", "&Close Window", QKeySequence(Qt::CTRL | Qt::Key_W)},
    {Command::quit, "終了(&Q)", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    {Command::undo, "取り消す(&U)", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
    {Command::redo, "やり直す(&R)", "&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
    {Command::settings, "設定(&S)…", "&Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
    {Command::help, "Vell の使い方(&H)", "Vell &Help", QKeySequence(Qt::CTRL | Qt::Key_Slash)},
};

std::vector<QString> menuTitles(MainWindow& window) {
    std::vector<QString> titles;
    for (const QAction* action : window.menuBar()->actions())
        titles.push_back(action->text());
    return titles;
}

TEST_F(MenuTest, LabelsAndShortcutsInBothLanguagesFollowAChangeAtOnce) {
    MainWindow& window = open();
    for (const AppLanguage language : {AppLanguage::japanese, AppLanguage::english}) {
        const bool english = language == AppLanguage::english;
        SCOPED_TRACE(english ? "English" : "Japanese");
        settings().setLanguage(language);
        for (const Label& label : labels) {
            SCOPED_TRACE(label.english);
            EXPECT_EQ(window.action(label.command)->text(),
                      QString::fromUtf8(english ? label.english : label.japanese));
            EXPECT_EQ(window.action(label.command)->shortcut(), label.shortcut);
            EXPECT_EQ(window.action(label.command)->shortcutContext(), Qt::WindowShortcut);
        }
        const std::vector<QString> titles =
            english ? std::vector<QString>{"&File", "&Edit", "&Sheets", "&Help"}
                    : std::vector<QString>{"ファイル(&F)", "編集(&E)", "シート(&S)", "ヘルプ(&H)"};
        EXPECT_EQ(menuTitles(window), titles);
    }
}

// Each entry, and each menu in its bar or menu, has an access key that none of its neighbours shares.
void expectOwnAccessKeys(const QList<QAction*>& entries, const QString& where) {
    std::vector<QString> taken;
    for (const QAction* entry : entries) {
        if (entry->isSeparator()) continue;
        const QString key = QKeySequence::mnemonic(entry->text()).toString();
        EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": " << entry->text().toStdString();
        if (key.isEmpty()) continue;
        EXPECT_EQ(std::count(taken.begin(), taken.end(), key), 0)
            << where.toStdString() << ": " << entry->text().toStdString() << " shares " << key.toStdString();
        taken.push_back(key);
    }
}

// The menu bar's menus, the function menu with its groups, and a tab's and a sidebar row's menus.
TEST_F(MenuTest, EveryMenuAndEntryHasAnAccessKeyOfItsOwnInBothLanguages) {
    MainWindow& window = open();
    for (const AppLanguage language : {AppLanguage::japanese, AppLanguage::english}) {
        SCOPED_TRACE(language == AppLanguage::english ? "English" : "Japanese");
        settings().setLanguage(language);
        settle();
        expectOwnAccessKeys(window.menuBar()->actions(), "the menu bar");
        std::vector<QMenu*> menus;
        for (const QAction* title : window.menuBar()->actions())
            menus.push_back(title->menu());
        QMenu& functions = *window.windowToolbar().functionMenu();
        functions.popup(QPoint(0, 0));
        settle();
        menus.push_back(&functions);
        for (const QAction* group : functions.actions())
            if (group->menu()) menus.push_back(group->menu());
        const std::unique_ptr<QMenu> tabMenu(
            window.rootView().column()->tabBar()->makeContextMenu(sheetAt(1).id));
        const std::unique_ptr<QMenu> rowMenu(window.rootView().sidebar()->makeContextMenu(sheetAt(1).id));
        menus.push_back(tabMenu.get());
        menus.push_back(rowMenu.get());
        for (const QMenu* menu : menus)
            expectOwnAccessKeys(menu->actions(), menu->title());
        functions.hide();
        settle();
    }
}

// Alt and a menu's letter open that menu, also from the editor, and type nothing into the sheet.
TEST_F(MenuTest, AltAndAMenusLetterOpenItInsteadOfTypingIntoTheSheet) {
    MainWindow& window = open();
    typeAtEnd(window, "\nprice = 1200");
    const std::string typed = store().currentSheet().text;
    CalcTextView& editor = editorOf(window);
    const QList<QAction*> titles = window.menuBar()->actions();
    for (const AppLanguage language : {AppLanguage::japanese, AppLanguage::english}) {
        settings().setLanguage(language);
        settle();
        for (const auto& [letter, menu] : {std::pair{Qt::Key_F, 0}, std::pair{Qt::Key_E, 1},
                                           std::pair{Qt::Key_S, 2}, std::pair{Qt::Key_H, 3}}) {
            SCOPED_TRACE(titles[menu]->text().toStdString());
            editor.setFocus();
            settle();
            QTest::keyClick(&editor, letter, Qt::AltModifier);
            settle();
            EXPECT_EQ(QApplication::activePopupWidget(), titles[menu]->menu());
            if (QWidget* open = QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
            settle();
        }
    }
    EXPECT_EQ(store().currentSheet().text, typed);
}

// Control and comma, typed in the editor, open the settings of the window it is typed in.
TEST_F(MenuTest, ControlCommaOpensTheSettingsOfItsWindow) {
    MainWindow& first = open();
    MainWindow& second = open();
    editorOf(second).setFocus();
    press(second, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(second.rootView().openDialog(WindowDialogKind::settings));
    EXPECT_FALSE(first.rootView().openDialog(WindowDialogKind::settings));
    second.rootView().openDialog(WindowDialogKind::settings)->dismiss();
}

TEST_F(MenuTest, TheSheetsMenuListsTheFirstNineByNameWithControlDigits) {
    MainWindow& window = open();
    while (store().sheets().size() < 12)
        store().addSheet();
    for (std::size_t i = 0; i < 12; ++i)
        store().renameSheet(sheetAt(i).id, "S" + std::to_string(i + 1));
    settle();

    // Each sheet's number is its access key too.
    const std::vector<QString> expected{"&1 S1", "&2 S2", "&3 S3", "&4 S4", "&5 S5",
                                        "&6 S6", "&7 S7", "&8 S8", "&9 S9"};
    EXPECT_EQ(itemTexts(*window.sheetsMenu()), expected);
    const QList<QAction*> items = window.sheetsMenu()->actions();
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));

    press(window, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(window.session().sheetID(), sheetAt(8).id);
    EXPECT_EQ(store().currentSheetID(), sheetAt(8).id);
}

TEST_F(MenuTest, ASheetNameShowsVerbatimWithItsAmpersand) {
    MainWindow& window = open();
    store().renameSheet(sheetAt(0).id, "Lists, Text & Graphs");
    settle();
    const QAction* item = window.sheetsMenu()->actions().first();
    EXPECT_EQ(item->text(), "&1 Lists, Text && Graphs");
    // What the menu draws: the doubled sign is one "&", not a mnemonic.
    EXPECT_EQ(QAction(item->text()).iconText(), "1 Lists, Text & Graphs");
}

TEST_F(MenuTest, ItemsAreRebuiltOnlyWhenIdsNamesOrOrderChange) {
    MainWindow& window = open();
    settle();
    const QList<QAction*> before = window.sheetsMenu()->actions();
    store().setText(*store().currentSheetID(), "typing does not touch the menu");
    settle();
    EXPECT_EQ(window.sheetsMenu()->actions(), before);

    store().moveSheet(sheetAt(0).id, std::int64_t{1});
    settle();
    EXPECT_NE(window.sheetsMenu()->actions(), before);
}

TEST_F(MenuTest, ControlOneFollowsAReorder) {
    MainWindow& window = open();
    const Uuid formerSecond = sheetAt(1).id;
    store().moveSheet(sheetAt(0).id, std::int64_t{1});
    settle();
    window.session().select(sheetAt(3).id);

    press(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(window.session().sheetID(), formerSecond);
}

TEST_F(MenuTest, ASheetShortcutSwitchesOnlyTheWindowItIsTypedIn) {
    MainWindow& first = open();
    first.session().select(sheetAt(0).id);
    MainWindow& second = open();
    second.session().select(sheetAt(1).id);

    press(second, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(second.session().sheetID(), sheetAt(2).id);
    EXPECT_EQ(first.session().sheetID(), sheetAt(0).id);
    EXPECT_EQ(store().currentSheetID(), sheetAt(2).id);
}

TEST_F(MenuTest, ARenameRelabelsItsItem) {
    MainWindow& window = open();
    store().renameSheet(sheetAt(1).id, "Renamed");
    settle();
    EXPECT_EQ(itemTexts(*window.sheetsMenu()).at(1), "&2 Renamed");
}

TEST_F(MenuTest, UndoInTheEditorStepsTheSheetsHistory) {
    MainWindow& window = open();
    const std::string before = store().currentSheet().text;
    typeAtEnd(window, "12");
    ASSERT_EQ(store().currentSheet().text, before + "12");

    press(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store().currentSheet().text, before);
    EXPECT_EQ(editorOf(window).toPlainText().toStdString(), before);
    press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(store().currentSheet().text, before + "12");
}

TEST_F(MenuTest, UndoInAFocusedFieldUndoesTheFieldAndLeavesTheSheetAlone) {
    MainWindow& window = open();
    store().setText(*store().currentSheetID(), "1");
    store().setText(*store().currentSheetID(), "1 + 2");
    auto* field = new QLineEdit;
    window.rootView().sidebarPlace()->layout()->addWidget(field);
    field->show();
    activate(window);
    field->setFocus();
    QTest::keyClicks(field, "abc");

    press(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(store().currentSheet().text, "1 + 2");

    // The menu's own item does the same while the field has the focus.
    QTest::keyClicks(field, "xy");
    window.action(Command::undo)->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(store().currentSheet().text, "1 + 2");

    // Elsewhere the sheet's history steps.
    window.rootView().setFocus();
    window.action(Command::undo)->trigger();
    EXPECT_EQ(store().currentSheet().text, "1");
    window.action(Command::redo)->trigger();
    EXPECT_EQ(store().currentSheet().text, "1 + 2");
}

// A menu opened from the menu bar and closed with one Escape hands the keyboard back: the next key
// lands in the editor, not in the menu bar's keyboard navigation. Keys go through the window, as the
// desktop delivers them, so that the open menu or the bar answers them if it holds the keyboard.
TEST_F(MenuTest, EscapeClosesAMenuAndTheNextKeyLandsInTheEditor) {
    MainWindow& window = open();
    CalcTextView& editor = editorOf(window);
    editor.setFocus();
    editor.moveCursor(QTextCursor::End);
    settle();
    const QString before = editor.toPlainText();
    for (QMenu* menu : {window.sheetsMenu(), window.menuBar()->actions().first()->menu()}) {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(menu->isVisible());
        QTest::keyClick(window.windowHandle(), Qt::Key_X);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), &editor) << menu->title().toStdString();
    }
    EXPECT_EQ(editor.toPlainText(), before + "xx");
    EXPECT_EQ(store().currentSheet().text, (before + "xx").toStdString());
}

TEST_F(MenuTest, UndoAndRedoAreEnabledOnlyWhileTheWindowsOwnSheetCanStep) {
    MainWindow& window = open();
    press(window, Qt::Key_N, Qt::ControlModifier);
    QAction* undo = window.action(Command::undo);
    QAction* redo = window.action(Command::redo);
    EXPECT_FALSE(undo->isEnabled()) << "a new sheet has nothing to undo";
    EXPECT_FALSE(redo->isEnabled());
    typeAtEnd(window, "1 + 1");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    // Another window on another sheet goes by that sheet's history, not this one's.
    MainWindow& other = open();
    other.session().select(sheetAt(0).id);
    settle();
    EXPECT_FALSE(other.action(Command::undo)->isEnabled());
    EXPECT_TRUE(undo->isEnabled());

    activate(window);
    for (int step = 0; step < 10 && undo->isEnabled(); ++step)
        press(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.session().sheet().text, "");
    EXPECT_TRUE(redo->isEnabled());

    // A sheet too large to edit takes no step, also when it came back by undoing its clearing.
    std::string huge;
    while (huge.size() <= SheetSize::maxSheetBytes)
        huge += "1 + 1\n";
    VellDocument document = store().document();
    document.sheets.push_back(Sheet{Uuid::random(), "Huge", huge, Date::now(), {}});
    const Uuid hugeID = document.sheets.back().id;
    store().adoptDocument(std::move(document));
    window.session().select(hugeID);
    settle();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    store().clearSheet(hugeID);
    settle();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    settle();
    EXPECT_TRUE(window.session().sheet().text == huge) << window.session().sheet().text.size() << " bytes";
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

} // namespace
} // namespace vell
