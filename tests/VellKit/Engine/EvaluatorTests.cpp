/*
 * Checks the evaluator by running whole lines and comparing either the resulting Value or its
 * formatted text, error messages included. Each line is tokenized and parsed, directly or through
 * the support helpers evaluateLine and outcome. It is then evaluated against a context.
 * EngineSettingsScope sets the message language for the rest of its scope, and opening a second
 * scope switches later checks to Japanese. TestContext supplies defined names, numbered lines and
 * functions, and records in `calls` each function name it is asked for. An empty `calls` therefore
 * proves that evaluation stopped before reaching the context.
 */
#include "Engine/Evaluator.h"
#include "Engine/UnitRegistry.h"
#include "EvalTestSupport.h"
#include "MessageTestSupport.h"
#include "Support/Units.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace vell {
namespace {

using testsupport::EngineSettingsScope;
using testsupport::evaluateLine;
using testsupport::expectOutcomes;
using testsupport::LineCase;
using testsupport::messageOf;
using testsupport::outcome;
using testsupport::TestContext;
using testsupport::unit;

// A list nested `depth` levels deep around the number 1.
Value nested(std::size_t depth) {
    // Value(1) is the innermost element, and each pass wraps the current value in a one-element
    // list, so depth 2 gives [[1]] and depth 0 gives the bare number.
    Value value(1);
    for (std::size_t i = 0; i < depth; ++i)
        value = Value::list({value});
    return value;
}

// Source-text twin of nested: depth 2 gives "[[1]]", so parsing brackets(d) is expected to yield
// exactly nested(d).
std::string brackets(std::size_t depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// Matching is case-sensitive per spelling: "pi" and "PI" resolve but "Pi" does not, and "True"
// resolves while "true" and "TRUE" do not. The expected doubles are compared with EXPECT_EQ, so
// the constants must equal these values bit for bit.
TEST(Evaluator, ConstantsArePlainNumbersMatchedExactly) {
    EngineSettingsScope english(AppLanguage::english);
    for (const char* name : {"pi", "π", "PI"})
        EXPECT_EQ(evaluateLine(name), Value(3.141592653589793)) << name;
    for (const char* name : {"tau", "τ"})
        EXPECT_EQ(evaluateLine(name), Value(6.283185307179586)) << name;
    EXPECT_EQ(evaluateLine("e"), Value(2.718281828459045));
    EXPECT_EQ(evaluateLine("True"), Value(1));
    EXPECT_EQ(evaluateLine("False"), Value(0));
    EXPECT_EQ(outcome("true"), "error: true is not defined");
    EXPECT_EQ(outcome("Pi"), "error: Pi is not defined");

    // Eight is the number of spellings resolved above: three for pi, two for tau, then e, True and
    // False.
    EXPECT_EQ(Evaluator::constants().size(), 8u);
    EXPECT_EQ(Evaluator::constant("tau"), 2 * std::numbers::pi);
    EXPECT_EQ(Evaluator::constant("TRUE"), std::nullopt);
}

// A context name beats both a constant and a unit. With e = 5 the line "e" gives 5, and with m = 3
// the line "2 m" multiplies to 6 instead of meaning two metres. A bare unit name evaluates to one
// of that unit, and "l" is shown as "L".
TEST(Evaluator, NamesResolveContextThenConstantsThenUnits) {
    EngineSettingsScope english(AppLanguage::english);
    TestContext context;
    context.names.emplace("e", Value(5));
    context.names.emplace("m", Value(3));
    EXPECT_EQ(outcome("e", context), "5");
    EXPECT_EQ(outcome("2 m", context), "6"); // a defined name wins over the unit
    EXPECT_EQ(outcome("pi"), "3.1415926536");
    EXPECT_EQ(outcome("km"), "1 km");
    EXPECT_EQ(outcome("km to m"), "1,000 m");
    EXPECT_EQ(outcome("l"), "1 L");
    // The unit is attached to the plain number 1 and the value is not marked as a percentage.
    const Value kilometre = evaluateLine("km");
    EXPECT_EQ(kilometre, Value(1, unit("km")));
    EXPECT_FALSE(kilometre.isPercent);
}

// True exactly when the first thing evaluation does is resolve a name that resolves to nothing;
// such a line fails before it calls or reads anything else.
TEST(Evaluator, BeginsWithUndefinedName) {
    // The flag is true only when the leftmost thing evaluated is an unresolved name. "1 + nosuch"
    // is false because the number comes first. "price extra" is false because price is defined in
    // every context here. "f()" and "[]" start with no name at all.
    const struct {
        std::string_view line;
        bool begins;
    } cases[] = {
        {"nosuch", true},      {"nosuch + 1", true},   {"1 + nosuch", false}, {"-nosuch", true},
        {"nosuch%", true},     {"[nosuch, 1]", true},  {"[]", false},         {"nosuch[0]", true},
        {"f(nosuch)", true},   {"f()", false},         {"nosuch in m", true}, {"nosuch of 5", true},
        {"(nosuch) kg", true}, {"nosuch and 0", true}, {"not nosuch", true},  {"price extra", false},
        {"pi", false},         {"km", false},          {"\"a\"", false},      {"#2", false},
    };
    // A fresh context per case keeps one line's recorded calls from leaking into the next check.
    for (const auto& c : cases) {
        TestContext context;
        context.names.emplace("price", Value(5.0));
        const Statement statement = Parser(Lexer::tokenize(c.line)).parseStatement();
        EXPECT_EQ(Evaluator(context).beginsWithUndefinedName(*statement.expr), c.begins) << c.line;
        // Every flagged line must also throw CalcError from evaluate without the context having
        // been asked to call anything.
        if (c.begins) {
            EXPECT_THROW(Evaluator(context).evaluate(*statement.expr), CalcError) << c.line;
            EXPECT_TRUE(context.calls.empty()) << c.line;
        }
    }
}

// The message exactly when the first thing evaluation does is read a line number without a value;
// such a line fails with it before it calls or reads anything else.
TEST(Evaluator, MissingFirstLine) {
    const EngineSettingsScope english(AppLanguage::english);
    const struct {
        std::string_view line;
        std::optional<std::string> message;
    } cases[] = {
        {"#5", "#5 not found"},        {"#5 + 1", "#5 not found"},  {"1 + #5", std::nullopt},
        {"-#5", "#5 not found"},       {"#5%", "#5 not found"},     {"[#5, 1]", "#5 not found"},
        {"#5[0]", "#5 not found"},     {"f(#5)", "#5 not found"},   {"#5 in m", "#5 not found"},
        {"#5 of 5", "#5 not found"},   {"(#5) kg", "#5 not found"}, {"#5 and 0", "#5 not found"},
        {"#2", std::nullopt},          {"#2 + #5", std::nullopt},   {"#0", "#0 not found"},
        {"nosuch + #5", std::nullopt}, {"f() + #5", std::nullopt},  {"[] + #5", std::nullopt},
    };
    for (const auto& c : cases) {
        TestContext context;
        context.lines.emplace(2, Value(7.0));
        const Statement statement = Parser(Lexer::tokenize(c.line)).parseStatement();
        EXPECT_EQ(Evaluator(context).missingFirstLine(*statement.expr), c.message) << c.line;
        if (c.message) {
            // Cleared so the check below sees only what evaluate itself asked the context for.
            context.calls.clear();
            EXPECT_EQ(messageOf([&] { Evaluator(context).evaluate(*statement.expr); }), *c.message) << c.line;
            EXPECT_TRUE(context.calls.empty()) << c.line;
        }
    }
}

// Only the single letter n earns the hint in these cases, whether alone or as the left operand.
// "nn", "foo" and "zz" after a number get the plain message.
TEST(Evaluator, UndefinedNamesHintAtUppercaseUnits) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"n", "error: n is not defined (for the unit N, write it uppercase: N)"},
        {"n + 1", "error: n is not defined (for the unit N, write it uppercase: N)"},
        {"nn", "error: nn is not defined"},
        {"foo", "error: foo is not defined"},
        {"2 zz", "error: zz is not defined"},
    };
    expectOutcomes(cases);
    // This second scope switches the remaining checks to Japanese messages.
    EngineSettingsScope japanese(AppLanguage::japanese);
    EXPECT_EQ(outcome("n"), "error: n が定義されていません（単位の N なら N と大文字で書きます）");
    EXPECT_EQ(outcome("foo"), "error: foo が定義されていません");
}

// A lowercase prefix on an uppercase unit, or the reverse, is read as an undefined name when it
// follows a value. As the target of "in" it is reported as an unknown unit instead. Each case
// carries its English and its Japanese message.
TEST(Evaluator, AUnitNameWithItsPrefixInTheOtherCaseIsNotDefined) {
    using testsupport::BilingualFailure;
    const BilingualFailure cases[] = {
        {"5 mN in N", "error: mN is not defined", "error: mN が定義されていません"},
        {"5 mPa in Pa", "error: mPa is not defined", "error: mPa が定義されていません"},
        {"1 Mm in m", "error: Mm is not defined", "error: Mm が定義されていません"},
        {"1 Ms in s", "error: Ms is not defined", "error: Ms が定義されていません"},
        {"5 N in mN", "error: Unknown unit “mN”", "error: mN という単位は知りません"},
        {"2 kN/Mm2", "error: Mm2 is not defined", "error: Mm2 が定義されていません"},
    };
    testsupport::expectFailuresInBothLanguages(cases, [](const std::string& line) { return outcome(line); });

    // Spellings in folded do resolve. "5 MN" keeps M as mega, giving 5,000,000 N, and "2 KM"
    // becomes 2,000 m.
    EngineSettingsScope english(AppLanguage::english);
    const LineCase folded[] = {
        {"5 MN in N", "5,000,000 N"}, {"5 mm in m", "0.005 m"}, {"2 KM in m", "2,000 m"},
        {"3 CM in mm", "30 mm"},      {"2 Min in s", "120 s"},  {"1 MPA in kPa", "1,000 kPa"},
    };
    expectOutcomes(folded);
}

// A stored percentage comes back still a percentage, and #4 (2 m) plus 1 gives 3 m. Both a number
// past the stored lines and #0 report "not found".
TEST(Evaluator, LineReferencesGiveTheStoredValueUnchanged) {
    EngineSettingsScope english(AppLanguage::english);
    TestContext context;
    context.lines.emplace(3, Value::percent(7));
    context.lines.emplace(4, Value(2, unit("m")));
    EXPECT_EQ(evaluateLine("#3", context), Value::percent(7));
    EXPECT_EQ(outcome("#4 + 1", context), "3 m");
    EXPECT_EQ(outcome("#99", context), "error: #99 not found");
    EXPECT_EQ(outcome("#0", context), "error: #0 not found");
    EngineSettingsScope japanese(AppLanguage::japanese);
    EXPECT_EQ(outcome("#99", context), "error: #99 が見つかりません");
}

// Negation keeps a percentage or a unit but refuses lists and text. "not" gives 1 for 0 and for an
// empty list, and 0 for non-empty text. Applying % to a percentage leaves it unchanged, while %
// after a unit, text or a list is an error.
TEST(Evaluator, NegationNotAndPercent) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"-(5%)", "-5%"},
        {"-(3 m)", "-3 m"},
        {"- [1, 2]", "error: Can’t negate a list"},
        {"-\"a\"", "error: Can’t negate text"},
        {"not 0", "1"},
        {"not \"a\"", "0"},
        {"not []", "1"},
        {"5%", "5%"},
        {"(5%)%", "5%"},
        {"(5 m)%", "error: % can’t follow a value with a unit"},
        {"\"a\"%", "error: Can’t attach % to text"},
        {"[1]%", "error: Can’t attach % to a list"},
    };
    expectOutcomes(cases);
    EXPECT_EQ(evaluateLine("-(5%)"), Value::percent(-5));
    EXPECT_EQ(evaluateLine("not 0"), Value(1)); // a plain number, not a percentage or a unit

    EngineSettingsScope japanese(AppLanguage::japanese);
    EXPECT_EQ(outcome("- [1]"), "error: 表に − は付けられません");
    EXPECT_EQ(outcome("\"a\"%"), "error: 文字に % は付けられません");
    EXPECT_EQ(outcome("(5 m)%"), "error: 単位のある値に % は付けられません");
}

// "and" yields the right operand when the left is truthy and the left one otherwise. "or" yields
// the left when truthy. "0 and undefinedname" gives 0, so the right side was never looked up,
// whereas "1 and q" must evaluate q and fails.
TEST(Evaluator, AndOrGiveAnOperandAndSkipTheRightSide) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"2 and 3", "3"},
        {"0 and 3", "0"},
        {"0 and undefinedname", "0"},
        {"\"\" or \"b\"", "b"},
        {"0 or \"x\"", "x"},
        {"[] or 5", "5"},
        {"1 or q", "1"},
        {"1 and q", "error: q is not defined"},
    };
    expectOutcomes(cases);

    // The right side is not even evaluated: the context never hears of f.
    TestContext context;
    // Recorded calls stay empty, so f(2) was neither evaluated nor offered to the context.
    EXPECT_EQ(outcome("1 or f(2)", context), "1");
    EXPECT_TRUE(context.calls.empty());
}

// A percentage on the right of + or - scales the left side: 200 + 10% is 200 × 1.1 = 220. The left
// side is evaluated first, so "(1/0) + q" reports the division before q is ever looked up.
TEST(Evaluator, OperatorsMapOntoTheArithmeticLeftSideFirst) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"200 + 10%", "220"},
        {"200 - 10%", "180"},
        {"1200 × 35", "42,000"},
        {"2 ^ 10", "1,024"},
        {"1 + q", "error: q is not defined"},
        {"q + 1", "error: q is not defined"},
        {"(1/0) + q", "error: Cannot divide by zero"},
        {"[1] + 1", "error: + doesn't work between a list and a number"},
    };
    expectOutcomes(cases);
}

TEST(Evaluator, UnknownOperatorIsReportedAfterBothSides) {
    EngineSettingsScope english(AppLanguage::english);
    EmptyContext context;
    // Builds expression trees by hand with Expr::binary and evaluates them in an EmptyContext,
    // returning the text of the thrown error.
    const auto message = [&](const ExprPtr& expression) {
        return messageOf([&] { Evaluator(context).evaluate(*expression); });
    };
    // Both operands evaluate before the operator is checked. "1 = 2" reports the operator, but "1
    // = q" reports the undefined q first.
    EXPECT_EQ(message(Expr::binary("=", Expr::number(1), Expr::number(2))), "“=” can’t be used here");
    EXPECT_EQ(message(Expr::binary("=", Expr::number(1), Expr::identifier("q"))), "q is not defined");
    EngineSettingsScope japanese(AppLanguage::japanese);
    EXPECT_EQ(message(Expr::binary("=", Expr::number(1), Expr::number(2))), "「=」は使えません");
}

// Writing values side by side has several outcomes. A number followed by a name multiplies, so 3
// apples = 360. Defined names side by side add up: rent 5 m plus food 20 cm is 5.2 m, and x y
// apples is 2 + 5 + 120 = 127. A leading number multiplies each of them instead, so "3 x y" is 3 ×
// 2 × 5 = 30. Units side by side multiply, unless the second measures the same thing as the first,
// as with m cm or kg g.
TEST(Evaluator, NamesAndUnitsAfterAValue) {
    EngineSettingsScope english(AppLanguage::english);
    TestContext context;
    context.names.emplace("apples", Value(120));
    context.names.emplace("rent", Value(5, unit("m")));
    context.names.emplace("food", Value(20, unit("cm")));
    context.names.emplace("x", Value(2));
    context.names.emplace("y", Value(5));
    const LineCase cases[] = {
        {"5 km", "5 km"},
        {"3 apples", "360"},
        {"rent food", "5.2 m"}, // defined names side by side add up
        {"x y apples", "127"},  // ... however many there are
        {"3 x y", "30"},        // a number never starts a chain
        {"2 pi", "6.2831853072"},
        {"2 N m", "2 N·m"},
        {"5 m s", "5 m·s"},
        {"5 m cm", "error: Can’t add cm on top of m"},
        {"3 kg g", "error: Can’t add g on top of kg"},
        {"(5%) m", "error: Can’t attach m to a percentage"},
        {"[1] m", "error: Can’t attach a unit to a list"},
        {"\"a\" m", "error: Can’t attach a unit to text"},
        {"x zz", "error: zz is not defined"},
    };
    expectOutcomes(cases, context);
    // The unit is attached as written; km is not turned into metres.
    EXPECT_EQ(evaluateLine("5 km"), Value(5, unit("km"))); // attached, not converted

    EngineSettingsScope japanese(AppLanguage::japanese);
    EXPECT_EQ(outcome("5 m cm"), "error: m にさらに cm は付けられません");
    EXPECT_EQ(outcome("(5%) m"), "error: パーセントに m は付けられません");
    EXPECT_EQ(outcome("[1] m"), "error: 表に単位は付けられません");
}

// A power after a slash raises only the unit after the slash, and the names s, h and x defined
// here do not replace unit letters. An exponent can still be a name, so "s^x" uses x = 2, and s^-1
// moves s above the line to give m·s. Only whole exponents pass, and ^10 is refused even though ^4
// from s^2^2 is accepted. As a worked case, 2 km/h² is 2000 m over 3600² = 12,960,000 s², giving
// 0.000154321 m/s².
TEST(Evaluator, APowerAfterASlashUnitRaisesTheUnitAfterTheSlash) {
    EngineSettingsScope english(AppLanguage::english);
    TestContext context;
    // Named values that share a letter with a unit do not enter the unit.
    context.names.emplace("s", Value(2));
    context.names.emplace("h", Value(3));
    context.names.emplace("x", Value(2));
    const LineCase cases[] = {
        {"9.8 m/s^2", "9.8 m/s²"},
        {"1 m/s^2 in m/s^2", "1 m/s²"},
        {"100 kg * 9.8 m/s^2 in N", "980 N"},
        {"2 km/h^2", "2 km/h²"},
        {"2 km/h^2 in m/s^2", "0.000154321 m/s²"},
        {"9.8 m/s ^ 2", "9.8 m/s²"},
        {"9.8 m/s^2/kg", "9.8 m/s²·kg"},
        {"9.8 m/s²", "9.8 m/s²"},
        {"2 / 4 m/s^2", "0.5 s²/m"},
        {"m/s^2", "1 m/s²"},
        {"3 m/s^-1", "3 m·s"},
        {"3 m/s^(1 + 1)", "3 m/s²"},
        {"3 m/s^x", "3 m/s²"},
        {"3 m/s^2^2", "3 m/s⁴"},
        {"3 m/s^10", "error: Values with units can only be raised to whole-number powers"},
        {"3 m/s^0.5", "error: Values with units can only be raised to whole-number powers"},
        // Brackets around the unit raise all of it; a power before the slash stays where it is.
        {"9.8 (m/s)^2", "9.8 m²/s²"},
        {"(m/s)^2", "1 m²/s²"},
        {"3 km/h", "3 km/h"},
    };
    expectOutcomes(cases, context);
    // These run without the context, because its s = 2 would otherwise win over the unit in "2 s".
    const LineCase unnamed[] = {
        {"9.8 m/s^2 * 2 s", "19.6 m/s"},
        {"3 m^2/s", "3 m²/s"},
    };
    expectOutcomes(unnamed);
}

// Any result beyond the largest finite double is refused with the same message as an oversized
// power, whether it arises from arithmetic, unit conversion, percentages or built-in functions.
TEST(Evaluator, AnAnswerPastTheFiniteNumbersIsRefusedAsAPowerIs) {
    using testsupport::BilingualFailure;
    const std::string english = "error: Can't calculate this";
    const std::string japanese = "error: 計算できません";
    const BilingualFailure cases[] = {
        {"2^1024", english, japanese},
        {"1e308 * 10", english, japanese},
        {"1e308*10 - 1e308*10", english, japanese},
        {"-(1e308 * 10)", english, japanese},
        {"1e308 + 1e308", english, japanese},
        {"-1e308 - 1e308", english, japanese},
        {"1e308 / 0.1", english, japanese},
        {"1e200 * 1e200", english, japanese},
        {"1e200 m * 1e200 m", english, japanese},
        {"1e308 km in mm", english, japanese},
        {"1 mm + 1e308 km", english, japanese},
        {"1e308 + 1000%", english, japanese},
        {"1e308% + 1e308%", english, japanese},
        {"500% of 1e308", english, japanese},
        {"sum(1e308, 1e308)", english, japanese},
        {"hypot(1.5e308, 1.5e308)", english, japanese},
    };
    testsupport::expectFailuresInBothLanguages(cases, [](const std::string& line) { return outcome(line); });

    EngineSettingsScope englishScope(AppLanguage::english);
    // Underflow is not an error, since 1e-300 × 1e-300 shows as 0. hypot(1e308, 1e308) ≈ 1.414e308
    // still fits, while 1.5e308 inputs give about 2.12e308 and overflow. "1e308 km + 1 mm" keeps
    // km and fits, while "1 mm + 1e308 km" is expressed in mm and overflows.
    const LineCase withinRange[] = {
        {"1e307 * 10", "1e308"},
        {"1e308 - 1e308", "0"},
        {"1e308 km + 1 mm", "1e308 km"},
        {"1e-300 * 1e-300", "0"},
        {"hypot(1e308, 1e308)", "1.414214e308"},
    };
    expectOutcomes(withinRange);
}

// A plain number given a target unit simply gets that unit, and a percentage converts as its
// fraction, so 50% becomes 0.5 m. An undefined left side is reported before the unknown target
// unit.
TEST(Evaluator, Conversions) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"5 km to m", "5,000 m"},
        {"5 to km", "5 km"},
        {"50% to m", "0.5 m"},
        {"36 km/h to m/s", "10 m/s"},
        {"5 to furlong", "error: Unknown unit “furlong”"},
        {"q to furlong", "error: q is not defined"},
        {"5 km to kg", "error: Can't convert km to kg"},
        {"[1] to m", "error: Can't attach a unit to a list"},
    };
    expectOutcomes(cases);
    EngineSettingsScope japanese(AppLanguage::japanese);
    EXPECT_EQ(outcome("5 to furlong"), "error: furlong という単位は知りません");
}

// Converting to the same unit keeps tiny values intact, and offsets cancel exactly: -459.67 °F and
// -273.15 °C both come out as 0 K. For 100 °F in °C, (100 − 32) × 5 ÷ 9 = 37.777…, shown rounded
// to 37.7777777778.
TEST(Evaluator, ConversionsKeepSmallValuesAndCancelToZero) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"1e-13 °C in °C", "1e-13°C"},
        {"1e-13 °F in °F", "1e-13°F"},
        {"2.5 km in km", "2.5 km"},
        {"1e12 畳 in 畳", "1,000,000,000,000畳"},
        {"-459.67 °F in K", "0 K"},
        {"273.15 K in °C", "0°C"},
        {"-273.15 °C in K", "0 K"},
        {"0 °C in °F", "32°F"},
        {"-40 °C in °F", "-40°F"},
        {"100 °F in °C", "37.7777777778°C"},
        {"32 °F in K", "273.15 K"},
        {"273.1500001 K in °C", "0.0000001°C"},
        // The same unit on both sides compares equal however small the value.
        {"0.001 °C == 0.001 °C", "1"},
        {"1e-5 °F == 1e-5 °F", "1"},
        {"1e12 km/h == 1e12 km/h", "1"},
        {"-459.67 °F == 0 K", "1"},
    };
    expectOutcomes(cases);
}

// A currency sign followed by a signed number forms one signed amount, so "$-5" is -5$ and "$+5"
// is 5$. With h = 10 defined, "h - 5" still subtracts to 5.
TEST(Evaluator, ACurrencySignBeforeASignedNumberIsASignedAmount) {
    TestContext context;
    context.names.emplace("h", Value(10));
    const LineCase cases[] = {
        {"$-5", "-5$"},
        {"$ -5", "-5$"},
        {"¥-300", "-300円"},
        {"€ -3.5", "-3.5€"},
        {"-$5", "-5$"},
        {"$+5", "5$"},
        {"5 - $3", "2$"},
        {"$-5 - $2", "-7$"},
        {"$5 + $-3", "2$"},
        {"￥-1,000", "-1,000円"},
        // A named value that is also a unit's name is still subtracted from.
        {"h - 5", "5"},
    };
    expectOutcomes(cases, context);
    // Messages are taken with messageOf, so the expected text has no "error: " prefix.
    const testsupport::BilingualFailure failures[] = {
        {"$-5 in ¥", "Can't convert $ to 円", "$ は 円 に変換できません"},
        {"$-5 + ¥300", "$ and 円 can't be added together", "$ と 円 は足し引きできません"},
        {"$-5%", "Can’t attach $ to a percentage", "パーセントに $ は付けられません"},
    };
    testsupport::expectFailuresInBothLanguages(
        failures, [](const std::string& line) { return messageOf([&] { evaluateLine(line); }); });
}

// "of" scales the right side by a percentage: 10% of 200 is 20, and 50% of 20% stays a percentage,
// 10%. Two plain numbers simply multiply, so 3 of 4 is 12.
TEST(Evaluator, PercentOf) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"10% of 200", "20"},
        {"10% of 5 kg", "0.5 kg"},
        {"10% of 3 m²", "0.3 m²"},
        {"50% of 20%", "10%"},
        {"3 of 4", "12"},
        {"\"a\" of 2", "error: Text and a number can't be joined with of (str(value) makes text)"},
        {"[1] of 2", "error: of doesn't work between a list and a number"},
    };
    expectOutcomes(cases);
    EXPECT_EQ(evaluateLine("50% of 20%"), Value::percent(10));
}

// Nesting up to Value::maxListDepth is accepted and one level more is refused. Wrapping the stored
// "deep" list adds that extra level too. "[big]" is allowed with a weight of 60001, one more than
// its 60000 numbers, while "[big, big]" doubles the contents and is refused.
TEST(Evaluator, ListLiteralsKeepTheNestingAndSizeLimits) {
    EngineSettingsScope english(AppLanguage::english);
    EXPECT_EQ(outcome("[1, \"a\", [2, 3]]"), "[1, \"a\", [2, 3]]");
    EXPECT_EQ(outcome("[1 m, 5%]"), "[1 m, 5%]");
    EXPECT_EQ(evaluateLine(brackets(Value::maxListDepth)), nested(Value::maxListDepth));
    EXPECT_EQ(outcome(brackets(Value::maxListDepth + 1)), "error: The list is too big");

    TestContext context;
    context.names.emplace("deep", nested(Value::maxListDepth));
    context.names.emplace("big", Value::list(std::vector<Value>(60000, Value(1))));
    EXPECT_EQ(outcome("[deep]", context), "error: The list is too big");
    EXPECT_EQ(outcome("[big, big]", context), "error: The list is too big");
    EXPECT_EQ(evaluateLine("[big]", context).kind.listWeight(), 60001u);
}

// The context is offered the name exactly as written. Its own "sqrt" wins and returns 99. "SQRT"
// is unknown to the context but is still recorded, then falls back to the built-in square root,
// giving 4.
TEST(Evaluator, CallsOfferTheContextFirstWithTheNameAsWritten) {
    EngineSettingsScope english(AppLanguage::english);
    TestContext context;
    context.functions.emplace("sqrt", [](const std::vector<Value>&) { return Value(99); });
    EXPECT_EQ(outcome("sqrt(16)", context), "99");
    EXPECT_EQ(outcome("SQRT(16)", context), "4"); // the context knows no "SQRT"
    ASSERT_EQ(context.calls.size(), 2u);
    EXPECT_EQ(context.calls[0].first, "sqrt");
    EXPECT_EQ(context.calls[1].first, "SQRT");

    // Percentages reach a user function as fractions; those inside lists stay as they are.
    context.calls.clear();
    // f returns its first argument, so the results show what it received: 25% arrives as 0.25,
    // while a percentage inside a list arrives unchanged.
    context.functions.emplace("f", [](const std::vector<Value>& arguments) { return arguments.front(); });
    EXPECT_EQ(evaluateLine("f(25%)", context), Value(0.25));
    EXPECT_EQ(evaluateLine("f([5%])", context), Value::list({Value::percent(5)}));
    EXPECT_EQ(evaluateLine("f(\"a\")", context), Value::text("a")); // any kind, any answer

    // A failing argument ends the call before the context is asked.
    context.calls.clear();
    // The first failing argument stops the line, so r is never read and the context records no
    // call.
    EXPECT_EQ(outcome("f(q, r)", context), "error: q is not defined");
    EXPECT_TRUE(context.calls.empty());
}

// A CalcError thrown by a context function surfaces as its own message. Any other exception
// propagates unchanged, even from inside a list comparison or a built-in's argument.
TEST(Evaluator, ErrorsOfTheContextPassThroughUnchanged) {
    struct Signal {};
    TestContext context;
    context.functions.emplace("fails", [](const std::vector<Value>&) -> Value { throw CalcError("boom"); });
    context.functions.emplace("unwinds", [](const std::vector<Value>&) -> Value { throw Signal{}; });
    EXPECT_EQ(outcome("1 + fails()", context), "error: boom");
    EXPECT_THROW(evaluateLine("[1, 2 + unwinds()] == [1]", context), Signal);
    EXPECT_THROW(evaluateLine("sqrt(unwinds())", context), Signal);
}

TEST(Evaluator, BuiltinDispatchAndArgumentRules) {
    EngineSettingsScope english(AppLanguage::english);
    const LineCase cases[] = {
        {"SQRT(16)", "4"},
        {"Round(2.5)", "3"},
        {"sqrt(25%)", "0.5"},
        {"foo([1, 2])", "error: foo can’t take a list"},
        {"foo(1)", "error: There is no function named foo"},
        {"Foo(1)", "error: There is no function named Foo"},
        {"plot(1)", "error: There is no function named plot"},
        {"bars(1)", "error: There is no function named bars"},
        {"len(q, 1)", "error: q is not defined"},
        {"len(1, 2)", "error: len needs one argument"},
        {"len()", "error: len needs one argument"},
        {"abs([1])", "error: abs can’t take a list"},
        {"round(\"1\")", "error: round can’t take text"},
        {"sum([1, 2])", "3"},
        {"len(\"abc\")", "3"},
    };
    expectOutcomes(cases);

    EngineSettingsScope japanese(AppLanguage::japanese);
    const LineCase japaneseCases[] = {
        {"sqrt([1])", "error: sqrt に表は渡せません"},
        {"foo(1)", "error: foo という関数はありません"},
        {"len()", "error: len は引数が 1 つ必要です"},
    };
    expectOutcomes(japaneseCases);
}

TEST(Evaluator, BuiltinNamesAndListTakingFunctions) {
    EngineSettingsScope english(AppLanguage::english);
    // There are 38 names. The first 34 are callable functions; the last four are plot words,
    // ending with bars, which calls reject as unknown.
    EXPECT_EQ(Evaluator::builtinNames.size(), 38u);
    EXPECT_EQ(Evaluator::builtinNames.front(), "sqrt");
    EXPECT_EQ(Evaluator::builtinNames.back(), "bars");
    const std::unordered_set<std::string_view> expected{"len", "str",     "list", "sort", "reverse",
                                                        "sum", "average", "avg",  "min",  "max"};
    EXPECT_EQ(Evaluator::listTakingFunctions(), expected);
    // Each of the first 34 names is a function in any letter case; none of the plot words is.
    for (std::size_t i = 0; i < 34; ++i) {
        std::string upper(Evaluator::builtinNames[i]);
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_EQ(outcome(upper + "()").find("no function"), std::string::npos) << upper;
    }
}

} // namespace
} // namespace vell
