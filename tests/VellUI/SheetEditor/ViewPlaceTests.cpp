// The view keeps its place when the text is laid out anew for another width: the caret's line where
// it stood while the caret was in sight, else the line at the view's top and how far into it the view
// starts, with plots above and below that make the lines around it tall.

#include "SheetEditor/SheetEditorFixture.h"
#include "SheetEditor/SheetTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <ostream>

namespace vell::testsupport {
namespace {

class SheetEditorViewPlace : public SheetEditorTest {
protected:
    // The sheet of the report: two values, a plot line, a line after it and 24 lines below.
    static std::string sheetWith(const std::string& plotLine) {
        std::string text = "a = 2\nb = 3\n" + plotLine + "\nb + 1";
        for (int k = 1; k <= 24; ++k)
            text += "\n" + std::to_string(k) + " × 2";
        return text;
    }

    static double topOf(const CalcTextView& view, std::int64_t line) {
        const QTextBlock block = view.document()->findBlockByNumber(static_cast<int>(line));
        return view.document()->documentLayout()->blockBoundingRect(block).top();
    }

    // The line at the view's top, and how far the view's top lies below the line's top.
    struct Place {
        std::int64_t line;
        double into;
        bool operator==(const Place&) const = default;
        friend void PrintTo(const Place& place, std::ostream* out) {
            *out << "line " << place.line << ", " << place.into << " into it";
        }
    };
    static Place placeOf(const CalcTextView& view) {
        const double scroll = view.verticalScrollBar()->value();
        std::int64_t line = 0;
        while (line + 1 < view.document()->blockCount() && topOf(view, line + 1) <= scroll)
            ++line;
        return {line, scroll - topOf(view, line)};
    }

    // The caret's line's top, in viewport coordinates.
    static double caretLineTop(const CalcTextView& view) {
        return topOf(view, view.textCursor().blockNumber()) - view.verticalScrollBar()->value();
    }
    static bool caretInSight(const CalcTextView& view) {
        const QRect caret = view.cursorRect();
        return caret.top() >= 0 && caret.bottom() < view.viewport()->height();
    }

    // Lets the layout lay out the rest of the sheet while idle.
    static void settleLayout(const CalcTextView& view) {
        const auto* layout = qobject_cast<const SheetTextLayout*>(view.document()->documentLayout());
        for (int wait = 0; wait < 200 && !layout->isLaidOut(); ++wait)
            QTest::qWait(2);
        settle();
    }
};

TEST_F(SheetEditorViewPlace, AWidthChangeKeepsTheCaretsLineOrTheLineAtTheTop) {
    struct Plot {
        const char* name;
        std::string line;
    };
    const Plot plots[] = {
        {"curve", "plot(a × x^2)"},
        {"surface", "plot(a × x × y)"},
        {"bar chart", "chart(a, b)"},
        {"no plot", "a × 7"},
    };
    enum class Change {
        wider,
        narrower,
        widerColumn,
        plotsOff,
    };
    const std::pair<Change, const char*> changes[] = {
        {Change::wider, "wider"},
        {Change::narrower, "narrower"},
        {Change::widerColumn, "a wider answer column"},
        {Change::plotsOff, "plots switched off"},
    };
    for (const Plot& plot : plots) {
        for (const auto& [change, changeName] : changes) {
            for (const bool caretAtEnd : {true, false}) {
                SCOPED_TRACE(std::string(plot.name) + ", " + changeName +
                             (caretAtEnd ? ", caret at the end" : ", caret out of sight"));
                settings.setResultColumnWidth(180);
                openSheets({sheetWith(plot.line)});
                Window& window = openWindow(std::nullopt, {800, 420});
                CalcTextView& view = window.view();
                if (caretAtEnd) {
                    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
                } else {
                    // The view's top a little into line 9, the caret far above.
                    setCaret(view, 0);
                    view.verticalScrollBar()->setValue(static_cast<int>(topOf(view, 8)) + 5);
                }
                settle();
                ASSERT_EQ(caretInSight(view), caretAtEnd);
                const Place before = placeOf(view);
                const double caretTop = caretLineTop(view);
                ASSERT_GT(before.line, 5);

                switch (change) {
                case Change::wider:
                    window.editor->resize(920, 420);
                    break;
                case Change::narrower:
                    window.editor->resize(700, 420);
                    break;
                case Change::widerColumn:
                    settings.setResultColumnWidth(260);
                    break;
                case Change::plotsOff:
                    window.editor->setShowsPlots(false);
                    break;
                }
                settle();
                const auto expectKept = [&](const char* when) {
                    SCOPED_TRACE(when);
                    if (caretAtEnd) {
                        EXPECT_EQ(caretLineTop(view), caretTop);
                        EXPECT_TRUE(caretInSight(view));
                    } else {
                        EXPECT_EQ(placeOf(view), before);
                    }
                };
                expectKept("at once");
                settleLayout(view);
                expectKept("once the layout settled");
                windows.clear();
            }
        }
    }
}

// A larger or smaller text size keeps the same line at the view's top, or the caret's line in sight.
TEST_F(SheetEditorViewPlace, ATextSizeChangeKeepsTheLineAtTheTopOrTheCaretsLine) {
    for (const TextSizeSetting size : {TextSizeSetting::xlarge, TextSizeSetting::small}) {
        for (const bool caretAtEnd : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(size)) + (caretAtEnd ? ", caret at the end" : ""));
            settings.setTextSize(TextSizeSetting::standard);
            openSheets({sheetWith("plot(a × x^2)")});
            Window& window = openWindow(std::nullopt, {800, 420});
            CalcTextView& view = window.view();
            if (caretAtEnd) {
                QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
            } else {
                setCaret(view, 0);
                view.verticalScrollBar()->setValue(static_cast<int>(topOf(view, 8)));
            }
            settle();
            const std::int64_t top = placeOf(view).line;
            settings.setTextSize(size);
            settle();
            settleLayout(view);
            if (caretAtEnd)
                EXPECT_TRUE(caretInSight(view));
            else
                EXPECT_EQ(placeOf(view).line, top);
            windows.clear();
        }
    }
}

// A sheet too long to be laid out at once: plots switched on give far more room than the layout
// estimates for the lines it has not laid out yet, and the view holds its place while they are.
TEST_F(SheetEditorViewPlace, ALongSheetKeepsThePlaceWhileItsHeightsSettle) {
    std::string text = "a = 2";
    for (int k = 1; k < 400; ++k)
        text +=
            k % 8 == 3 ? "\nplot(a × x^2 + " + std::to_string(k) + ")" : "\n" + std::to_string(k) + " × a";
    enum class Change {
        plotsOn,
        plotsOff,
        narrower,
    };
    const std::pair<Change, const char*> changes[] = {
        {Change::plotsOn, "plots switched on"},
        {Change::plotsOff, "plots switched off"},
        {Change::narrower, "narrower"},
    };
    for (const auto& [change, changeName] : changes) {
        for (const bool caretAtEnd : {true, false}) {
            SCOPED_TRACE(std::string(changeName) +
                         (caretAtEnd ? ", caret at the end" : ", caret out of sight"));
            openSheets({text});
            Window& window = openWindow(std::nullopt, {800, 420});
            CalcTextView& view = window.view();
            if (change == Change::plotsOn) {
                window.editor->setShowsPlots(false);
                settle();
            }
            settleLayout(view);
            if (caretAtEnd) {
                QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
            } else {
                setCaret(view, 0);
                view.verticalScrollBar()->setValue(static_cast<int>(topOf(view, 380)) + 5);
            }
            settle();
            ASSERT_EQ(caretInSight(view), caretAtEnd);
            const Place before = placeOf(view);
            const double caretTop = caretLineTop(view);
            ASSERT_GT(before.line, 370);

            switch (change) {
            case Change::plotsOn:
                window.editor->setShowsPlots(true);
                break;
            case Change::plotsOff:
                window.editor->setShowsPlots(false);
                break;
            case Change::narrower:
                window.editor->resize(640, 420);
                break;
            }
            settle();
            const auto expectKept = [&](const char* when) {
                SCOPED_TRACE(when);
                if (caretAtEnd) {
                    EXPECT_EQ(caretLineTop(view), caretTop);
                    EXPECT_TRUE(caretInSight(view));
                } else {
                    EXPECT_EQ(placeOf(view), before);
                }
            };
            expectKept("at once");
            settleLayout(view);
            expectKept("once the layout settled");
            windows.clear();
        }
    }
}

// The editor grows and shrinks with the window and with what stands above and below it (the keypad
// hidden and shown, a notice over the tabs): the caret's line stays in sight when it was, as it does
// through a change of width; with the caret out of sight the line at the top stays.
TEST_F(SheetEditorViewPlace, AHeightChangeKeepsTheCaretsLineInSight) {
    const std::pair<const char*, std::string> plots[] = {
        {"no plot", "a × 7"},
        {"curve", "plot(a × x^2)"},
        {"surface", "plot(a × x × y)"},
    };
    const std::pair<const char*, std::vector<int>> changes[] = {
        {"taller and back", {700, 420}},
        {"much taller and back", {1400, 420}},
        {"shorter", {300}},
        {"shorter by a row", {400}},
    };
    for (const auto& [plotName, plotLine] : plots) {
        for (const auto& [changeName, heights] : changes) {
            for (const bool caretAtEnd : {true, false}) {
                // Taller than the whole sheet, the view shows the caret wherever it is.
                if (!caretAtEnd && heights.front() > 1000) continue;
                SCOPED_TRACE(std::string(plotName) + ", " + changeName +
                             (caretAtEnd ? ", caret at the end" : ", caret out of sight"));
                openSheets({sheetWith(plotLine)});
                Window& window = openWindow(std::nullopt, {800, 420});
                CalcTextView& view = window.view();
                if (caretAtEnd) {
                    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
                } else {
                    setCaret(view, 0);
                    view.verticalScrollBar()->setValue(static_cast<int>(topOf(view, 8)) + 5);
                }
                settle();
                ASSERT_EQ(caretInSight(view), caretAtEnd);
                const Place before = placeOf(view);
                for (const int height : heights) {
                    window.editor->resize(800, height);
                    settle();
                    EXPECT_EQ(caretInSight(view), caretAtEnd) << "at " << height;
                }
                settleLayout(view);
                EXPECT_EQ(caretInSight(view), caretAtEnd);
                if (!caretAtEnd && heights.size() == 1) {
                    EXPECT_EQ(placeOf(view), before);
                }
                windows.clear();
            }
        }
    }
}

} // namespace
} // namespace vell::testsupport
