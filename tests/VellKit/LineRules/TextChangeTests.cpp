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
        {"at the start of a line lines are put above", TextChange::span(6, 0, 6), 6, true, 12},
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

} // namespace
} // namespace vell
