/*
 * Tests the window sidebar, driving a real main window. They check that its sections show or hide
 * with the list style and the named-values preference, that the sheet list follows store edits
 * through row moves rather than resets, and that inline rename, drag-and-drop reordering and the
 * context menu work. They also check that the named-values list keeps its rows in place as text
 * changes. Most tests build a NamedSheets fixture and a SidebarWindow over it, send real mouse and
 * key events through the window handle, call settle(), then compare the views with the store.
 * QSignalSpy counts model signals to prove that changes arrive as moves, inserts, removals or data
 * changes.
 */
#include "Document/SheetTabTransfer.h"
#include "Engine/ValueFormatter.h"
#include "SheetEditor/CalcTextView.h"
#include "SheetEditor/SheetEditor.h"
#include "Stores/SheetListModel.h"
#include "Stores/SheetSession.h"
#include "Support/MenuText.h"
#include "Window/NamedValueModel.h"
#include "Window/RootView.h"
#include "Window/SheetColumn.h"
#include "Window/SheetListTestSupport.h"
#include "Window/SidebarDelegates.h"
#include "Window/SidebarView.h"
#include "Window/WindowTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vell {
namespace {

using testsupport::dropOn;
using testsupport::NamedSheets;
using testsupport::oldStamp;
using testsupport::settle;
using testsupport::sheetID;
using testsupport::withoutAccessKey;

// A whole main window's content, sidebar, editor and all, over its own session.
struct SidebarWindow {
    // With no sheet given, the session is built with std::nullopt; the window is then sized, shown
    // and made active before any test step runs. A constructor cannot use ASSERT_* in gtest, so
    // the waits are checked with EXPECT_TRUE.
    explicit SidebarWindow(const AppContext& app, std::optional<Uuid> sheet = std::nullopt)
        : session(app.store, app.evaluations, sheet), root(app, session) {
        root.resize(1040, 680);
        root.show();
        // Clicks are later sent to root.windowHandle(), so the native window must be exposed
        // before any event is delivered.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        activate();
    }
    // Tests with two windows call this again before sending keys, because only the active window
    // receives them.
    void activate() {
        root.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
        settle();
    }

    SidebarView& sidebar() const { return *root.sidebar(); }
    QListView& sheets() const { return *sidebar().sheetList(); }
    CalcTextView& editor() const { return root.column()->sheetEditor()->textView(); }
    // The rectangle is in the list viewport's coordinates, not the window's.
    QRect row(int index) const { return sheets().visualRect(sheets().model()->index(index, 0)); }
    // Mouse events go to the top-level window handle, so points inside child widgets must first be
    // mapped into root's coordinates.
    QPoint inWindow(QWidget& widget, QPoint point) const { return widget.mapTo(&root, point); }
    void clickRow(int index) const {
        // Sending the click to the window handle rather than to the widget lets Qt find the widget
        // under the point, as it would for a real click.
        QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {},
                          inWindow(*sheets().viewport(), row(index).center()));
        settle();
    }
    void doubleClickRow(int index) const {
        QTest::mouseDClick(root.windowHandle(), Qt::LeftButton, {},
                           inWindow(*sheets().viewport(), row(index).center()));
        settle();
    }
    // Reads each row's display text, so the result can be compared directly with the store's sheet
    // names.
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (int index = 0; index < sheets().model()->rowCount(); ++index)
            names.push_back(sheets().model()->index(index, 0).data().toString().toStdString());
        return names;
    }
    // Defaulted equality lets whole vectors of rows be compared in one EXPECT_EQ, and operator<<
    // makes gtest print readable rows when they differ.
    struct NamedRow {
        std::string name;
        std::string value;
        std::string help;
        friend bool operator==(const NamedRow&, const NamedRow&) = default;
        friend std::ostream& operator<<(std::ostream& out, const NamedRow& row) {
            return out << row.name << " = " << row.value << " (" << row.help << ")";
        }
    };
    // The name comes from the display role, the value from valueTextRole and the help text from
    // the tooltip role.
    std::vector<NamedRow> namedRows() const {
        std::vector<NamedRow> rows;
        const NamedValueModel& model = sidebar().namedValueModel();
        for (int index = 0; index < model.rowCount(); ++index) {
            const QModelIndex at = model.index(index);
            rows.push_back({at.data().toString().toStdString(),
                            at.data(NamedValueModel::valueTextRole).toString().toStdString(),
                            at.data(Qt::ToolTipRole).toString().toStdString()});
        }
        return rows;
    }
    // Replaces the field's text by typing, as the user does.
    static void type(QLineEdit& field, const QString& text) {
        // Select-all then Backspace empties the field through key events, and keyClicks sends each
        // character as a key press, unlike setText, which skips the editing path.
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, text);
    }

    // session is declared before root so it is constructed first; root is built from it in the
    // initializer list.
    SheetSession session;
    RootView root;
};

// The fixture holds no state; each test makes its own sheets and windows.
class SidebarViewTest : public ::testing::Test {
protected:
};

TEST_F(SidebarViewTest, SectionsFollowTheListStyleAndTheNamedValuesPreference) {
    // Sheet 2's text is empty, so it has no named values, and the cases on sheet 2 expect the
    // values section hidden even with the preference on.
    NamedSheets sheets({"A", "B"}, {"price = 1200", ""});
    SidebarWindow window(sheets.app());
    struct Case {
        SheetListStyle style;
        bool namedValues;
        std::size_t sheet;
        bool showsSheets;
        bool showsValues;
    };
    // The tabs style hides the sheets section, the named-values preference off hides the values
    // section, and the New Sheet button stays visible in every case.
    const Case cases[] = {
        {SheetListStyle::both, true, 1, true, true},   {SheetListStyle::sidebar, true, 1, true, true},
        {SheetListStyle::tabs, true, 1, false, true},  {SheetListStyle::both, false, 1, true, false},
        {SheetListStyle::tabs, true, 2, false, false}, {SheetListStyle::sidebar, true, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SheetListStyles::rawValue(c.style)) + (c.namedValues ? " named" : "") +
                     " sheet " + std::to_string(c.sheet));
        sheets.settings().setSheetListStyle(c.style);
        sheets.settings().setShowsNamedValues(c.namedValues);
        window.session.select(sheetID(c.sheet));
        settle();
        EXPECT_EQ(window.sidebar().showsSheets(), c.showsSheets);
        // isVisibleTo the sidebar checks the header's own visibility relative to its parent,
        // independent of whether the window itself is on screen.
        EXPECT_EQ(window.sidebar().sheetsHeader()->isVisibleTo(&window.sidebar()), c.showsSheets);
        EXPECT_EQ(window.sidebar().showsNamedValues(), c.showsValues);
        EXPECT_EQ(window.sidebar().namedValuesHeader()->isVisibleTo(&window.sidebar()), c.showsValues);
        EXPECT_TRUE(window.sidebar().newSheetButton()->isVisible());
    }
    EXPECT_EQ(window.sidebar().sheetsHeader()->text(), "Sheets");
    EXPECT_EQ(window.sidebar().namedValuesHeader()->text(), "Named Values");
    EXPECT_EQ(window.sidebar().newSheetButton()->text(), "New Sheet");
    // Changing the language alone must retitle the headers and the button, with no rebuild of the
    // sidebar.
    sheets.settings().setLanguage(AppLanguage::japanese);
    EXPECT_EQ(window.sidebar().sheetsHeader()->text(), "シート");
    EXPECT_EQ(window.sidebar().namedValuesHeader()->text(), "名前の付いた値");
    EXPECT_EQ(window.sidebar().newSheetButton()->text(), "新しいシート");
}

TEST_F(SidebarViewTest, AClickSelectsAndRowsFollowTheDocumentWithoutAReset) {
    NamedSheets sheets({"A", "B", "C"});
    SidebarWindow window(sheets.app());
    // A spy on modelReset proves that later store changes reach the list as row-level signals
    // only.
    QSignalSpy resets(&window.sidebar().sheetModel(), &QAbstractItemModel::modelReset);
    // Row index 2 is the third sheet, sheetID(3); the click must select it in both the session and
    // the store.
    window.clickRow(2);
    EXPECT_EQ(window.session.sheetID(), sheetID(3));
    EXPECT_EQ(sheets.store->currentSheetID(), sheetID(3));

    // Traced: A,B,C becomes Alpha,B,C; moving C onto Alpha gives C,Alpha,B; adding appends Sheet
    // 4; deleting B leaves C, Alpha, Sheet 4.
    sheets.store->renameSheet(sheetID(1), "Alpha");
    sheets.store->moveSheet(sheetID(3), sheetID(1));
    sheets.store->addSheet();
    sheets.store->deleteSheet(sheetID(2));
    EXPECT_EQ(window.rowNames(), sheets.names());
    EXPECT_EQ(window.rowNames(), (std::vector<std::string>{"C", "Alpha", "Sheet 4"}));
    EXPECT_EQ(resets.count(), 0);
}

// The list follows an exchange of two sheets (a tab's Move Left or Right, or further) with a move of
// each, and a sheet's text with nothing at all.
TEST_F(SidebarViewTest, ExchangedSheetsMoveTheirRowsAndTypingTouchesNone) {
    // Sheet 4 of eight is exchanged with the sheet by places away, towards the end for positive
    // values and towards the start for negative ones.
    for (const std::int64_t by : {1, -1, 3, -3}) {
        SCOPED_TRACE(by);
        NamedSheets sheets({"A", "B", "C", "D", "E", "F", "G", "H"});
        SheetListModel& model = sheets.context.sheetList();
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        sheets.store->moveSheet(sheetID(4), by);
        // Neighbours swap with a single row move, while a farther exchange takes two moves, one
        // for each sheet.
        EXPECT_EQ(moves.count(), by == 1 || by == -1 ? 1 : 2);
        EXPECT_EQ(resets.count(), 0);
        // After the moves, every row must name the same sheet as the store at the same position.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.sheetID(row), sheets.store->sheets()[static_cast<std::size_t>(row)].id);

        // moves is cleared so that only signals caused by the text and lock changes below are
        // counted; none may reach the list.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        moves.clear();
        sheets.store->setText(sheetID(2), "1 + 1");
        sheets.store->toggleLock(sheetID(2), 0);
        EXPECT_EQ(changes.count() + moves.count() + resets.count(), 0);
    }
}

TEST_F(SidebarViewTest, AMovedSheetMovesOneRowHoweverFarItGoes) {
    struct Case {
        std::size_t moved;
        std::size_t onto;
    };
    // The cases move forwards and backwards, across the whole list and to an adjacent place.
    for (const Case c : {Case{1, 8}, Case{8, 1}, Case{3, 6}, Case{6, 5}}) {
        SCOPED_TRACE(std::to_string(c.moved) + " onto " + std::to_string(c.onto));
        NamedSheets sheets({"A", "B", "C", "D", "E", "F", "G", "H"});
        // A standalone model over the store, separate from any window, shows the model itself
        // keeps the moves to one.
        SheetListModel model(*sheets.store);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        sheets.store->moveSheet(sheetID(c.moved), sheetID(c.onto));
        // However far the sheet travels, the change arrives as exactly one rowsMoved, and both IDs
        // and names must then match the store row by row.
        EXPECT_EQ(moves.count(), 1);
        EXPECT_EQ(resets.count(), 0);
        ASSERT_EQ(model.rowCount(), 8);
        for (int row = 0; row < model.rowCount(); ++row) {
            const Sheet& sheet = sheets.store->sheets()[static_cast<std::size_t>(row)];
            EXPECT_EQ(model.sheetID(row), sheet.id);
            EXPECT_EQ(model.data(model.index(row)).toString().toStdString(), sheet.name);
        }
    }
}

TEST_F(SidebarViewTest, ADoubleClickOpensTheFocusedFieldAndReturnStoresOnce) {
    NamedSheets sheets({"A", "B", "C"});
    SidebarWindow window(sheets.app());
    // A double-click both selects the sheet and opens the rename field on it.
    window.doubleClickRow(1);
    EXPECT_EQ(window.session.sheetID(), sheetID(2));
    QLineEdit* field = window.sidebar().renameField();
    ASSERT_TRUE(field);
    EXPECT_EQ(window.sidebar().renamingSheetID(), sheetID(2));
    EXPECT_EQ(field->text(), "B");
    // The field must take focus so that typing goes straight into it.
    EXPECT_TRUE(field->hasFocus());

    // sheetListChanged fires on each store write to the sheet list, so its count shows how many
    // times the rename was stored.
    QSignalSpy changes(sheets.store, &DocumentStore::sheetListChanged);
    SidebarWindow::type(*field, "  Budget  2024\t");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // The leading spaces and trailing tab are trimmed, while the double space inside the name is
    // kept.
    EXPECT_EQ(sheets.sheet(2).name, "Budget  2024");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(window.sidebar().renameField());
    EXPECT_FALSE(window.sidebar().renamingSheetID());
    // Whatever takes the focus now finds no rename to store.
    window.editor().setFocus();
    settle();
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SidebarViewTest, EscapeKeepsTheNameAndAClickIntoTheEditorStores) {
    NamedSheets sheets({"A", "B"});
    SidebarWindow window(sheets.app());
    window.sidebar().startRename(sheetID(2));
    ASSERT_TRUE(window.sidebar().renameField());
    SidebarWindow::type(*window.sidebar().renameField(), "Other");
    // Escape closes the field without storing, so both the name and the update stamp stay as they
    // were.
    QTest::keyClick(window.sidebar().renameField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window.sidebar().renameField());
    EXPECT_EQ(sheets.sheet(2).name, "B");
    EXPECT_EQ(sheets.sheet(2).updatedAt, oldStamp);

    window.sidebar().startRename(sheetID(2));
    ASSERT_TRUE(window.sidebar().renameField());
    // Reopening starts from the stored name, not from the text that was abandoned.
    EXPECT_EQ(window.sidebar().renameField()->text(), "B") << "the abandoned text is gone";
    SidebarWindow::type(*window.sidebar().renameField(), "Plan");
    // A click into the editor ends the rename by storing it, and the editor gets the focus.
    QTest::mouseClick(window.root.windowHandle(), Qt::LeftButton, {},
                      window.inWindow(*window.editor().viewport(), QPoint(40, 20)));
    settle();
    EXPECT_FALSE(window.sidebar().renameField());
    EXPECT_EQ(sheets.sheet(2).name, "Plan");
    EXPECT_TRUE(window.editor().hasFocus());
}

TEST_F(SidebarViewTest, RenamingTrimsTheEndsAndAnUnchangedNameStoresNothing) {
    struct Case {
        AppLanguage language;
        QString typed;
        std::string stored;
        bool stamped;
    };
    // Ends are trimmed, including U+3000. Text that is only whitespace stores the language's
    // untitled name, and a name equal to the current one after trimming stores nothing, leaving
    // the stamp old.
    const Case cases[] = {
        {AppLanguage::english, "\t Plan  A \u3000", "Plan  A", true},
        {AppLanguage::english, " \t ", "Untitled", true},
        {AppLanguage::japanese, "\u3000", "無題", true},
        {AppLanguage::english, "  B  ", "B", false},
        {AppLanguage::english, "B", "B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        NamedSheets sheets({"A", "B"});
        sheets.settings().setLanguage(c.language);
        SidebarWindow window(sheets.app());
        window.sidebar().startRename(sheetID(2));
        ASSERT_TRUE(window.sidebar().renameField());
        // setText puts the exact case string in the field, tabs and U+3000 included, before Return
        // stores it.
        window.sidebar().renameField()->setText(c.typed);
        QTest::keyClick(window.sidebar().renameField(), Qt::Key_Return);
        settle();
        EXPECT_EQ(sheets.sheet(2).name, c.stored);
        EXPECT_EQ(sheets.sheet(2).updatedAt != oldStamp, c.stamped);
    }
}

TEST_F(SidebarViewTest, ARenameLivesThroughTypingInAnotherWindow) {
    NamedSheets sheets({"A", "B"});
    SidebarWindow first(sheets.app());
    SidebarWindow second(sheets.app(), sheetID(2));
    first.activate();
    first.sidebar().startRename(sheetID(1));
    ASSERT_TRUE(first.sidebar().renameField());
    SidebarWindow::type(*first.sidebar().renameField(), "Plan");

    // Typing in the second window and a store rename of another sheet must leave the first
    // window's open rename and its text alone.
    second.activate();
    second.editor().setFocus();
    QTest::keyClicks(&second.editor(), "1+2");
    settle();
    ASSERT_EQ(sheets.sheet(2).text, "1+2");
    sheets.store->renameSheet(sheetID(2), "Bee");
    settle();

    ASSERT_TRUE(first.sidebar().renameField());
    EXPECT_EQ(first.sidebar().renameField()->text(), "Plan");
    EXPECT_EQ(sheets.sheet(1).name, "A");
    // The first window is made active again so that its field receives the Return.
    first.activate();
    QTest::keyClick(first.sidebar().renameField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(sheets.sheet(1).name, "Plan");
}

TEST_F(SidebarViewTest, AClickOnAnotherRowStoresTheOpenRenameWhileTheMenusRenameAbandonsIt) {
    NamedSheets sheets({"A", "B", "C"});
    SidebarWindow window(sheets.app());
    window.sidebar().startRename(sheetID(1));
    SidebarWindow::type(*window.sidebar().renameField(), "Kept");
    // Double-clicking another row stores the open rename, Kept, and opens a new rename on the row
    // that was clicked.
    window.doubleClickRow(1);
    EXPECT_EQ(sheets.sheet(1).name, "Kept");
    ASSERT_TRUE(window.sidebar().renameField());
    EXPECT_EQ(window.sidebar().renamingSheetID(), sheetID(2));
    EXPECT_EQ(window.sidebar().renameField()->text(), "B");
    EXPECT_TRUE(window.sidebar().renameField()->hasFocus());

    SidebarWindow::type(*window.sidebar().renameField(), "Lost");
    // The test owns the menu it asks for, and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(window.sidebar().makeContextMenu(sheetID(3)));
    // The menu's Rename, its first action, abandons the open rename, so sheet 2 keeps B and its
    // old stamp, and opens a rename on sheet 3.
    menu->actions()[0]->trigger();
    settle();
    EXPECT_EQ(sheets.sheet(2).name, "B");
    EXPECT_EQ(sheets.sheet(2).updatedAt, oldStamp);
    ASSERT_TRUE(window.sidebar().renameField());
    EXPECT_EQ(window.sidebar().renamingSheetID(), sheetID(3));
    EXPECT_EQ(window.sidebar().renameField()->text(), "C");

    // The sheet goes while its row is renamed: the rename is over and nothing is stored.
    sheets.store->deleteSheet(sheetID(3));
    settle();
    EXPECT_FALSE(window.sidebar().renamingSheetID());
    EXPECT_EQ(sheets.names(), (std::vector<std::string>{"Kept", "B"}));
}

TEST_F(SidebarViewTest, DroppedRowsGoIntoTheGapUnderThePointer) {
    struct Case {
        int dragged;
        int overRow;
        bool lowerHalf;
        std::vector<std::string> names;
    };
    // The lower half of a row means the gap after it, and the upper half the gap before it. Row 1
    // dropped on its own lower half leaves the order unchanged.
    const Case cases[] = {
        {0, 2, true, {"B", "C", "A", "D"}},  // gap 3
        {3, 1, false, {"A", "D", "B", "C"}}, // gap 1
        {1, 1, true, {"A", "B", "C", "D"}},  // its own gap
        {0, 3, true, {"B", "C", "D", "A"}},  // the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dragged) + " over " + std::to_string(c.overRow));
        NamedSheets sheets({"A", "B", "C", "D"});
        // The window shows sheet 2 while the store's current sheet is 1; a drop must change
        // neither of them.
        SidebarWindow window(sheets.app(), sheetID(2));
        SheetListModel& model = window.sidebar().sheetModel();
        std::unique_ptr<QMimeData> data(model.mimeData({model.index(c.dragged)}));
        const QRect row = window.row(c.overRow);
        // The drop point sits 2 pixels inside the row's bottom or top edge, clearly within one
        // half.
        const QPoint at(row.center().x(), c.lowerHalf ? row.bottom() - 2 : row.top() + 2);
        EXPECT_TRUE(dropOn(*window.sheets().viewport(), *data, at));
        EXPECT_EQ(sheets.names(), c.names);
        EXPECT_EQ(window.rowNames(), c.names);
        EXPECT_EQ(window.session.sheetID(), sheetID(2));
        EXPECT_EQ(sheets.store->currentSheetID(), sheetID(1));
        // A reorder by drop sets the document's sheet-order timestamp.
        EXPECT_TRUE(sheets.store->document().sheetOrderUpdatedAt);
    }
    NamedSheets sheets({"A", "B"});
    SidebarWindow window(sheets.app());
    // A sheet-tab payload, carrying the tab transfer's content type, must be refused by the list.
    QMimeData tab;
    tab.setData(QString::fromLatin1(SheetTabTransfer::contentType.data()),
                QByteArray::fromStdString(SheetTabTransfer{sheetID(1)}.encode()));
    EXPECT_FALSE(dropOn(*window.sheets().viewport(), tab));
}

TEST_F(SidebarViewTest, MenuRenamesDuplicatesAndDeletesButNeverTheLastSheet) {
    NamedSheets sheets({"Budget"});
    SidebarWindow window(sheets.app());
    // Each item is its text without the access key (or "-" for a separator) and whether it is
    // enabled; the menu is deleted when the lambda returns.
    auto items = [&](std::size_t sheet) {
        std::unique_ptr<QMenu> menu(window.sidebar().makeContextMenu(sheetID(sheet)));
        std::vector<std::pair<std::string, bool>> out;
        for (QAction* action : menu->actions())
            out.emplace_back(action->isSeparator() ? "-" : withoutAccessKey(action->text()).toStdString(),
                             action->isEnabled());
        return out;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    // With only one sheet, Delete is disabled so that the document never loses its last sheet.
    EXPECT_EQ(items(1), (Items{{"Rename", true}, {"Duplicate", true}, {"-", true}, {"Delete", false}}));

    std::unique_ptr<QMenu> menu(window.sidebar().makeContextMenu(sheetID(1)));
    // Duplicate adds "Budget Copy" after the original and the session switches to the copy; with
    // two sheets, Delete becomes enabled.
    menu->actions()[1]->trigger();
    EXPECT_EQ(sheets.names(), (std::vector<std::string>{"Budget", "Budget Copy"}));
    EXPECT_EQ(window.session.sheetID(), sheets.store->sheets()[1].id);
    EXPECT_EQ(items(1), (Items{{"Rename", true}, {"Duplicate", true}, {"-", true}, {"Delete", true}}));

    menu.reset(window.sidebar().makeContextMenu(sheetID(1)));
    // Deleting the original leaves the copy, whose menu's Rename then opens the field.
    menu->actions()[3]->trigger();
    EXPECT_EQ(sheets.names(), (std::vector<std::string>{"Budget Copy"}));
    menu.reset(window.sidebar().makeContextMenu(sheets.store->sheets()[0].id));
    menu->actions()[0]->trigger();
    EXPECT_TRUE(window.sidebar().renameField());
}

TEST_F(SidebarViewTest, NamedValuesShowOneRowPerNamedLineWithAValue) {
    struct Case {
        std::string text;
        std::vector<SidebarWindow::NamedRow> rows;
    };
    // Every named line whose value works gives a row, duplicate names included. Errors, plots,
    // unnamed lines, blank lines and comments give none, and with no rows the section hides. Help
    // text counts lines from 1.
    const Case cases[] = {
        {"price = 1200\ntax = price * 10%",
         {{"price", "1,200", "Line 1 — tap to insert"}, {"tax", "120", "Line 2 — tap to insert"}}},
        {"qty = 1\nqty = 2",
         {{"qty", "1", "Line 1 — tap to insert"}, {"qty", "2", "Line 2 — tap to insert"}}},
        {"bad = nothing + 1\ncurve = plot(x^2)\n3 + 4\n\n// note = 5", {}},
        {"\n\nbig = 1234567", {{"big", "1,234,567", "Line 3 — tap to insert"}}},
    };
    NamedSheets sheets({"A"});
    // Digit grouping is turned off, yet the expected values show 1,200 and 1,234,567, so this list
    // groups digits regardless of that setting.
    sheets.settings().setGroupsDigits(false);
    SidebarWindow window(sheets.app());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window.session.setText(c.text);
        settle();
        EXPECT_EQ(window.namedRows(), c.rows);
        EXPECT_EQ(window.sidebar().showsNamedValues(), !c.rows.empty());
    }
    sheets.settings().setLanguage(AppLanguage::japanese);
    EXPECT_EQ(window.namedRows().front().help, "3 行目 — 押すと式に入ります");
}

TEST_F(SidebarViewTest, NamedValueRowsChangeInPlaceAsTheSheetIsTyped) {
    NamedSheets sheets({"A"}, {"a = 1\nb = 2"});
    SidebarWindow window(sheets.app());
    NamedValueModel& model = window.sidebar().namedValueModel();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Changing one value changes its row in place, giving one dataChanged and no insert.
    sheets.store->setText(*sheets.store->currentSheetID(), "a = 1\nb = 20");
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    // A new named line is one insert, and at no point is the model reset.
    sheets.store->setText(*sheets.store->currentSheetID(), "a = 1\nb = 20\nc = 3");
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(window.namedRows().size(), 3u);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(SidebarViewTest, NamedValueRowsStayTheSameRowsWhenTheirLinesMove) {
    const std::string text = "a = 1\nb = 2\n\nc = 3\nd = a + c";
    NamedSheets sheets({"A"}, {text});
    SidebarWindow window(sheets.app());
    NamedValueModel& model = window.sidebar().namedValueModel();
    // The persistent index follows row d through inserts and removals.
    const QPersistentModelIndex d = model.index(3);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const Uuid id = *sheets.store->currentSheetID();

    // A line break after the first line moves the rows below it, and taking it back moves them back;
    // what they show stays, only their lines change.
    sheets.store->setText(id, "a = 1\n\nb = 2\n\nc = 3\nd = a + c");
    EXPECT_EQ(window.namedRows()[1], (SidebarWindow::NamedRow{"b", "2", "Line 3 — tap to insert"}));
    EXPECT_EQ(window.namedRows()[3], (SidebarWindow::NamedRow{"d", "4", "Line 6 — tap to insert"}));
    ASSERT_EQ(changed.count(), 1);
    // One dataChanged spans rows 1 to 3 (b, c, d) and names only the line and tooltip roles, since
    // values and names did not change.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 3);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), (QList<int>{NamedValueModel::lineRole, Qt::ToolTipRole}));
    sheets.store->setText(id, text);
    EXPECT_EQ(window.namedRows()[3].help, "Line 5 — tap to insert");
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);

    // Named lines pasted at the top come in as one run above the rows that were there, and go as one.
    sheets.store->setText(id, "x = 7\ny = 8\nz = 9\n" + text);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(d.row(), 6);
    EXPECT_EQ(d.data(Qt::ToolTipRole).toString(), "Line 8 — tap to insert");
    // The list's height follows the row count: seven rows of rowHeight plus 2.
    EXPECT_EQ(window.sidebar().namedValueList()->height(), 7 * NamedValueDelegate::rowHeight + 2);
    sheets.store->setText(id, text);
    // Removing the pasted lines is a single removal, and d returns to row 3.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(d.row(), 3);
    EXPECT_EQ(window.namedRows().size(), 4u);
    EXPECT_EQ(window.sidebar().namedValueList()->height(), 4 * NamedValueDelegate::rowHeight + 2);
}

// Rows that follow what the results say changed are the rows made afresh from the results, through
// typing, Return, lines deleted and pasted, and names that come and go.
TEST_F(SidebarViewTest, NamedValueRowsFollowingEditsAreTheRowsMadeAfresh) {
    NamedSheets sheets({"A"}, {"a = 1\nb = a + 1\n\nc = b × 2\nd = #2 + c"});
    sheets.settings().setGroupsDigits(false);
    SidebarWindow window(sheets.app());
    const Uuid id = *sheets.store->currentSheetID();
    // A fixed seed makes the 150 steps repeat exactly on every run, so a failing step can be
    // reproduced.
    std::mt19937_64 random(11);
    // Returns a uniform index from 0 to count − 1, so count must be at least 1.
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const std::vector<std::string> made = {"a = 2",      "b = a + 1", "c = b × 2", "total",
                                           "e = #1 + 1", "",          "// f = 1",  "g = nothing",
                                           "a = prev",   "7",         "h = sum",   "b = 10"};
    std::vector<std::string> lines = {"a = 1", "b = a + 1", "", "c = b × 2", "d = #2 + c"};
    for (int step = 0; step < 150; ++step) {
        // at may equal lines.size(), which stands for the end: inserts then append, while
        // overwrite, deletion and digit steps skip.
        const std::size_t at = pick(lines.size() + 1);
        switch (pick(5)) {
        case 0: // a line typed, or typed over
            if (at < lines.size() && pick(2) == 0)
                lines[at] = made[pick(made.size())];
            else
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), made[pick(made.size())]);
            break;
        case 1: // Return
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "");
            break;
        case 2: // lines deleted
            // One to three lines are deleted from at, clipped at the end; nothing is deleted when
            // only one line is left.
            if (lines.size() > 1 && at < lines.size())
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                            lines.begin() +
                                static_cast<std::ptrdiff_t>(std::min(lines.size(), at + 1 + pick(3))));
            break;
        case 3: // lines pasted
            for (std::size_t i = 0, count = 1 + pick(4); i < count; ++i)
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), made[pick(made.size())]);
            break;
        default: // a digit typed into a line
            if (at < lines.size()) lines[at] += std::to_string(pick(10));
        }
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i > 0 ? "\n" : "") + lines[i];
        sheets.store->setText(id, text);

        // The expected rows are built straight from the session's results: each line with a name
        // and a Value outcome, formatted with grouping and numbered from 1.
        std::vector<SidebarWindow::NamedRow> afresh;
        const SheetResults& results = window.session.results();
        for (std::size_t line = 0; line < results.size(); ++line)
            if (const Value* value = results[line].outcome.as<Value>(); value && results[line].name)
                afresh.push_back({*results[line].name, ValueFormatter::format(*value, true),
                                  "Line " + std::to_string(line + 1) + " — tap to insert"});
        ASSERT_EQ(window.namedRows(), afresh) << "step " << step << ":\n" << text;
    }
}

TEST_F(SidebarViewTest, NamedValuesFollowTheDecimalsShownWhileTheirValuesStay) {
    NamedSheets sheets({"A"}, {"third = 1/3\nb = 2"});
    SidebarWindow window(sheets.app());
    // By default the value shows ten fraction digits.
    EXPECT_EQ(window.namedRows().front().value, "0.3333333333");
    // Lowering the fraction digits reformats existing rows, and a later edit to another line keeps
    // the new format.
    sheets.settings().setMaxFractionDigits(2);
    EXPECT_EQ(window.namedRows().front().value, "0.33");
    sheets.store->setText(*sheets.store->currentSheetID(), "third = 1/3\nb = 20");
    EXPECT_EQ(window.namedRows().front().value, "0.33");
    EXPECT_EQ(window.namedRows().back().value, "20");
}

TEST_F(SidebarViewTest, AClickOnANamedValuePutsItsNameIntoThisWindowsEditorOnly) {
    NamedSheets sheets({"A", "B"}, {"price = 1200\n3", "3"});
    SidebarWindow first(sheets.app());
    SidebarWindow second(sheets.app(), sheetID(2));
    first.activate();
    first.editor().setFocus();
    // Both editors have their cursor at the end, yet only the window whose list is clicked may
    // change.
    first.editor().moveCursor(QTextCursor::End);
    second.editor().moveCursor(QTextCursor::End);
    ASSERT_EQ(first.namedRows().size(), 1u);
    QListView& values = *first.sidebar().namedValueList();
    QTest::mouseClick(
        first.root.windowHandle(), Qt::LeftButton, {},
        first.inWindow(*values.viewport(), values.visualRect(values.model()->index(0, 0)).center()));
    settle();
    // The name is added to the end of the last line as "3 + price", and the other sheet and its
    // editor stay "3".
    EXPECT_EQ(sheets.sheet(1).text, "price = 1200\n3 + price");
    EXPECT_EQ(sheets.sheet(2).text, "3");
    EXPECT_EQ(second.editor().toPlainText(), "3");
}

TEST_F(SidebarViewTest, NewSheetAppendsANumberedSheetAndShowsIt) {
    // After three sheets, the new sheet is numbered 4 in each language's own name.
    for (const auto& [language, name] :
         {std::pair{AppLanguage::english, "Sheet 4"}, std::pair{AppLanguage::japanese, "シート 4"}}) {
        NamedSheets sheets({"A", "B", "C"});
        sheets.settings().setLanguage(language);
        SidebarWindow window(sheets.app());
        QTest::mouseClick(window.sidebar().newSheetButton(), Qt::LeftButton);
        ASSERT_EQ(sheets.store->sheets().size(), 4u);
        EXPECT_EQ(sheets.store->sheets().back().name, name);
        EXPECT_EQ(window.rowNames().back(), name);
        // The new sheet becomes the one shown by the session and the store's current sheet.
        EXPECT_EQ(window.session.sheetID(), sheets.store->sheets().back().id);
        EXPECT_EQ(sheets.store->currentSheetID(), sheets.store->sheets().back().id);
    }
}

} // namespace
} // namespace vell
