#include "LineRules/TextChange.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vell {
namespace {

std::string applied(std::string_view before, std::string_view after, const TextChange& change) {
    // Each span's inserted bytes are read from `after`, where the earlier spans have moved them.
    std::string result;
    std::size_t read = 0;
    std::ptrdiff_t shift = 0;
    for (const TextSpan& span : change.spans) {
        result.append(before.substr(read, span.at - read));
        result.append(after.substr(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.at) + shift),
                                   span.inserted));
        read = span.at + span.removed;
        shift += static_cast<std::ptrdiff_t>(span.inserted) - static_cast<std::ptrdiff_t>(span.removed);
    }
    result.append(before.substr(read));
    return result;
}

TEST(TextChange, TellsTheSpansBetweenTwoTexts) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        std::vector<TextSpan> spans;
    };
    const Case cases[] = {
        {"equal", "a = 1\nb = 2", "a = 1\nb = 2", {}},
        {"typed at the end", "a = 1", "a = 12", {{5, 0, 1}}},
        {"regrouped", "a = 1000", "a = 1,000", {{5, 0, 1}}},
        {"a line added", "a\nb", "a\nx\nb", {{2, 0, 2}}},
        {"a line removed", "a\nx\nb", "a\nb", {{2, 2, 0}}},
        // A rename rewrites lines 1 and 3 and leaves line 2 as it was: each on its own.
        {"lines rewritten in place",
         "w = 1\nz = 2\nw + 3",
         "width = 1\nz = 2\nwidth + 3",
         {{1, 0, 4}, {13, 0, 4}}},
        {"everything cleared", "a\nb", "", {{0, 3, 0}}},
        // A character is never cut: é (c3 a9) and è (c3 a8) share their first byte.
        {"one character for another", "caf\xc3\xa9", "caf\xc3\xa8", {{3, 2, 2}}},
        {"a character after one alike", "\xe5\x9d\xaa", "\xe5\x9d\xaa\xe5\x9d\xaa", {{3, 0, 3}}},
        {"before a character alike", "\xe7\x95\xb3", "\xe5\x9d\xaa\xe7\x95\xb3", {{0, 0, 3}}},
    };
    for (const Case& c : cases) {
        const TextChange change = TextChange::between(c.before, c.after);
        EXPECT_EQ(change.spans, c.spans) << c.what;
        EXPECT_EQ(applied(c.before, c.after, change), c.after) << c.what;
        EXPECT_EQ(static_cast<std::ptrdiff_t>(c.before.size()) + change.growth(),
                  static_cast<std::ptrdiff_t>(c.after.size()))
            << c.what;
    }
}

// A place keeps to the text beside it: before a change it stays, after it it moves by the change, inside a
// replaced span it goes to the span's end, and at an insertion it stays unless it begins a line.
TEST(TextChange, APlaceFollowsTheTextBesideIt) {
    // "a = 1\nb = 2\nc = 3"
    struct Case {
        const char* what;
        TextChange change;
        std::size_t place;
        bool beginsLine;
        std::size_t expected;
    };
    const Case cases[] = {
        {"before an insertion", TextChange::span(5, 0, 4), 3, false, 3},
        {"after an insertion above", TextChange::span(5, 0, 4), 11, false, 15},
        {"at an insertion mid-line", TextChange::span(11, 0, 2), 11, false, 11},
        {"at an insertion that ends a line", TextChange::span(11, 0, 8), 11, false, 11},
        {"at the start of a line lines are put above", TextChange{{{6, 0, 6, true}}}, 6, true, 12},
        {"at the start of a line where another window types", TextChange::span(6, 0, 1), 6, true, 6},
        {"inside a removal", TextChange::span(4, 5, 0), 7, false, 4},
        {"at the end of a removal", TextChange::span(4, 5, 0), 9, false, 4},
        {"at the start of a replacement", TextChange::span(4, 1, 5), 4, true, 4},
        {"inside a replacement", TextChange::span(4, 3, 5), 5, false, 9},
        {"after two spans", TextChange{{{1, 0, 4}, {13, 1, 4}}}, 17, false, 24},
        {"between two spans", TextChange{{{1, 0, 4}, {13, 1, 4}}}, 8, false, 12},
        {"no change", TextChange{}, 8, true, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.change.follow(c.place, c.beginsLine), c.expected) << c.what;
}

// A merge told line by line: a place in a line that both texts hold stays in that line, wherever lines
// are put in or taken out around it.
TEST(TextChange, AMergeToldLineByLineKeepsEachPlaceInItsLine) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        // A place before, given as the text just after it, and where that text stands after.
        std::string at;
        bool beginsLine;
    };
    const Case cases[] = {
        {"lines put in above and below", "a = 1\nb = 2\nc = 3", "x\na = 1\nb = 2\ny\nc = 3\nz", "= 2", false},
        {"the typed line's twin put in right after it", "price = 1\n200", "price = 1\n200\n1010001", "00",
         false},
        {"the other version put in right before it", "price = 1\n200", "price = 1\n1010001\n200", "200",
         true},
        {"a line deleted above", "a\nb\nc = 3", "a\nc = 3", "= 3", false},
        {"the last line grows a line below", "a\nb", "a\nb\nc", "b", true},
        {"everything after it changes", "a\nb\nc", "a\nB\nC\nD", "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextChange change = TextChange::betweenLines(c.before, c.after);
        std::string rebuilt = c.before;
        for (auto span = change.spans.rbegin(); span != change.spans.rend(); ++span) {
            std::ptrdiff_t shift = 0;
            for (const TextSpan& earlier : change.spans) {
                if (&earlier == &*span) break;
                shift += static_cast<std::ptrdiff_t>(earlier.inserted) -
                         static_cast<std::ptrdiff_t>(earlier.removed);
            }
            rebuilt.replace(
                span->at, span->removed,
                c.after.substr(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span->at) + shift),
                               span->inserted));
        }
        EXPECT_EQ(rebuilt, c.after) << "the spans make the text after";
        const std::size_t place = c.before.find(c.at);
        ASSERT_NE(place, std::string::npos);
        EXPECT_EQ(c.after.substr(change.follow(place, c.beginsLine), c.at.size()), c.at);
    }
}

} // namespace
} // namespace vell
