// Text that one window did not type itself (another window, an undo there, a rename, the keypad, a
// clearing, a merge) moves that window's caret, selection and first line in sight with it.

#include "SheetEditor/SheetEditorFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <cstdint>
#include <functional>
#include <iterator>

namespace vell::testsupport {
namespace {

class SheetEditorElsewhere : public SheetEditorTest {
protected:
    // The first line whose top lies in sight.
    static std::int64_t firstLineInSight(const CalcTextView& view) {
        const double top = view.verticalScrollBar()->value();
        for (std::int64_t line = 0; line < view.document()->blockCount(); ++line)
            if (view.lineRect(line).top() >= top) return line;
        return -1;
    }
    static std::pair<int, int> selection(const CalcTextView& view) {
        return {view.textCursor().anchor(), view.textCursor().position()};
    }
};

TEST_F(SheetEditorElsewhere, ACaretFollowsEveryChangeItDidNotMake) {
    // Window 2 stands at the end of "b = 2" (11), or has selected its "2" (10 to 11).
    struct Case {
        const char* what;
        std::function<void(Window&)> act;
        std::string text;
        std::pair<int, int> caret;
        std::pair<int, int> selected;
    };
    const auto typeAtEndOfFirstLine = [](Window& first) {
        setCaret(first.view(), 5);
        QTest::keyClicks(&first.view(), "000");
    };
    const auto typeOneAbove = [](Window& first) {
        setCaret(first.view(), 5);
        QTest::keyClicks(&first.view(), "7");
    };
    const Case cases[] = {
        {"typed above, regrouped", typeAtEndOfFirstLine, "a = 1,000\nb = 2\nc = 3", {15, 15}, {14, 15}},
        {"typed below",
         [](Window& first) {
             setCaret(first.view(), 17);
             QTest::keyClicks(&first.view(), "0");
         },
         "a = 1\nb = 2\nc = 30",
         {11, 11},
         {10, 11}},
        {"typed at the start of its line",
         [](Window& first) {
             setCaret(first.view(), 6);
             QTest::keyClicks(&first.view(), "x");
         },
         "a = 1\nxb = 2\nc = 3",
         {12, 12},
         {11, 12}},
        {"a line added above by the keypad",
         [](Window& first) {
             setCaret(first.view(), 5);
             first.editor->insertSnippet(InsertSnippet{"\n", 0, false});
             first.editor->insertSnippet(InsertSnippet{"7", 0, false});
         },
         "a = 1\n7\nb = 2\nc = 3",
         {13, 13},
         {12, 13}},
        {"undone there",
         [typeOneAbove](Window& first) {
             typeOneAbove(first);
             QTest::keyClick(&first.view(), Qt::Key_Z, Qt::ControlModifier);
         },
         "a = 1\nb = 2\nc = 3",
         {11, 11},
         {10, 11}},
        {"undone and redone there",
         [typeOneAbove](Window& first) {
             typeOneAbove(first);
             QTest::keyClick(&first.view(), Qt::Key_Z, Qt::ControlModifier);
             QTest::keyClick(&first.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         },
         "a = 17\nb = 2\nc = 3",
         {12, 12},
         {11, 12}},
        {"names given above it and on its line",
         [this](Window&) {
             ASSERT_FALSE(store->setName(sheetId(1), 0, "aa"));
             ASSERT_FALSE(store->setName(sheetId(1), 1, "bb"));
         },
         "aa = 1\nbb = 2\nc = 3",
         {13, 13},
         {12, 13}},
        {"a merge that put a line above",
         [this](Window&) {
             VellDocument merged = store->document();
             merged.sheets[0].text = "z = 0\na = 1\nb = 2\nc = 3";
             merged.sheets[0].updatedAt = clock().addingSeconds(30);
             store->adoptDocument(merged);
         },
         "z = 0\na = 1\nb = 2\nc = 3",
         {17, 17},
         {16, 17}},
        {"cleared", [this](Window&) { store->clearSheet(sheetId(1)); }, "", {0, 0}, {0, 0}},
    };
    for (const bool selecting : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            windows.clear();
            openSheets({"a = 1\nb = 2\nc = 3"});
            Window& first = openWindow();
            Window& second = openWindow();
            QTextCursor cursor = second.view().textCursor();
            cursor.setPosition(selecting ? 10 : 11);
            cursor.setPosition(11, QTextCursor::KeepAnchor);
            second.view().setTextCursor(cursor);
            clock.advance(2);
            c.act(first);
            EXPECT_EQ(sheetText(), c.text);
            EXPECT_EQ(second.view().text().toStdString(), c.text);
            EXPECT_EQ(selection(second.view()), selecting ? c.selected : c.caret) << selecting;
            settle();
            EXPECT_EQ(selection(second.view()), selecting ? c.selected : c.caret) << "after the sync";
        }
    }
}

// The fault as a user met it: the next key in the second window lands where its caret was.
TEST_F(SheetEditorElsewhere, AKeyInTheSecondWindowLandsWhereItsCaretWas) {
    openSheets({"a = 1\nb = 2\nc = 3"});
    Window& first = openWindow();
    Window& second = openWindow();
    setCaret(second.view(), 11);
    setCaret(first.view(), 5);
    QTest::keyClicks(&first.view(), "000");
    // No event runs between the two windows' keys.
    QTest::keyClicks(&second.view(), "9");
    EXPECT_EQ(sheetText(), "a = 1,000\nb = 29\nc = 3");
    settle();
    EXPECT_EQ(first.view().text(), second.view().text());
}

// Both windows' carets at the start of an empty line: what one window types there is put in after the
// other's caret as a whole, never around it, so the other's next keys land before it, not inside it.
TEST_F(SheetEditorElsewhere, AKeyNeverLandsInsideWhatAnotherWindowJustTypedAtItsCaret) {
    openSheets({"price = 1200\n"});
    Window& first = openWindow();
    Window& second = openWindow();
    setCaret(first.view(), 13);
    setCaret(second.view(), 13);
    QTest::keyClicks(&second.view(), "tax = 8%");
    settle();
    QTest::keyClicks(&first.view(), "qty = 3");
    settle();
    EXPECT_EQ(sheetText(), "price = 1200\nqty = 3tax = 8%");
    EXPECT_EQ(first.view().text(), second.view().text());
    // A whole line pasted in above: a caret at the start of the line below keeps to its line.
    setCaret(first.view(), 13);
    setCaret(second.view(), 13);
    QGuiApplication::clipboard()->setText("rate = 2\n");
    QTest::keyClick(&second.view(), Qt::Key_V, Qt::ControlModifier);
    settle();
    QTest::keyClicks(&first.view(), "n = ");
    settle();
    EXPECT_EQ(sheetText(), "price = 1200\nrate = 2\nn = qty = 3tax = 8%");
}

// Each window hands a key over by its place in bytes, counted on from where it typed last, and lays in
// what the other typed the same way: among characters of two, three and four bytes, and pairs of
// surrogates, both windows and the sheet keep one text, key after key, wherever the keys land.
TEST_F(SheetEditorElsewhere, KeysAnywhereAmongWideCharactersLandInTheSheetAsInBothWindows) {
    openSheets({"price = 1200 円\nあ = 3 × 4\n// 😀 é\n\nsum"});
    Window& first = openWindow();
    Window& second = openWindow();
    const QString typed[] = {QStringLiteral("1"), QStringLiteral("é"),  QStringLiteral("あ"),
                             QStringLiteral("😀"), QStringLiteral("\n"), QStringLiteral(" ")};
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int step = 0; step < 300; ++step) {
        CalcTextView& view = (step / 3) % 2 == 0 ? first.view() : second.view();
        const QString text = view.text();
        // A caret between characters: never inside a pair.
        int at = static_cast<int>(next(static_cast<std::uint32_t>(text.size()) + 1));
        if (at > 0 && at < text.size() && text[at].isLowSurrogate()) --at;
        if (step % 3 == 0) setCaret(view, at);
        switch (next(4)) {
        case 0:
            QTest::keyClick(&view, Qt::Key_Backspace);
            break;
        case 1:
            QTest::keyClick(&view, Qt::Key_Delete);
            break;
        default: {
            // As an input method commits it, pairs too.
            QInputMethodEvent commit;
            commit.setCommitString(typed[next(std::size(typed))]);
            QCoreApplication::sendEvent(&view, &commit);
        }
        }
        if (step % 7 == 0) settle();
        SCOPED_TRACE(step);
        ASSERT_EQ(view.text().toStdString(), sheetText());
    }
    settle();
    EXPECT_EQ(first.view().text().toStdString(), sheetText());
    EXPECT_EQ(second.view().text().toStdString(), sheetText());
}

TEST_F(SheetEditorElsewhere, TheFirstLineInSightStaysWhenLinesComeAboveIt) {
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += std::to_string(i) + " × 2\n";
    openSheets({text});
    Window& first = openWindow();
    Window& second = openWindow();
    setCaret(second.view(), static_cast<int>(second.view().text().indexOf(QStringLiteral("\n80 "))) + 1);
    second.view().verticalScrollBar()->setValue(static_cast<int>(second.view().lineRect(60).top()));
    settle();
    const std::int64_t firstInSight = firstLineInSight(second.view());
    ASSERT_GE(firstInSight, 59);
    const std::int64_t caretBefore = caret(second.view());
    const qsizetype lengthBefore = second.view().text().size();

    setCaret(first.view(), 0);
    QTest::keyClicks(&first.view(), "x = 1");
    QTest::keyClick(&first.view(), Qt::Key_Return);
    QTest::keyClicks(&first.view(), "y = 2");
    QTest::keyClick(&first.view(), Qt::Key_Return);
    settle();
    EXPECT_EQ(firstLineInSight(second.view()), firstInSight + 2) << "the same text at the top";
    EXPECT_EQ(second.view().text().left(12), QStringLiteral("x = 1\ny = 2\n"));
    EXPECT_EQ(caret(second.view()), caretBefore + (second.view().text().size() - lengthBefore));
}

// A merge takes the sheet's undo steps with it: neither the next key nor an undo takes back the lines
// another computer typed, also when the key comes before the window has shown the merge.
TEST_F(SheetEditorElsewhere, AnUndoNeverTakesBackWhatCameFromElsewhere) {
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled);
        windows.clear();
        openSheets({"1"});
        Window& window = openWindow();
        CalcTextView& view = window.view();
        setCaret(view, 1);
        QTest::keyClicks(&view, " + 2");
        ASSERT_TRUE(window.session->canUndo());
        clock.advance(5);

        VellDocument merged = store->document();
        merged.sheets[0].text = "1 + 2\nfrom = 3";
        merged.sheets[0].updatedAt = clock().addingSeconds(1);
        store->adoptDocument(merged);
        if (settled) settle();
        EXPECT_FALSE(window.session->canUndo());

        clock.advance(5);
        QTest::keyClicks(&view, "0");
        EXPECT_EQ(sheetText(), "1 + 20\nfrom = 3");
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(sheetText(), "1 + 2\nfrom = 3");
        EXPECT_EQ(view.text(), "1 + 2\nfrom = 3");
        EXPECT_FALSE(window.session->canUndo());
    }
}

} // namespace
} // namespace vell::testsupport
