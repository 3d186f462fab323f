// The parts of a window as a screen reader meets them: every control named as a user would say it, in
// the interface language; the sidebar's name field in the tree, where the focus lands; each named
// value heard with its value.

#include "SheetEditor/SheetEditor.h"
#include "Stores/SheetSession.h"
#include "Window/RootView.h"
#include "Window/SheetColumn.h"
#include "Window/SheetListTestSupport.h"
#include "Window/SheetTabBar.h"
#include "Window/SheetTabButton.h"
#include "Window/SidebarView.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Read as text where a test fails.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vell {
namespace {

using testsupport::NamedSheets;
using testsupport::settle;
using testsupport::sheetID;

struct ReadWindow {
    explicit ReadWindow(const AppContext& app) : session(app.store, app.evaluations), root(app, session) {
        root.resize(1040, 680);
        root.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        root.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
        settle();
    }
    SheetTabBar& tabs() const { return *root.column()->tabBar(); }
    SidebarView& sidebar() const { return *root.sidebar(); }

    SheetSession session;
    RootView root;
};

QString nameOf(QObject* object) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(object);
    return read ? read->text(QAccessible::Name) : QString();
}

// Walking up from the object, every interface is a child of the one above it: a screen reader that
// walks down the tree from the window finds it.
void expectInTheTree(QObject* object, const QWidget& window) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(object);
    ASSERT_NE(read, nullptr);
    while (read->object() != &window) {
        QAccessibleInterface* above = read->parent();
        ASSERT_NE(above, nullptr) << "no parent above " << read->object()->metaObject()->className();
        const int index = above->indexOfChild(read);
        ASSERT_GE(index, 0) << read->object()->metaObject()->className() << " is no child of "
                            << above->object()->metaObject()->className();
        EXPECT_EQ(above->child(index)->object(), read->object());
        read = above;
    }
}

TEST(ScreenReader, TabsAndTheirPlusAreNamedAsShownInEitherLanguage) {
    NamedSheets sheets({"Lists, Text & Graphs", "R&D", "Plain"});
    ReadWindow window(sheets.app());
    EXPECT_EQ(nameOf(window.tabs().tab(sheetID(1))), "Lists, Text & Graphs");
    EXPECT_EQ(nameOf(window.tabs().tab(sheetID(2))), "R&D");
    EXPECT_EQ(nameOf(window.tabs().newSheetButton()), "New Sheet");
    EXPECT_EQ(nameOf(window.tabs().scrollLeftButton()), "Scroll Tabs Left");
    sheets.context.settings().setLanguage(AppLanguage::japanese);
    settle();
    EXPECT_EQ(nameOf(window.tabs().newSheetButton()), "新しいシート");
    EXPECT_EQ(nameOf(window.tabs().scrollRightButton()), "右のタブへ");
    EXPECT_EQ(nameOf(window.tabs().tab(sheetID(1))), "Lists, Text & Graphs");

    // A name's "&" is no shortcut: Alt+D does not pick "R&D".
    window.root.activateWindow();
    settle();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window.root, Qt::Key_D,
                    Qt::AltModifier);
    // A button's shortcut clicks it a moment later.
    QTest::qWait(300);
    EXPECT_EQ(window.session.sheetID(), sheetID(1));
}

TEST(ScreenReader, TheSidebarsNameFieldIsInTheTreeAndNamed) {
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
        SCOPED_TRACE(language == AppLanguage::english ? "English" : "Japanese");
        NamedSheets sheets({"A", "B", "C"});
        sheets.context.settings().setLanguage(language);
        ReadWindow window(sheets.app());
        window.sidebar().startRename(sheetID(2));
        settle();
        QLineEdit* field = window.sidebar().renameField();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), "B");
        EXPECT_EQ(nameOf(field),
                  language == AppLanguage::english ? QString("Sheet name") : QString("シートの名前"));
        expectInTheTree(field, window.root);
        // Over its row, as before.
        QListView& list = *window.sidebar().sheetList();
        const QRect row = list.visualRect(list.model()->index(1, 0));
        const QRect rowInWindow(list.viewport()->mapTo(&window.root, row.topLeft()), row.size());
        const QRect fieldInWindow(field->mapTo(&window.root, QPoint()), field->size());
        EXPECT_TRUE(rowInWindow.contains(fieldInWindow)) << "the field over its row";
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, "ee");
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(sheets.sheet(2).name, "Bee");
    }
}

TEST(ScreenReader, EachNamedValueIsHeardWithItsValue) {
    NamedSheets sheets({"A"}, {"price = 4\ncount = 3 × price\n2x = 5\nwidth = 1200"});
    ReadWindow window(sheets.app());
    QListView& list = *window.sidebar().namedValueList();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(read, nullptr);
    std::vector<QString> heard;
    for (int row = 0; row < read->childCount(); ++row)
        heard.push_back(read->child(row)->text(QAccessible::Name));
    EXPECT_EQ(heard, (std::vector<QString>{"price = 4", "count = 12", "width = 1,200"}));
}

} // namespace
} // namespace vell
