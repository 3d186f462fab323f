#include "Document/LineDiff.h"
#include "Document/SheetLines.h"
#include "DocumentTestSupport.h"

#include <random>

namespace vell {
namespace {

using namespace testsupport;

// One computer's copy of a sheet: it types, and merges what another computer holds.
struct TypedCopy {
    Sheet sheet;
    std::string writer;
    Date clock = at("10:00:00");

    TypedCopy(Sheet start, std::string name) : sheet(std::move(start)), writer(std::move(name)) {
        if (!sheet.lines) sheet.lines = SheetLines::derive(sheet);
    }

    void type(std::string text, std::vector<std::int64_t> locks = {}) {
        sheet.text = std::move(text);
        sheet.lockedLines = std::move(locks);
        clock = clock.addingSeconds(1);
        sheet.updatedAt = clock;
        sheet.lines = SheetLines::commit(sheet.lines, sheet, writer, clock);
    }
    void rename(std::string name) {
        sheet.name = std::move(name);
        clock = clock.addingSeconds(1);
        sheet.updatedAt = clock;
        sheet.lines = SheetLines::commit(sheet.lines, sheet, writer, clock);
    }
    void take(const Sheet& other) { sheet = mergedWith(sheet, other); }

    static Sheet mergedWith(const Sheet& a, const Sheet& b) {
        const SheetLines::Merged merged = SheetLines::merge(a, b);
        Sheet out = a;
        out.text = merged.text;
        out.lockedLines = merged.lockedLines;
        out.lines = merged.lines;
        if (merged.nameFromB) out.name = b.name;
        if (merged.dateFromB) out.updatedAt = b.updatedAt;
        return out;
    }
};

Sheet budgetSheet(std::string text) {
    return sheet(1, "Budget", std::move(text), at("09:00:00"));
}

TEST(SheetLines, TwoComputersDeriveTheSameIdentitiesForTheSameSheetOfTheEarlierForm) {
    const Sheet a = budgetSheet("rent = 900\nfood = 300");
    const auto one = SheetLines::derive(a);
    const auto two = SheetLines::derive(a);
    EXPECT_EQ(*one, *two);
    EXPECT_TRUE(one->describes(a));
    Sheet other = a;
    other.text += "\n";
    EXPECT_FALSE(SheetLines::sameLineage(*one, *SheetLines::derive(other)));
    other = a;
    other.name = "Rent";
    EXPECT_FALSE(SheetLines::sameLineage(*one, *SheetLines::derive(other)));
}

TEST(SheetLines, EditsOnTwoComputersMergeLineByLine) {
    struct Case {
        const char* name;
        const char* base;
        const char* a;
        const char* b;
        const char* merged;
    };
    const Case cases[] = {
        {"different lines changed", "a\nb\nc", "a1\nb\nc", "a\nb\nc2", "a1\nb\nc2"},
        {"one line changed on both sides stays as two lines", "a\nb\nc", "a\nbX\nc", "a\nbY\nc",
         "a\nbX\nbY\nc"},
        {"lines added at one place on both sides stay together", "a\nz", "a\nA1\nA2\nA3\nz", "a\nB1\nB2\nz",
         "a\nA1\nA2\nA3\nB1\nB2\nz"},
        {"a line deleted on one side and left alone on the other goes", "a\nb\nc", "a\nc", "a\nb\nc", "a\nc"},
        {"a line deleted on one side and changed on the other stays with the change", "a\nb\nc", "a\nc",
         "a\nb2\nc", "a\nb2\nc"},
        {"a line deleted on both sides goes", "a\nb\nc", "a\nc", "a\nc", "a\nc"},
        {"the same change on both sides stays as two lines", "a", "a1", "a1", "a1\na1"},
        {"a Return at the end of a line and another line changed", "a\nb", "a\nnew\nb", "a\nb2",
         "a\nnew\nb2"},
        {"lines added at the top on both sides", "z", "A\nz", "B\nz", "A\nB\nz"},
        {"everything deleted on both sides", "a\nb", "a", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypedCopy a(budgetSheet(c.base), "writerAaaaa"), b(budgetSheet(c.base), "writerBbbbb");
        a.type(c.a);
        b.type(c.b);
        const Sheet ab = TypedCopy::mergedWith(a.sheet, b.sheet);
        const Sheet ba = TypedCopy::mergedWith(b.sheet, a.sheet);
        EXPECT_EQ(ab.text, c.merged);
        EXPECT_EQ(ba.text, c.merged) << "the other side computes the same text";
        EXPECT_EQ(ab, ba);
        EXPECT_EQ(TypedCopy::mergedWith(ab, a.sheet), ab) << "a version merged twice changes nothing";
        EXPECT_TRUE(ab.lines->describes(ab) || ab.text.empty());
    }
}

TEST(SheetLines, EachTypistGoesOnInTheirOwnLineAfterAConflict) {
    // B types 200, pauses, then types 0002 while A types into the same line: B's number stays whole.
    TypedCopy a(budgetSheet("price = 1\n"), "writerAaaaa"), b(budgetSheet("price = 1\n"), "writerBbbbb");
    a.type("price = 1\n10");
    b.type("price = 1\n200");
    a.take(b.sheet);
    b.take(a.sheet);
    EXPECT_EQ(a.sheet.text, "price = 1\n10\n200");
    EXPECT_EQ(b.sheet.text, a.sheet.text);
    a.type("price = 1\n1010001\n200");
    b.type("price = 1\n10\n2000002");
    a.take(b.sheet);
    b.take(a.sheet);
    EXPECT_EQ(a.sheet.text, "price = 1\n1010001\n2000002");
    EXPECT_EQ(b.sheet.text, a.sheet.text);
    // B had not seen A's latest when it typed on: still two whole numbers.
    a.type("price = 1\n10100010\n2000002");
    b.type("price = 1\n1010001\n20000023");
    a.take(b.sheet);
    EXPECT_EQ(a.sheet.text, "price = 1\n10100010\n20000023");
}

// A version that has to make way moves to a line of its own, which every computer makes alike; the line
// it leaves may itself be such a line. Merged with a copy that still holds it where it was, it is kept
// once, in its own line.
TEST(SheetLines, AVersionMovedOutOfALineThatWasMovedItselfIsKept) {
    const Sheet base = budgetSheet("p\nq");
    TypedCopy p(base, "writerPpppp"), q(base, "writerQqqqq"), r(base, "writerRrrrr");
    p.type("p\nqP");
    q.type("p\nqQ");
    q.take(p.sheet);
    ASSERT_EQ(q.sheet.text, "p\nqP\nqQ");
    // Q types into P's version: its own, shown below it, makes way.
    q.type("p\nqPQ\nqQ");
    p.take(q.sheet);
    r.take(q.sheet);
    ASSERT_EQ(p.sheet.text, "p\nqPQ\nqQ");
    // P and R type into the line that made way, at once.
    p.type("p\nqPQ\nqQP");
    r.type("p\nqPQ\nqQR");
    p.take(r.sheet);
    r.take(p.sheet);
    ASSERT_EQ(p.sheet.text, "p\nqPQ\nqQP\nqQR");
    ASSERT_EQ(r.sheet.text, p.sheet.text);
    // R types into P's version: R's own, shown below it, makes way once more; P types elsewhere meanwhile.
    r.type("p\nqPQ\nqQPR\nqQR");
    p.type("p2\nqPQ\nqQP\nqQR");
    const Sheet pr = TypedCopy::mergedWith(p.sheet, r.sheet);
    const Sheet rp = TypedCopy::mergedWith(r.sheet, p.sheet);
    EXPECT_EQ(pr.text, "p2\nqPQ\nqQPR\nqQR");
    EXPECT_EQ(rp.text, pr.text);
}

TEST(SheetLines, LocksAndNamesFollowTheirLinesThroughAMerge) {
    TypedCopy a(budgetSheet("a\nb\nc"), "writerAaaaa"), b(budgetSheet("a\nb\nc"), "writerBbbbb");
    a.type("a\nb\nc", {1}); // lock b
    b.type("new\na\nb\nc"); // a line above it
    a.take(b.sheet);
    EXPECT_EQ(a.sheet.text, "new\na\nb\nc");
    EXPECT_EQ(a.sheet.lockedLines, (std::vector<std::int64_t>{2}));
    b.rename("Rent");
    a.take(b.sheet);
    EXPECT_EQ(a.sheet.name, "Rent");
    a.rename("Costs");
    b.take(a.sheet);
    EXPECT_EQ(b.sheet.name, "Costs") << "a rename made after seeing the other wins";
}

// A lock belongs to a line, and a line written on two computers shows as two: one computer may show the
// lock on the version it locked, another, after a merge, on both. Holding the same identities, the two
// agree on the locks.
TEST(SheetLines, CopiesWithTheSameIdentitiesAgreeOnTheLocks) {
    TypedCopy a(budgetSheet("p\nq"), "writerAaaaa"), b(budgetSheet("p\nq"), "writerBbbbb");
    a.type("p\nqA");
    b.type("p\nqB");
    a.take(b.sheet);
    ASSERT_EQ(a.sheet.text, "p\nqA\nqB");
    a.type(a.sheet.text, {1});
    Sheet shownOnBoth = a.sheet;
    shownOnBoth.lockedLines = {1, 2};
    const Sheet one = TypedCopy::mergedWith(a.sheet, shownOnBoth);
    const Sheet other = TypedCopy::mergedWith(shownOnBoth, a.sheet);
    EXPECT_EQ(one.lockedLines, other.lockedLines);
    EXPECT_EQ(one.lockedLines, (std::vector<std::int64_t>{1, 2}));
}

TEST(SheetLines, TheStoredFormComesBackAndIsSmall) {
    TypedCopy a(budgetSheet("rent = 900\nfood = 300\nfun = 50"), "writerAaaaa");
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + " = " + std::to_string(i * 10) + "\n";
    a.type(text + "total");
    a.type(text + "sum");
    const std::string form = a.sheet.lines->form(a.sheet);
    const auto back = SheetLines::fromForm(form, a.sheet);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *a.sheet.lines);
    EXPECT_TRUE(back->describes(a.sheet));
    EXPECT_LT(form.size(), (a.sheet.toJson().dump(2).size() - form.size()) / 4) << form;
}

TEST(SheetLines, AFormThatDoesNotDescribeTheSheetIsLeftOut) {
    TypedCopy a(budgetSheet("a\nb"), "writerAaaaa");
    a.type("a\nb\nc");
    const std::string form = a.sheet.lines->form(a.sheet);
    Sheet changed = a.sheet;
    changed.text = "a\nb\nX";
    std::string problem;
    EXPECT_FALSE(SheetLines::fromForm(form, changed, &problem));
    EXPECT_EQ(problem, "made for another text");
    changed = a.sheet;
    changed.lockedLines = {0};
    EXPECT_FALSE(SheetLines::fromForm(form, changed));
    // Hostile forms: none is taken, none throws.
    const std::string good = form;
    const std::string bad[] = {
        "",
        "2" + good.substr(1),
        good.substr(0, good.size() / 2),
        "1;;;;;",
        "1;;w:1:0;0.1*99999999999;n0.0 d0.0;",
        "1;;w:1:0;0.1 0.1;n0.0 d0.0;",
        "1;;b:1:0,a:1:0;0.1;n0.0 d0.0;",
        "1;;w:1:0;5.1;n0.0 d0.0;",
        "1;;w:1:0;0.2;n0.0 d0.0;",
        "1;;w:1:0;0.1>0.7;n0.0 d0.0;",
    };
    for (const std::string& form : bad)
        EXPECT_FALSE(SheetLines::fromForm(form, a.sheet)) << form;
}

// A commit told which lines a key changed (typed into one, split by a Return, joined by a BackSpace) gives
// what a commit of the whole sheet gives, through merges that leave lines with versions written apart,
// deleted lines held for those below them, locks, and writers joining. Where two lines hold the same
// text, the whole sheet's commit may take one for the other; there the commit told must still describe
// the sheet and keep every invariant.
TEST(SheetLines, ACommitToldWhichLinesAKeyChangedIsTheWholeSheetsCommit) {
    std::size_t compared = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto draw = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        std::string base;
        for (std::size_t i = 0, n = 1 + draw(8); i < n; ++i)
            base += (i ? "\n" : "") + std::string("line") + std::to_string(i);
        std::vector<TypedCopy> copies;
        for (const char* writer : {"writerAaaaa", "writerBbbbb", "writerCcccc"})
            copies.emplace_back(budgetSheet(base), writer);
        for (int step = 0; step < 80; ++step) {
            TypedCopy& copy = copies[draw(copies.size())];
            const std::size_t what = draw(10);
            if (what == 0) {
                copy.take(copies[draw(copies.size())].sheet);
                continue;
            }
            std::vector<std::string> lines;
            for (const std::string_view line : linesOf(copy.sheet.text))
                lines.emplace_back(line);
            if (copy.sheet.text.empty() || what == 1) {
                // Lines put in or taken out, or a lock: only a commit of the whole sheet tells those.
                const std::size_t at = draw(lines.size() + 1);
                if (draw(2) && !lines.empty())
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, lines.size() - 1)));
                else
                    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                 "new" + std::to_string(step));
                std::string text;
                for (std::size_t i = 0; i < lines.size(); ++i)
                    text += (i ? "\n" : "") + lines[i];
                std::vector<std::int64_t> locks;
                if (what == 1 && draw(3) == 0 && !lines.empty())
                    locks.push_back(static_cast<std::int64_t>(draw(lines.size())));
                copy.type(text, locks);
                continue;
            }
            // A key in one line, or a Return, or a BackSpace at a line's start, as the editor sends them.
            if (!copy.sheet.lockedLines.empty()) copy.type(copy.sheet.text);
            const auto allApart = [](const std::vector<std::string>& lines) {
                std::vector<std::string> sorted = lines;
                std::sort(sorted.begin(), sorted.end());
                return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
            };
            const bool apartBefore = allApart(lines);
            SheetLines::LinesTyped typed{draw(lines.size()), 0, 1, 1};
            std::string& line = lines[typed.line];
            const std::size_t key = draw(10);
            if (key == 0) {
                const std::size_t at = draw(line.size() + 1);
                const std::string rest = line.substr(at);
                line.erase(at);
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(typed.line) + 1, rest);
                typed.after = 2;
            } else if (key == 1 && typed.line + 1 < lines.size()) {
                line += lines[typed.line + 1];
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(typed.line) + 1);
                typed.before = 2;
            } else if (key < 4 && !line.empty()) {
                line.erase(draw(line.size()), 1);
            } else {
                line.insert(draw(line.size() + 1), 1, static_cast<char>('0' + draw(3)));
            }
            std::string text;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i == typed.line) typed.start = text.size() + (i ? 1 : 0);
                text += (i ? "\n" : "") + lines[i];
            }
            if (text.empty()) continue;
            const auto before = copy.sheet.lines;
            copy.sheet.text = text;
            copy.clock = copy.clock.addingSeconds(1);
            const auto whole = SheetLines::commit(before, copy.sheet, copy.writer, copy.clock);
            const auto told = SheetLines::commit(before, copy.sheet, copy.writer, copy.clock, typed);
            ASSERT_TRUE(told->describes(copy.sheet));
            ASSERT_TRUE(SheetLines::fromForm(told->form(copy.sheet), copy.sheet)) << "keeps every invariant";
            if (apartBefore && allApart(lines)) {
                EXPECT_EQ(*told, *whole) << copy.sheet.text;
                ++compared;
            }
            copy.sheet.lines = told;
        }
    }
    EXPECT_GT(compared, 1000u);
}

TEST(SheetLines, MatchLinesKeepsOrderAndFindsWhatStayed) {
    const auto hashes = [](std::string_view text) {
        std::vector<std::uint64_t> out;
        for (const std::string_view line : linesOf(text))
            out.push_back(stableHash(line));
        return out;
    };
    const auto match = matchLines(hashes("a\nb\nc\nd\ne"), hashes("a\nX\nc\ne\nY"));
    EXPECT_EQ(match, (std::vector<std::size_t>{0, noLine, 2, 4, noLine}));
    // A large change costs its size, and matches what it can.
    std::string big, other;
    for (int i = 0; i < 20000; ++i) {
        big += std::to_string(i) + "\n";
        other += std::to_string(i % 2 ? i : -i) + "\n";
    }
    const auto many = matchLines(hashes(big), hashes(other));
    std::size_t matched = 0, last = 0;
    for (const std::size_t m : many)
        if (m != noLine) {
            EXPECT_GE(m, last);
            last = m;
            ++matched;
        }
    EXPECT_GE(matched, 10000u);
}

} // namespace
} // namespace vell
