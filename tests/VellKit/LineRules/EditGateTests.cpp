#include "Document/SheetSize.h"
#include "LineRules/EditGate.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace vell {
namespace {

using Verdict = EditGate::Verdict;

TEST(EditGate, RefusesEveryChangeThatTouchesALockedLine) {
    const std::u16string text = u"ab\ncd\nef";
    const EditGate::Options locked{{1}, false, true};
    struct Case {
        const char* what;
        TextRange range;
        std::u16string replacement;
        Verdict verdict;
    };
    const Case cases[] = {
        {"typing at the start of the locked line", {3, 0}, u"x", Verdict::refuse},
        {"typing at its end", {5, 0}, u"x", Verdict::refuse},
        {"backspace joining it to the line above", {2, 1}, u"", Verdict::refuse},
        {"backspace of its own line break", {5, 1}, u"", Verdict::refuse},
        {"delete inside it", {4, 1}, u"", Verdict::refuse},
        {"everything replaced", {0, 8}, u"z", Verdict::refuse},
        {"a paste over its end", {5, 0}, u"1\n2", Verdict::refuse},
        {"typing at the start of the next line", {6, 0}, u"x", Verdict::allow},
        {"Return at the end of the line above", {2, 0}, u"\n", Verdict::allow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditGate::vet(text, c.range, c.replacement, locked).verdict, c.verdict) << c.what;

    const EditGate::Options bypass{{1}, true, true};
    EXPECT_EQ(EditGate::vet(text, {0, 8}, u"z", bypass).verdict, Verdict::allow);
}

TEST(EditGate, TurnsATypedStarIntoTheMultiplicationSignInCodeOnly) {
    const EditGate::Options options;
    const auto sign = EditGate::vet(u"3", {1, 0}, u"*", options);
    EXPECT_EQ(sign, (EditGate::Decision{Verdict::replace, {1, 0}, u" × ", 4}));
    EXPECT_EQ(EditGate::vet(u"3 ", {2, 0}, u"*", options).text, u"× ");
    EXPECT_EQ(EditGate::vet(u"// 3 ", {5, 0}, u"*", options).verdict, Verdict::allow);
    EXPECT_EQ(EditGate::vet(u"\"3 ", {3, 0}, u"*", options).verdict, Verdict::allow);
    // Over a selection the sign replaces the selection.
    EXPECT_EQ(EditGate::vet(u"3+4", {1, 1}, u"*", options).range, (TextRange{1, 1}));
}

TEST(EditGate, RegroupsDigitsOnlyWhenTheUserWantsIt) {
    const auto grouped = EditGate::vet(u"123456", {6, 0}, u"7", {{}, false, true});
    EXPECT_EQ(grouped.verdict, Verdict::replace);
    std::u16string result = u"123456";
    result.replace(static_cast<std::size_t>(grouped.range.location),
                   static_cast<std::size_t>(grouped.range.length), grouped.text);
    EXPECT_EQ(result, u"1,234,567");
    EXPECT_EQ(grouped.caret, 9);

    EXPECT_EQ(EditGate::vet(u"123456", {6, 0}, u"7", {{}, false, false}).verdict, Verdict::allow);
}

TEST(EditGate, RefusesWholeAChangeThatWouldTakeTheSheetPastItsSize) {
    const std::size_t line = SheetSize::maxLineBytes;
    const std::size_t sheet = SheetSize::maxSheetBytes;
    const std::u16string fullLine = u"// " + std::u16string(line - 3, u'a');
    const std::u16string digits(line, u'1');
    const std::u16string half = u"// " + std::u16string(line / 2, u'a');
    // Lines of 1,000 bytes up to one byte short of the sheet's limit.
    std::u16string nearlyFull;
    while (nearlyFull.size() + 1000 < sheet)
        nearlyFull += std::u16string(999, u'x') + u"\n";
    nearlyFull += std::u16string(sheet - 1 - nearlyFull.size(), u'y');
    const auto end = [](const std::u16string& text) { return static_cast<std::int64_t>(text.size()); };
    struct Case {
        const char* what;
        std::u16string text;
        TextRange range;
        std::u16string replacement;
        bool groupsDigits;
        Verdict verdict;
    };
    const Case cases[] = {
        {"a letter past the line's limit", fullLine, {end(fullLine), 0}, u"b", true, Verdict::tooLarge},
        {"a letter up to the line's limit",
         fullLine.substr(1),
         {end(fullLine) - 1, 0},
         u"b",
         true,
         Verdict::allow},
        {"a letter on a line of its own", fullLine, {0, 0}, u"b\n", true, Verdict::allow},
        // Three bytes in UTF-8 though one unit in UTF-16.
        {"a kana past the limit by its UTF-8 bytes",
         fullLine.substr(2),
         {end(fullLine) - 2, 0},
         u"あ",
         true,
         Verdict::tooLarge},
        {"a letter replacing one", fullLine, {3, 1}, u"b", true, Verdict::allow},
        {"the line break between two halves taken out",
         half + u"\n" + half,
         {end(half), 1},
         u"",
         true,
         Verdict::tooLarge},
        {"one more digit, regrouped", digits, {end(digits), 0}, u"1", true, Verdict::tooLarge},
        {"one more digit, not regrouped",
         digits.substr(1),
         {end(digits) - 1, 0},
         u"1",
         false,
         Verdict::allow},
        // 60,001 digits fit, but with their 20,000 commas they would not.
        {"a digit whose regrouping passes the limit",
         digits.substr(0, 60000),
         {60000, 0},
         u"1",
         true,
         Verdict::tooLarge},
        {"a star's sign past the limit",
         digits.substr(2),
         {end(digits) - 2, 0},
         u"*",
         false,
         Verdict::tooLarge},
        {"a letter past the sheet's limit", nearlyFull, {end(nearlyFull), 0}, u"zz", true, Verdict::tooLarge},
        {"a letter up to the sheet's limit", nearlyFull, {end(nearlyFull), 0}, u"z", true, Verdict::allow},
        {"a line break up to it", nearlyFull, {0, 0}, u"\n", true, Verdict::allow},
        {"two line breaks past it", nearlyFull, {0, 0}, u"\n\n", true, Verdict::tooLarge},
        {"text taken out of a full sheet", nearlyFull, {0, 5}, u"", true, Verdict::allow},
    };
    for (const Case& c : cases) {
        const EditGate::Options options{{}, false, c.groupsDigits};
        EXPECT_EQ(EditGate::vet(c.text, c.range, c.replacement, options).verdict, c.verdict) << c.what;
        // The same from the size the editor keeps: the text is then not counted.
        EXPECT_EQ(EditGate::vet(c.text, c.range, c.replacement, options, EditGate::utf8Size(c.text)).verdict,
                  c.verdict)
            << c.what << ", from the kept size";
    }
    // The kept size is taken as told: a short text said to fill the sheet takes nothing more.
    EXPECT_EQ(EditGate::vet(u"abc", {3, 0}, u"d", {}, SheetSize::maxSheetBytes).verdict, Verdict::tooLarge);
    EXPECT_EQ(EditGate::vet(u"abc", {2, 1}, u"d", {}, SheetSize::maxSheetBytes).verdict, Verdict::allow);
    // Nor does the editor's own replacement get past it.
    EXPECT_EQ(EditGate::vet(fullLine, {0, 0}, u"b", EditGate::Options{{0}, true, true}).verdict,
              Verdict::tooLarge);
}

// A change's difference in UTF-8 is counted where it is made, and must come out as counting both texts
// whole would: around surrogate pairs that the change splits, joins or leaves broken.
TEST(EditGate, TheSizeAChangeAddsIsTheDifferenceOfTheWholeTexts) {
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    const std::u16string units[] = {
        u"a", u"é", u"あ", u"\n", std::u16string(1, high), std::u16string(1, low), std::u16string{high, low}};
    std::uint32_t seed = 20240611;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const auto randomText = [&](std::uint32_t longest) {
        std::u16string text;
        for (std::uint32_t n = next(longest + 1); n > 0; --n)
            text += units[next(std::size(units))];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::u16string text = randomText(8);
        const auto from = static_cast<std::int64_t>(next(static_cast<std::uint32_t>(text.size()) + 1));
        const auto length =
            static_cast<std::int64_t>(next(static_cast<std::uint32_t>(text.size() - from) + 1));
        const std::u16string insertion = randomText(3);
        std::u16string after = text;
        after.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(length), insertion);
        const auto expected = static_cast<std::ptrdiff_t>(EditGate::utf8Size(after)) -
                              static_cast<std::ptrdiff_t>(EditGate::utf8Size(text));
        ASSERT_EQ(EditGate::utf8SizeChange(text, {from, length}, insertion), expected)
            << "round " << round << ", range " << from << "+" << length;
    }
    EXPECT_EQ(EditGate::utf8Size(std::u16string{high, low}), 4u);
    EXPECT_EQ(EditGate::utf8Size(std::u16string{low, high}), 6u);
    EXPECT_EQ(EditGate::utf8Size(u"aéあ"), 6u);
}

TEST(EditGate, EveryForeignLineBreakArrivesAsNewline) {
    EXPECT_EQ(EditGate::normalizedLineBreaks(u"a\r\nb\rc\u2028d\u2029e\u0085f\n"), u"a\nb\nc\nd\ne\nf\n");
    EXPECT_EQ(EditGate::normalizedLineBreaks(u"\r\r\n"), u"\n\n");

    const auto pasted = EditGate::vet(u"", {0, 0}, u"a\r\nb\rc", {});
    EXPECT_EQ(pasted, (EditGate::Decision{Verdict::replace, {0, 0}, u"a\nb\nc", 5}));
    // A plain "\n" is the sheet's own break and goes through unchanged.
    EXPECT_EQ(EditGate::vet(u"", {0, 0}, u"a\nb", {}).verdict, Verdict::allow);
}

} // namespace
} // namespace vell
