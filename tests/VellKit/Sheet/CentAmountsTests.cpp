// Ten thousand amounts with cents, each near a billion: added in turn as doubles their total drifts
// to ...372.782 against the exact 5,484,031,094,372.77. The running sums and the status bar's total
// must show the exact total.

#include "Engine/L10n.h"
#include "Engine/ValueFormatter.h"
#include "Sheet/DocumentEvaluator.h"
#include "Sheet/ProgramRunner.h"
#include "Sheet/SheetLineRules.h"
#include "Sheet/SheetTotal.h"
#include "SheetTestSupport.h"
#include "Support/EngineSettingsScope.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vell {
namespace {

using testsupport::EngineSettingsScope;

constexpr std::int64_t centAmounts[] = {
#include "fixtures/cent-amounts.inc"
};

constexpr std::string_view exactTotal = "5,484,031,094,372.77";

// The amounts one a line, as "621874998.31", then `after`.
std::string amountsSheet(std::string_view after) {
    std::string text;
    for (const std::int64_t cents : centAmounts) {
        const std::string fraction = std::to_string(cents % 100);
        text += std::to_string(cents / 100) + "." + (fraction.size() == 1 ? "0" : "") + fraction + "\n";
    }
    text += after;
    return text;
}

std::vector<LineResult> run(const std::string& text) {
    // The clock held still: a sanitizer build on a busy machine would meet the time limit.
    ProgramRunner runner(SheetLineRules::splitLines(text), {}, testsupport::frozenClock());
    return runner.run();
}

std::string shown(const LineResult& result) {
    const Value* value = result.outcome.as<Value>();
    return value ? ValueFormatter::format(*value, true) : "not a value";
}

TEST(CentAmounts, TheFixtureHoldsTenThousandAmounts) {
    ASSERT_EQ(std::size(centAmounts), 10000u);
    std::int64_t cents = 0;
    for (const std::int64_t amount : centAmounts)
        cents += amount;
    EXPECT_EQ(cents, 548403109437277);
}

TEST(CentAmounts, RunningSumsAddUpToTheCent) {
    const EngineSettingsScope english(AppLanguage::english);
    for (const char* last : {"sum", "total", "合計", "sum + 0"}) {
        const auto results = run(amountsSheet(last));
        ASSERT_EQ(results.size(), 10001u);
        EXPECT_EQ(shown(results.front()), "621,874,998.31");
        EXPECT_EQ(shown(results.back()), exactTotal) << last;
    }
}

TEST(CentAmounts, TheStatusBarTotalAddsUpToTheCent) {
    const auto results = run(amountsSheet(""));
    const auto total = SheetTotal::of(results);
    ASSERT_TRUE(total);
    EXPECT_EQ(ValueFormatter::format(*total, true), exactTotal);
}

} // namespace
} // namespace vell
