#include "SheetEditor/RepaintPlan.h"
#include "SheetEditor/SheetEditorFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>

namespace vell::testsupport {
namespace {

// One result a character: a digit is that value, "n" a note, "c" a curve, "s" a surface, "." a blank.
std::vector<LineResult> resultsOf(std::string_view lines) {
    std::vector<LineResult> results;
    for (const char line : lines) {
        PlotSpec plot;
        plot.kind = line == 's' ? PlotSpec::Kind::surface : PlotSpec::Kind::curve;
        switch (line) {
        case 'n':
            results.push_back({LineOutcome::comment(), {}});
            break;
        case 'c':
        case 's':
            results.push_back({LineOutcome::plot(plot), {}});
            break;
        case '.':
            results.push_back({LineOutcome::blank(), {}});
            break;
        default:
            results.push_back({LineOutcome::value(Value(line - '0')), {}});
        }
    }
    return results;
}

TEST(RepaintPlan, NewResultsRestyleTheLinesWhoseLookChangedAndRepaintTheAnswersInSight) {
    struct Case {
        const char* what;
        std::string_view before;
        std::string_view after;
        // The blocks each change of the text left, first and last.
        std::vector<std::pair<int, int>> edits;
        std::pair<std::int64_t, std::int64_t> sight;
        std::vector<int> restyled;
        std::vector<std::int64_t> answers;
        std::optional<std::int64_t> rowsFrom;
    };
    const std::vector<Case> cases = {
        {"a value turned note", "123", "1n3", {}, {0, 2}, {1}, {1}, {}},
        {"a changed value keeps its look", "123", "153", {}, {0, 2}, {}, {1}, {}},
        {"a curve turned surface takes another room", "c2", "s2", {}, {0, 1}, {0}, {0}, {}},
        {"only the answers in sight are repainted", "1234", "5678", {}, {1, 2}, {}, {1, 2}, {}},
        // Return after the first line: the lines below it are the lines they were, one further down.
        {"one change: lines below compared with what they were",
         "1n2n",
         "1.n2n",
         {{0, 1}},
         {0, 9},
         {0, 1},
         {1, 2, 3},
         4},
        {"two changes: lines compared where they stand",
         "1n2n",
         "1.n2n",
         {{0, 1}, {0, 0}},
         {0, 9},
         {0, 1, 2, 3, 4},
         {1, 2, 3},
         4},
        {"a line removed repaints the rows from the end of the shorter list",
         "12n",
         "1n",
         {{1, 1}},
         {0, 9},
         {1},
         {1},
         2},
    };
    for (const Case& c : cases) {
        RepaintPlan plan;
        const std::vector<LineResult> before = resultsOf(c.before);
        const std::vector<LineResult> after = resultsOf(c.after);
        EXPECT_TRUE(plan.takeRestyle(static_cast<int>(before.size())).everyBlock) << "a new view styles all";
        for (const auto& [first, last] : c.edits)
            plan.textChanged(first, last, false);
        const RepaintPlan::NewResults repaint =
            plan.takeResults(before, after, c.sight.first, c.sight.second);
        const RepaintPlan::Restyle restyle = plan.takeRestyle(static_cast<int>(after.size()));
        EXPECT_FALSE(restyle.everyBlock) << c.what;
        EXPECT_EQ(restyle.blocks, c.restyled) << c.what;
        EXPECT_EQ(repaint.answers, c.answers) << c.what;
        EXPECT_EQ(repaint.rowsFrom, c.rowsFrom) << c.what;
        EXPECT_EQ(plan.takeRestyle(static_cast<int>(after.size())).blocks, std::vector<int>{})
            << c.what << ": taken once";
    }
}

// Results made from the ones before tell which lines changed: the plan compares only those and the
// lines edited, and comes out as it does comparing every line.
TEST(RepaintPlan, ResultsThatTellWhatChangedPlanAsAComparisonOfEveryLine) {
    std::mt19937_64 random(7);
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const std::string kinds = "0123456789ncs.";
    const auto some = [&](std::size_t count) {
        std::string lines;
        for (std::size_t i = 0; i < count; ++i)
            lines += kinds[pick(kinds.size())];
        return lines;
    };
    for (int round = 0; round < 300; ++round) {
        const SheetResults before(resultsOf(some(1 + pick(60))));
        // The lines of one change of the text, within the lines whose results were made again.
        const std::size_t from = pick(before.size() + 1);
        const std::size_t removed = std::min(before.size() - from, pick(5));
        std::vector<SheetResults::Entry> inserted;
        for (const LineResult& result : resultsOf(some(pick(5))))
            inserted.push_back(std::make_shared<const LineResult>(result));
        if (before.size() - removed + inserted.size() == 0)
            inserted.push_back(std::make_shared<const LineResult>(resultsOf("1")[0]));
        const std::size_t size = before.size() - removed + inserted.size();
        std::vector<std::pair<std::size_t, SheetResults::Entry>> changed;
        for (std::size_t line = 0; line < size; ++line)
            if ((line < from || line >= from + inserted.size()) && pick(6) == 0)
                changed.emplace_back(line, std::make_shared<const LineResult>(resultsOf(some(1))[0]));
        std::size_t editFirst = std::min(from, size - 1);
        std::size_t last = editFirst;
        if (!inserted.empty()) {
            editFirst = from + pick(inserted.size());
            last = editFirst + pick(from + inserted.size() - editFirst);
        }
        const SheetResults told = before.edited(from, removed, std::move(inserted), std::move(changed));
        const SheetResults untold(told.toVector());
        ASSERT_NE(told.changesSince(before), nullptr);
        ASSERT_EQ(untold.changesSince(before), nullptr);

        const auto plan = [&](const SheetResults& after) {
            RepaintPlan plan;
            plan.takeRestyle(static_cast<int>(before.size()));
            plan.textChanged(static_cast<int>(editFirst), static_cast<int>(last), false);
            const RepaintPlan::NewResults repaint = plan.takeResults(before, after, 0, 1000);
            return std::make_tuple(plan.takeRestyle(static_cast<int>(after.size())).blocks, repaint.answers,
                                   repaint.rowsFrom);
        };
        ASSERT_EQ(plan(told), plan(untold)) << "round " << round;
    }
}

TEST(RepaintPlan, TheViewsOwnStylingIsLaidOutButNotStyledAgain) {
    RepaintPlan plan;
    plan.takeRestyle(10);
    plan.textChanged(2, 3, true);
    EXPECT_EQ(plan.takeRestyle(10).blocks, std::vector<int>{});
    plan.textChanged(4, 4, false);
    plan.textChanged(2, 5, false);
    EXPECT_EQ(plan.takeRestyle(5).blocks, (std::vector<int>{2, 3, 4})) << "ascending, once each, in the text";
    plan.restyleAll();
    plan.textChanged(1, 1, false);
    EXPECT_EQ(plan.takeRestyle(3).blocks, (std::vector<int>{0, 1, 2}));
}

// What the layout laid out again is repainted as the text of the changed lines where nothing moved,
// as whole rows where lines moved or the last line changed, and whole when the layout names no place.
TEST(RepaintPlan, WhatTheLayoutLaidOutIsRepaintedByWhatMoved) {
    QTextDocument document(QStringLiteral("a\nb\nc\nd"));
    const QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const auto top = [&](int block) {
        return layout.blockBoundingRect(document.findBlockByNumber(block)).top();
    };
    const QRectF rect(0, top(1), 100, 300);
    using Kind = RepaintPlan::LaidOut::Kind;
    struct Case {
        const char* what;
        std::pair<int, int> changed;
        bool moved;
        QRectF rect;
        Kind kind;
        double top;
        double bottom;
    };
    const std::vector<Case> cases = {
        {"a line's text", {1, 1}, false, rect, Kind::text, top(1), top(2)},
        {"two lines' text", {1, 2}, false, rect, Kind::text, top(1), top(3)},
        {"lines moved", {1, 1}, true, rect, Kind::rows, rect.top(), rect.bottom()},
        {"the last line", {3, 3}, false, rect, Kind::rows, rect.top(), rect.bottom()},
        {"no place", {1, 1}, false, QRectF(), Kind::everything, 0, 0},
    };
    for (const Case& c : cases) {
        RepaintPlan plan;
        plan.textChanged(c.changed.first, c.changed.second, true);
        const RepaintPlan::LaidOut repaint = plan.laidOut(c.rect, document, c.moved);
        EXPECT_EQ(repaint.kind, c.kind) << c.what;
        EXPECT_EQ(repaint.top, c.top) << c.what;
        EXPECT_EQ(repaint.bottom, c.bottom) << c.what;
        EXPECT_EQ(plan.laidOut(rect, document, false).kind, Kind::rows)
            << c.what << ": the change is forgotten";
    }
}

// Qt's text control is private to Qt and found by its class name: a Qt that renames it would leave it
// repainting the whole width around every change.
TEST(RepaintPlan, QtsTextControlIsFoundByItsNameAndNoLongerRepaintsWhatTheLayoutLaidOut) {
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("1\n2\n3"));
    edit.resize(300, 200);
    edit.show();
    QCoreApplication::processEvents();
    QAbstractTextDocumentLayout& layout = *edit.document()->documentLayout();
    const QRectF line(0, 0, 10, 10);
    {
        RepaintedArea painted(edit.viewport());
        emit layout.update(line);
        QCoreApplication::processEvents();
        ASSERT_FALSE(painted.region.isEmpty()) << "Qt's control repaints what the layout reports";
    }
    QObject* control = RepaintPlan::takeRepaintsFromTextControl(edit, layout);
    ASSERT_NE(control, nullptr) << "no child of the editor is a " << RepaintPlan::textControlClass;
    EXPECT_TRUE(control->inherits(RepaintPlan::textControlClass));
    RepaintedArea painted(edit.viewport());
    emit layout.update(line);
    QCoreApplication::processEvents();
    EXPECT_TRUE(painted.region.isEmpty());
}

} // namespace
} // namespace vell::testsupport
