// The UTF-8 offset of a place in the editor's text, counted from the place asked for last: forward and
// back, across characters of one to four bytes, and never through half of a surrogate pair.

#include "SheetEditor/Utf8Mark.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vell {
namespace {

TEST(Utf8Mark, CountsFromThePlaceAskedForLastInEitherDirection) {
    struct Step {
        qsizetype offset;
        std::optional<std::size_t> bytes;
    };
    struct Case {
        QString text;
        std::vector<Step> steps;
    };
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, four bytes
    const std::vector<Case> cases{
        {QString::fromUtf8("a\xE2\x82\xAC"
                           "b"),
         {{3, 5}, {1, 1}, {2, 4}, {0, 0}, {9, 5}}},
        {face + "x", {{2, 4}, {1, std::nullopt}, {3, 5}, {0, 0}}},
        {QStringLiteral("a") + QChar(0xD800) + "b", {{1, 1}, {3, std::nullopt}, {2, std::nullopt}, {0, 0}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text.toStdString());
        Utf8Mark mark;
        for (const Step& step : each.steps) {
            SCOPED_TRACE(step.offset);
            const auto before = mark;
            EXPECT_EQ(mark.moveTo(each.text, step.offset), step.bytes);
            // Where no offset can be told, the mark stays where it was.
            if (!step.bytes) {
                EXPECT_EQ(mark.unit, before.unit);
            }
        }
    }
}

TEST(Utf8Mark, AChangeAheadOfTheMarkTakesItBackToWhereTheChangeBegins) {
    const QString text = QString::fromUtf8("a\xE2\x82\xAC"
                                           "bc");
    Utf8Mark mark;
    ASSERT_EQ(mark.moveTo(text, 4), 6u);
    mark.keepBefore(text, 2);
    EXPECT_EQ(mark.unit, 2);
    EXPECT_EQ(mark.byte, 4u);
    // A change after the mark leaves it.
    mark.keepBefore(text, 3);
    EXPECT_EQ(mark.unit, 2);
    // Where the way back passes half of a pair, back to the start.
    const QString broken = QStringLiteral("a") + QChar(0xDC00) + "bc";
    Utf8Mark past{4, 6};
    past.keepBefore(broken, 1);
    EXPECT_EQ(past.unit, 0);
    EXPECT_EQ(past.byte, 0u);
}

} // namespace
} // namespace vell
