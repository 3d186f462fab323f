#include "Engine/CalcError.h"
#include "Engine/L10n.h"
#include "Engine/UnitRegistry.h"
#include "Sheet/LineContext.h"
#include "Support/FrozenClock.h"
#include "VellKit/Engine/MessageTestSupport.h"

#include <gtest/gtest.h>

namespace vell {
namespace {

using testsupport::EngineSettingsScope;
using testsupport::messageOf;

ProgramFunction function(std::string name, std::vector<std::string> params,
                         std::optional<std::string> home = std::nullopt) {
    return {std::move(name), std::move(params), std::make_shared<const ProgramNodes>(), std::move(home)};
}

TEST(LineContext, NameLookupOrder) {
    LineContext context(testsupport::frozenClock());
    context.assign("x", Value(1.0));
    context.assign("sum", Value(99.0)); // only the runner refuses reserved names
    context.previous = Value(7.0);
    context.block.append(Value(2.0));
    context.block.append(Value(3.0));
    context.all.append(Value(10.0));

    EXPECT_EQ(context.lookupName("x"), Value(1.0));
    EXPECT_EQ(context.lookupName("X"), std::nullopt); // exact, no case folding
    for (std::string_view name : {"prev", "ans", "前"})
        EXPECT_EQ(context.lookupName(name), Value(7.0)) << name;
    for (std::string_view name : {"sum", "subtotal", "小計"})
        EXPECT_EQ(context.lookupName(name), Value(5.0)) << name;
    for (std::string_view name : {"total", "合計"})
        EXPECT_EQ(context.lookupName(name), Value(10.0)) << name;
    EXPECT_EQ(context.lookupName("Prev"), std::nullopt);

    // Inside a call only the innermost scope is seen, before the special names and named values.
    context.locals.push_back({{"y", Value(5.0)}, {"prev", Value(6.0)}});
    context.locals.push_back({{"z", Value(8.0)}});
    EXPECT_EQ(context.lookupName("z"), Value(8.0));
    EXPECT_EQ(context.lookupName("y"), std::nullopt);
    EXPECT_EQ(context.lookupName("x"), Value(1.0));
    context.locals.pop_back();
    EXPECT_EQ(context.lookupName("prev"), Value(6.0));

    // Assignments inside a call stay in its scope.
    context.assign("x", Value(4.0));
    EXPECT_EQ(context.lookupName("x"), Value(4.0));
    context.locals.pop_back();
    EXPECT_EQ(context.lookupName("x"), Value(1.0));
}

TEST(LineContext, CanonicallyEquivalentNamesAreOneName) {
    LineContext context(testsupport::frozenClock());
    context.assign("caf\u00e9", Value(3.0));
    EXPECT_EQ(context.lookupName("cafe\u0301"), Value(3.0));
    context.assign("cafe\u0301", Value(4.0));
    EXPECT_EQ(context.lookupName("caf\u00e9"), Value(4.0));
    EXPECT_EQ(context.assignedNames(), 1u);

    // Kana and ideographs, composed and with a combining voiced mark.
    context.assign("単価が", Value(5.0));
    EXPECT_EQ(context.lookupName("単価か\u3099"), Value(5.0));
    context.assign("ﾃｽﾄ", Value(7.0));
    context.assign("単価か\u3099", Value(6.0));
    EXPECT_EQ(context.lookupName("単価が"), Value(6.0));
    EXPECT_EQ(context.assignedNames(), 3u);
}

TEST(LineContext, RunningSums) {
    const auto metre = UnitRegistry::lookup("m");
    const auto kilogram = UnitRegistry::lookup("kg");
    LineContext context(testsupport::frozenClock());
    EXPECT_EQ(context.lookupName("sum"), std::nullopt);
    EXPECT_EQ(context.sumFailure, SumFailure::none);

    context.block.append(Value(5.0, metre));
    EXPECT_EQ(context.lookupName("sum"), Value(5.0, metre));
    context.block.append(Value(20.0, UnitRegistry::lookup("cm")));
    const auto sum = context.lookupName("sum");
    ASSERT_TRUE(sum);
    EXPECT_DOUBLE_EQ(sum->number, 5.2); // in the unit of the first value
    context.block.append(Value(3.0, kilogram));
    EXPECT_EQ(context.lookupName("sum"), std::nullopt);
    EXPECT_EQ(context.sumFailure, SumFailure::mixedUnits);

    // A new block adds up again.
    context.sumFailure = SumFailure::none;
    context.block.clear();
    context.block.append(Value::percent(10));
    EXPECT_EQ(context.lookupName("subtotal"), Value::percent(10));
    EXPECT_EQ(context.sumFailure, SumFailure::none);

    const std::vector<Value> values = {Value(1.0), Value(2.0), Value(3.0)};
    EXPECT_EQ(context.sumValues(values), Value(6.0));
    EXPECT_EQ(context.sumValues({}), std::nullopt);
    const std::vector<Value> mixed = {Value(1.0, metre), Value(1.0, kilogram)};
    EXPECT_EQ(context.sumValues(mixed), std::nullopt);
    EXPECT_EQ(context.sumFailure, SumFailure::mixedUnits);
}

TEST(LineContext, LineValues) {
    LineContext context(testsupport::frozenClock());
    context.recordLine(2, Value(4.0));
    context.recordLine(2, Value(5.0));
    EXPECT_EQ(context.lineValue(2), Value(5.0));
    for (std::int64_t line : {0, -1, 1, 3, 1000000})
        EXPECT_EQ(context.lineValue(line), std::nullopt) << line;
}

TEST(LineContext, LineValuesAndSumsKeepCopiesOfWhatTheyAreGiven) {
    LineContext context(testsupport::frozenClock());
    context.reserveLines(3);
    std::vector<Value> given{Value(1.0), Value(2.0), Value(4.0)};
    context.recordLine(1, given[0]);
    context.recordLine(2, Value(8.0));
    context.recordLine(5000, Value(32.0)); // past the lines reserved
    for (const Value& value : given)
        context.block.append(value);
    given.clear();
    EXPECT_EQ(context.lineValue(1), Value(1.0));
    EXPECT_EQ(context.lineValue(2), Value(8.0));
    EXPECT_EQ(context.lineValue(5000), Value(32.0));
    EXPECT_EQ(context.lookupName("sum"), Value(7.0));
    // Stored again, a value replaces the one before; a sum cleared adds up again.
    context.recordLine(1, Value(16.0));
    context.recordLine(5000, Value(64.0));
    EXPECT_EQ(context.lineValue(1), Value(16.0));
    EXPECT_EQ(context.lineValue(5000), Value(64.0));
    context.block.append(Value(1.0));
    EXPECT_EQ(context.lookupName("sum"), Value(8.0));
    context.block.clear();
    EXPECT_EQ(context.lookupName("sum"), std::nullopt);
    context.block.append(Value(3.0));
    EXPECT_EQ(context.lookupName("sum"), Value(3.0));
}

// The state the lines above left, noting every question asked.
class Above final : public LineContext::Surroundings {
public:
    std::optional<Value> name(HashedName name) override {
        asked.push_back(std::string(name.name));
        return name.name == "x" ? std::optional<Value>(Value(1.0)) : std::nullopt;
    }
    std::optional<Value> previous() override {
        asked.push_back("previous");
        return Value(7.0);
    }
    RunningSum::Settled blockSum() override {
        asked.push_back("block");
        return {ValueSum(Value(10.0)), SumFailure::none};
    }
    RunningSum::Settled sheetSum() override {
        asked.push_back("sheet");
        return {ValueSum(Value(100.0)), SumFailure::none};
    }
    std::optional<Value> line(std::int64_t number) override {
        asked.push_back("line " + std::to_string(number));
        return number == 3 ? std::optional<Value>(Value(9.0)) : std::nullopt;
    }
    const ProgramFunction* function(HashedName name) override {
        asked.push_back("function " + std::string(name.name));
        return name.name == "g" ? &g : nullptr;
    }
    std::size_t firstLineOf(const SheetUnit*) override { return 0; }

    ProgramFunction g{"g", {"a"}, std::make_shared<const ProgramNodes>(), std::nullopt};
    std::vector<std::string> asked;
};

TEST(LineContext, LinesInSurroundingsReadWhatTheyDidNotWriteThemselves) {
    Above above;
    LineContext context(testsupport::frozenClock());
    context.reset(&above);
    EXPECT_EQ(context.lookupName("x"), Value(1.0));
    EXPECT_EQ(context.lookupName("y"), std::nullopt);
    EXPECT_EQ(context.lookupName("prev"), Value(7.0));
    EXPECT_TRUE(context.hasPrevious());
    EXPECT_EQ(context.lineValue(3), Value(9.0));
    EXPECT_NE(context.sheetFunction("g"), nullptr);
    // The sums go on from those above: the block's until it begins again, the sheet's always.
    context.block.append(Value(1.0));
    context.all.append(Value(2.0));
    EXPECT_EQ(context.lookupName("sum"), Value(11.0));
    EXPECT_EQ(context.lookupName("total"), Value(102.0));
    context.block.clear();
    context.addToSums(Value(5.0));
    EXPECT_EQ(context.lookupName("sum"), Value(5.0));
    EXPECT_EQ(above.asked, (std::vector<std::string>{"x", "y", "previous", "previous", "line 3", "function g",
                                                     "block", "sheet"}));

    // What the lines wrote, they read themselves.
    above.asked.clear();
    context.assign("x", Value(2.0));
    context.previous = Value(3.0);
    context.recordLine(3, Value(4.0));
    EXPECT_EQ(context.lookupName("x"), Value(2.0));
    EXPECT_EQ(context.lookupName("prev"), Value(3.0));
    EXPECT_EQ(context.lineValue(3), Value(4.0));
    EXPECT_TRUE(above.asked.empty());

    const LineContext::Written written = context.takeWritten();
    ASSERT_EQ(written.names.size(), 1u);
    EXPECT_EQ(written.names.at("x"), Value(2.0));
    EXPECT_EQ(written.previous, Value(3.0));
    EXPECT_TRUE(written.clearedBlock);
    EXPECT_EQ(written.sheet, (std::vector<Value>{Value(2.0), Value(5.0)}));
    EXPECT_EQ(written.blockCount, 1u);
    EXPECT_EQ(written.lines, (std::vector<std::pair<std::int64_t, Value>>{{3, Value(4.0)}}));

    // Started over without surroundings, the lines stand alone.
    context.reset(nullptr);
    EXPECT_EQ(context.lookupName("x"), std::nullopt);
    EXPECT_EQ(context.lookupName("prev"), std::nullopt);
    EXPECT_EQ(context.lookupName("total"), std::nullopt);
    EXPECT_EQ(context.lineValue(3), std::nullopt);
    EXPECT_EQ(context.assignedNames(), 0u);
}

TEST(LineContext, CallsCheckTheArgumentCount) {
    const EngineSettingsScope english(AppLanguage::english);
    LineContext context(testsupport::frozenClock());
    int runs = 0;
    context.runFunction = [&](const ProgramFunction&) {
        ++runs;
        return Value(1.0);
    };
    const ProgramFunction tools = function("f", {"a", "b"}, "Tools");
    context.findFunction = [&](std::string_view name) { return name == "f" ? &tools : nullptr; };
    context.functions.emplace("g", function("g", {"a", "b"}));

    const std::vector<Value> one = {Value(1.0)};
    const std::vector<Value> three = {Value(1.0), Value(2.0), Value(3.0)};
    EXPECT_EQ(messageOf([&] { context.callUserFunction("f", one); }),
              "f (from sheet “Tools”) needs 2 argument(s)");
    EXPECT_EQ(messageOf([&] { context.callUserFunction("g", three); }), "g needs 2 argument(s)");
    {
        const EngineSettingsScope japanese(AppLanguage::japanese);
        EXPECT_EQ(messageOf([&] { context.callUserFunction("f", one); }),
                  "（Tools シートの）f は引数が 2 つ必要です");
        EXPECT_EQ(messageOf([&] { context.callUserFunction("g", three); }), "g は引数が 2 つ必要です");
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(context.budget.depth(), 0);
    EXPECT_TRUE(context.locals.empty());

    // No function of that name: none, so the built-ins are tried.
    EXPECT_EQ(context.callUserFunction("h", one), std::nullopt);
    // Without a runner nothing runs.
    context.runFunction = nullptr;
    EXPECT_EQ(context.callUserFunction("g", {Value(1.0), Value(2.0)}), std::nullopt);
}

TEST(LineContext, CallsBindParametersAndAlwaysUnwind) {
    const EngineSettingsScope english(AppLanguage::english);
    LineContext context(testsupport::frozenClock());
    context.functions.emplace("f", function("f", {"a", "b", "a"}));
    context.runFunction = [&](const ProgramFunction&) {
        EXPECT_EQ(context.budget.depth(), 1);
        EXPECT_EQ(context.lookupName("a"), Value(3.0)); // a repeated parameter: the later argument wins
        EXPECT_EQ(context.lookupName("b"), Value(2.0));
        return *context.lookupName("a");
    };
    EXPECT_EQ(context.callUserFunction("f", {Value(1.0), Value(2.0), Value(3.0)}), Value(3.0));
    EXPECT_EQ(context.budget.depth(), 0);
    EXPECT_TRUE(context.locals.empty());

    context.runFunction = [](const ProgramFunction&) -> Value { throw CalcError("inner"); };
    EXPECT_EQ(messageOf([&] {
                  context.callUserFunction("f", {Value(1.0), Value(2.0), Value(3.0)});
              }),
              "inner");
    EXPECT_EQ(context.budget.depth(), 0);
    EXPECT_TRUE(context.locals.empty());

    // The 41st nested call fails before its scope is pushed.
    for (int i = 0; i < 40; ++i)
        context.budget.enter();
    context.runFunction = [](const ProgramFunction&) { return Value(0.0); };
    EXPECT_EQ(messageOf([&] {
                  context.callUserFunction("f", {Value(1.0), Value(2.0), Value(3.0)});
              }),
              "Function calls are nested too deeply");
    EXPECT_EQ(context.budget.depth(), 40);
    EXPECT_TRUE(context.locals.empty());
}

} // namespace
} // namespace vell
