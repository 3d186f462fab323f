// Which sheets are too large to edit, and what of them is shown.

#include "Document/SheetSize.h"
#include "LargeSheets.h"

#include <gtest/gtest.h>
#include <string>

namespace vell {
namespace {

TEST(SheetSizeTest, ALongLineOrALargeSheetIsTooLargeToEdit) {
    const std::size_t line = SheetSize::maxLineBytes;
    struct Case {
        const char* what;
        std::string text;
        bool tooLarge;
    };
    std::string manyLines;
    while (manyLines.size() <= SheetSize::maxSheetBytes)
        manyLines += "price = 1200 * 3\n";
    const Case cases[] = {
        {"empty", "", false},
        {"a line at the limit", std::string(line, '1'), false},
        {"a line just over it", std::string(line + 1, '1'), true},
        {"the long line last", "1 + 1\n" + std::string(line + 1, '1'), true},
        {"the long line among short ones", "1\n" + std::string(line + 1, '1') + "\n2", true},
        {"many lines at the limit each", std::string(line, '1') + "\n" + std::string(line, '2'), false},
        {"a line at the limit, then one over it", std::string(line, '1') + "\n" + std::string(line + 1, '2'),
         true},
        {"a line at the limit between breaks", "\n" + std::string(line, '1') + "\n", false},
        {"a line over it after many short ones", manyLines.substr(0, 3 * line) + std::string(line + 1, '1'),
         true},
        {"short lines past the sheet limit", manyLines, true},
        {"short lines up to the sheet limit", manyLines.substr(0, SheetSize::maxSheetBytes), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetSize::tooLargeToEdit(c.text), c.tooLarge) << c.what;
}

// The store weighs a change by the lines it touches and the sheet's size: it must refuse exactly what
// the whole text, changed, would be refused for.
TEST(SheetSizeTest, AChangeIsWeighedAsTheWholeTextItLeaves) {
    const std::size_t line = SheetSize::maxLineBytes;
    const std::size_t sheet = SheetSize::maxSheetBytes;
    // Lines of 1,000 bytes up to one byte short of the sheet's limit.
    std::string nearlyFull;
    while (nearlyFull.size() + 1000 < sheet)
        nearlyFull += std::string(999, 'x') + "\n";
    nearlyFull += std::string(sheet - 1 - nearlyFull.size(), 'y');
    const std::string fullLine = "a\n" + std::string(line - 1, '1') + "\nb";
    const std::string halves = std::string(line / 2, '1') + "\n" + std::string(line / 2, '2');
    struct Case {
        const char* what;
        const std::string& text;
        std::size_t at;
        std::size_t removed;
        std::string inserted;
    };
    const Case cases[] = {
        {"a byte up to the sheet's limit", nearlyFull, nearlyFull.size(), 0, "z"},
        {"two bytes past it", nearlyFull, nearlyFull.size(), 0, "zz"},
        {"a line break up to it, at the start", nearlyFull, 0, 0, "\n"},
        {"a kana past it", nearlyFull, 5, 1, "あ"},
        {"bytes taken out", nearlyFull, 0, 5, ""},
        {"a byte up to the line's limit", fullLine, 3, 0, "2"},
        {"two past it", fullLine, 3, 0, "22"},
        {"two past it at the line's end", fullLine, line + 1, 0, "22"},
        {"two with a break between", fullLine, 3, 0, "2\n2"},
        {"a long line inserted whole", fullLine, 0, 0, std::string(line + 1, '3') + "\n"},
        {"a long line inserted between breaks", fullLine, 1, 0, "\n" + std::string(line + 1, '3') + "\n"},
        {"the line replaced by a longer one", fullLine, 2, line - 1, std::string(line + 1, '3')},
        {"the break between halves taken out", halves, line / 2, 1, ""},
        {"the break between halves replaced by two bytes", halves, line / 2, 1, "++"},
        {"the break between halves replaced by a break", halves, line / 2, 1, "\n"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(SheetSize::tooLargeToEdit(c.text)) << c.what;
        std::string after = c.text;
        after.replace(c.at, c.removed, c.inserted);
        EXPECT_EQ(SheetSize::tooLargeAfter(c.text, c.at, c.removed, c.inserted),
                  SheetSize::tooLargeToEdit(after))
            << c.what;
    }
    EXPECT_FALSE(SheetSize::tooLargeAfter(nearlyFull, nearlyFull.size(), 0, "z"));
    EXPECT_TRUE(SheetSize::tooLargeAfter(nearlyFull, nearlyFull.size(), 0, "zz"));
    EXPECT_FALSE(SheetSize::tooLargeAfter(fullLine, 3, 0, "2"));
    EXPECT_TRUE(SheetSize::tooLargeAfter(fullLine, 3, 0, "22"));
}

// The limits were set from the editor's benchmarks; the sheets those benchmarks type into must stay
// on the editable side, or they would measure the read-only view.
TEST(SheetSizeTest, TheBenchmarkSheetsThatAreTypedIntoStayEditable) {
    EXPECT_FALSE(SheetSize::tooLargeToEdit(bench::generateSheet({.lines = 10000})));
    EXPECT_FALSE(SheetSize::tooLargeToEdit(bench::plotSheet(10000)));
    EXPECT_FALSE(SheetSize::tooLargeToEdit(bench::longSumLine(64 * 1024 - 1)));
    EXPECT_TRUE(SheetSize::tooLargeToEdit(bench::longSumLine()));
}

TEST(SheetSizeTest, TheBeginningIsShownWithEveryCutMarked) {
    EXPECT_EQ(SheetSize::shownPart(""), "");
    EXPECT_EQ(SheetSize::shownPart("1\n2\n"), "1\n2\n");

    // One long line of two-byte characters, cut on a character boundary.
    std::string wide;
    while (wide.size() < 3 * SheetSize::shownLineBytes)
        wide += "é";
    const std::string shown = SheetSize::shownPart("1 + 1\n" + wide);
    ASSERT_TRUE(shown.ends_with("…"));
    const std::string cut = shown.substr(6, shown.size() - 6 - std::string("…").size());
    EXPECT_LE(cut.size(), SheetSize::shownLineBytes);
    EXPECT_GE(cut.size(), SheetSize::shownLineBytes - 1);
    EXPECT_EQ(cut.size() % 2, 0u) << "no character cut in half";
    EXPECT_TRUE(wide.starts_with(cut));

    std::string lines;
    for (std::size_t i = 0; i < SheetSize::shownLines + 5; ++i)
        lines += std::to_string(i) + "\n";
    const std::string head = SheetSize::shownPart(lines);
    EXPECT_TRUE(head.ends_with("\n…"));
    EXPECT_EQ(std::count(head.begin(), head.end(), '\n'), static_cast<long>(SheetSize::shownLines));
    EXPECT_TRUE(lines.starts_with(head.substr(0, head.size() - std::string("…").size())));
}

} // namespace
} // namespace vell
