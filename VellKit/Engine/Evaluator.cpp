/*
 * Turns one parsed expression tree into a Value by a recursive walk: evaluate() sends each node
 * through evaluateNode() to a method for its kind, then reports the size of any list or text
 * result to the context as work. A bare name resolves through the context, then the constants,
 * then the units; a word written after an operand resolves through the context, then the units,
 * then the constants. Arithmetic, comparison and indexing are handed to Value and Comparison.
 * Every failure is thrown as a CalcError whose Japanese and English messages are chosen by L10n.
 * evaluatedFirst() follows the same order as the walk, so beginsWithUndefinedName() and
 * missingFirstLine() can predict the first failure without evaluating or throwing.
 */
#include "Engine/Evaluator.h"

#include "Engine/CalcError.h"
#include "Engine/Comparison.h"
#include "Engine/L10n.h"
#include "Engine/LanguageWords.h"
#include "Engine/UnitRegistry.h"
#include "Unicode/Decimal.h"
#include "Unicode/Unicode.h"

#include <numbers>

namespace vell {

namespace {

// A table unit, else a compound unit text.
std::optional<MeasureUnit> findUnit(std::string_view word) {
    return UnitRegistry::find(word);
}

// The six comparison operators; evaluateBinary tries them only after the one-character arithmetic
// operators have not matched.
bool isComparison(std::string_view op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

} // namespace

// Built once on first use and shared by every caller; π and τ hold the same values as pi and tau,
// and the language's true and false words read as 1 and 0.
const std::unordered_map<std::string, double>& Evaluator::constants() {
    static const std::unordered_map<std::string, double> table{
        {"pi", std::numbers::pi},
        {"π", std::numbers::pi},
        {"PI", std::numbers::pi},
        {"e", std::numbers::e},
        {"tau", 2 * std::numbers::pi},
        {"τ", 2 * std::numbers::pi},
        {std::string(LanguageWords::trueWord), 1.0},
        {std::string(LanguageWords::falseWord), 0.0},
    };
    return table;
}

std::optional<double> Evaluator::constant(std::string_view name) {
    // Every key is at most five bytes long; most names are looked up here on their way to the units.
    if (name.empty() || name.size() > 5) return std::nullopt;
    // A linear scan of the small table rather than a hash lookup; the length check above turns
    // most names away before it starts.
    for (const auto& [key, value] : constants()) {
        if (key == name) return value;
    }
    return std::nullopt;
}

Value Evaluator::evaluate(const Expr& expression) const {
    // Children are evaluated through evaluate() as well, so each nested list or text reports its
    // own work as it is built.
    Value value = evaluateNode(expression);
    // Lists and texts are what makes a short line expensive: each costs about its size to build
    // and to read again.
    if (value.isList())
        context_->reportWork(value.kind.listWeight());
    else if (value.isText())
        context_->reportWork(value.textValue().size());
    return value;
}

Value Evaluator::evaluateNode(const Expr& expression) const {
    // One case per node kind. Every child goes through evaluate(), never evaluateNode(), so its
    // work is reported.
    switch (expression.kind()) {
    case Expr::Case::number:
        return Value(expression.as<Expr::Number>()->figure);
    case Expr::Case::text:
        return Value::text(expression.as<Expr::Text>()->text);
    case Expr::Case::list: {
        const auto& items = expression.as<Expr::List>()->items;
        Value::ListBuilder builder;
        builder.reserve(items.size());
        for (const auto& item : items)
            builder.append(evaluate(*item));
        return std::move(builder).build();
    }
    case Expr::Case::index: {
        const auto& node = *expression.as<Expr::Index>();
        Value base = evaluate(*node.base);
        Value index = evaluate(*node.index);
        // The base is evaluated before the index, so a failure in the base is the one reported,
        // matching evaluatedFirst().
        return Comparison::evaluateIndex(base, index);
    }
    case Expr::Case::identifier:
        return resolveIdentifier(expression.as<Expr::Identifier>()->name);
    case Expr::Case::ref: {
        const auto line = expression.as<Expr::Ref>()->line;
        // A line without a value fails with the same message that missingFirstLine() predicts.
        if (auto value = context_->lineValue(line)) return std::move(*value);
        throw CalcError(lineNotFound(line));
    }
    case Expr::Case::unary:
        return evaluateUnary(*expression.as<Expr::Unary>());
    case Expr::Case::binary:
        return evaluateBinary(*expression.as<Expr::Binary>());
    case Expr::Case::percent:
        return evaluatePercent(*expression.as<Expr::Percent>());
    case Expr::Case::unitApply:
        return evaluateUnitApply(*expression.as<Expr::UnitApply>());
    case Expr::Case::call: {
        const auto& node = *expression.as<Expr::Call>();
        return callFunction(node.name, node.arguments);
    }
    case Expr::Case::convert:
        return evaluateConvert(*expression.as<Expr::Convert>());
    case Expr::Case::percentOf:
        return evaluatePercentOf(*expression.as<Expr::PercentOf>());
    }
    return Value();
}

Value Evaluator::evaluateUnary(const Expr::Unary& node) const {
    Value operand = evaluate(*node.operand);
    // Truth becomes 1 or 0: not of 0 gives 1, and not of any truthy value gives 0.
    if (node.op == LanguageWords::notWord) return Value(Comparison::isTruthy(operand) ? 0.0 : 1.0);
    if (node.op == "-") {
        if (!operand.isNumber()) {
            const auto noun = operand.kindName();
            throw CalcError(L10n::text(noun + "に − は付けられません", "Can’t negate " + noun));
        }
        // Only the figure changes; the unit and the percent flag stay, so -(5 km) is -5 km.
        operand.number = -operand.number;
    }
    // Any other unary operator leaves the operand unchanged.
    return operand;
}

Value Evaluator::evaluateBinary(const Expr::Binary& node) const {
    const std::string& op = node.op;
    // and/or short-circuit and return an operand itself, not 1 or 0: 0 and x gives 0 without
    // evaluating x, and 3 or x gives 3.
    if (op == LanguageWords::andWord) {
        Value left = evaluate(*node.left);
        if (!Comparison::isTruthy(left)) return left;
        return evaluate(*node.right);
    }
    if (op == LanguageWords::orWord) {
        Value left = evaluate(*node.left);
        if (Comparison::isTruthy(left)) return left;
        return evaluate(*node.right);
    }
    // Both sides are evaluated before the operator is checked, so an unknown operator is reported
    // only when both operands succeed.
    Value left = evaluate(*node.left);
    Value right = evaluate(*node.right);
    if (op.size() == 1) {
        switch (op[0]) {
        case '+':
            return Value::add(left, right);
        case '-':
            return Value::subtract(left, right);
        case '*':
            return Value::multiply(left, right);
        case '/':
            return Value::divide(left, right);
        case '^':
            return Value::power(left, right);
        default:
            break;
        }
    }
    if (isComparison(op)) return Comparison::compare(op, left, right);
    throw CalcError(L10n::text("「" + op + "」は使えません", "“" + op + "” can’t be used here"));
}

Value Evaluator::evaluatePercent(const Expr::Percent& node) const {
    Value operand = evaluate(*node.operand);
    // Only a unitless number takes %: 5 % works, while 5 kg % and a text both fail.
    if (!operand.isNumber()) {
        const auto noun = operand.kindName();
        throw CalcError(L10n::text(noun + "に % は付けられません", "Can’t attach % to " + noun));
    }
    if (operand.unit) {
        throw CalcError(
            L10n::text("単位のある値に % は付けられません", "% can’t follow a value with a unit"));
    }
    return Value::percent(operand.number);
}

Value Evaluator::evaluateUnitApply(const Expr::UnitApply& node) const {
    Value operand = evaluate(*node.operand);
    // A defined name wins over a unit or constant written the same way. Defined names side by side
    // are added (rent food is rent + food); after any other operand the name is a factor (3 rent
    // is 3 × rent).
    if (auto named = context_->lookupName(node.word)) {
        if (isNameChain(*node.operand)) return Value::add(operand, *named);
        return Value::multiply(operand, *named);
    }
    // Units are tried before constants here, the reverse of resolveIdentifier(), so a word that is
    // both is applied as a unit.
    auto unit = findUnit(node.word);
    if (!unit) {
        // 2 pi multiplies: 2 × π.
        if (auto figure = constant(node.word)) return Value::multiply(operand, Value(*figure));
        throw CalcError(undefinedNameError(node.word));
    }
    if (!operand.isNumber()) {
        const auto noun = operand.kindName();
        throw CalcError(L10n::text(noun + "に単位は付けられません", "Can’t attach a unit to " + noun));
    }
    if (operand.isPercent) {
        const auto& display = unit->display();
        throw CalcError(L10n::text("パーセントに " + display + " は付けられません",
                                   "Can’t attach " + display + " to a percentage"));
    }
    // A number without a unit simply takes this one.
    if (!operand.unit) {
        operand.unit = std::move(unit);
        return operand;
    }
    // Two units of one dimension cannot stack. Units of different dimensions multiply: an operand
    // in m followed by s is multiplied by 1 s.
    if (operand.unit->dimensions() == unit->dimensions()) {
        const auto& inner = operand.unit->display();
        const auto& outer = unit->display();
        throw CalcError(L10n::text(inner + " にさらに " + outer + " は付けられません",
                                   "Can’t add " + outer + " on top of " + inner));
    }
    return Value::multiply(operand, Value(1, std::move(unit)));
}

Value Evaluator::evaluateConvert(const Expr::Convert& node) const {
    Value operand = evaluate(*node.operand);
    auto unit = findUnit(node.word);
    if (!unit) {
        throw CalcError(
            L10n::text(node.word + " という単位は知りません", "Unknown unit “" + node.word + "”"));
    }
    // A percentage is resolved to its plain value first, and only then converted.
    if (operand.isPercent) operand = operand.percentResolved();
    return operand.converted(*unit);
}

Value Evaluator::evaluatePercentOf(const Expr::PercentOf& node) const {
    Value share = evaluate(*node.share);
    Value whole = evaluate(*node.whole);
    if (!share.isNumber() || !whole.isNumber())
        throw CalcError(Value::operandError(LanguageWords::ofWord, share, whole));
    // Without a percent share, of is plain multiplication through Value::multiply.
    if (!share.isPercent) return Value::multiply(share, whole);
    // 20% of 50 kg: 50 × 20 / 100 = 10, kept in kg. A percent whole keeps the result a percent, so
    // 50% of 20% is 10%.
    const double figure = Value::finite((whole.number * share.number) / 100);
    if (whole.isPercent) return Value::percent(figure);
    return Value(figure, std::move(whole.unit));
}

// A loop rather than recursion, descending one first child per step until it reaches a leaf, an
// empty list or a call without arguments.
const Expr& Evaluator::evaluatedFirst(const Expr& expression) {
    // Down the operands that evaluate() takes first.
    const Expr* first = &expression;
    for (;;) {
        switch (first->kind()) {
        case Expr::Case::list: {
            const auto& items = first->as<Expr::List>()->items;
            if (items.empty()) return *first;
            first = items.front().get();
            break;
        }
        case Expr::Case::index:
            first = first->as<Expr::Index>()->base.get();
            break;
        case Expr::Case::unary:
            first = first->as<Expr::Unary>()->operand.get();
            break;
        case Expr::Case::binary:
            first = first->as<Expr::Binary>()->left.get();
            break;
        case Expr::Case::percent:
            first = first->as<Expr::Percent>()->operand.get();
            break;
        case Expr::Case::unitApply:
            first = first->as<Expr::UnitApply>()->operand.get();
            break;
        case Expr::Case::call: {
            // Without arguments the call itself comes first.
            const auto& arguments = first->as<Expr::Call>()->arguments;
            if (arguments.empty()) return *first;
            first = arguments.front().get();
            break;
        }
        case Expr::Case::convert:
            first = first->as<Expr::Convert>()->operand.get();
            break;
        case Expr::Case::percentOf:
            first = first->as<Expr::PercentOf>()->share.get();
            break;
        case Expr::Case::identifier:
        case Expr::Case::number:
        case Expr::Case::text:
        case Expr::Case::ref:
            // Leaves end the descent; a ref is returned as it is, so missingFirstLine() can check
            // it.
            return *first;
        }
    }
}

bool Evaluator::beginsWithUndefinedName(const Expr& expression) const {
    // as<>() gives null when the first node is not an identifier, so any other first node answers
    // false.
    const auto* identifier = evaluatedFirst(expression).as<Expr::Identifier>();
    if (!identifier) return false;
    const std::string& name = identifier->name;
    // The same three places resolveIdentifier() asks, in the same order, so the prediction matches
    // the real failure.
    return !context_->lookupName(name) && !constant(name) && !findUnit(name);
}

std::optional<std::string> Evaluator::missingFirstLine(const Expr& expression) const {
    const auto* ref = evaluatedFirst(expression).as<Expr::Ref>();
    // Asks lineValue() once, just as the ref case of evaluateNode() would.
    if (!ref || context_->lineValue(ref->line)) return std::nullopt;
    return lineNotFound(ref->line);
}

std::string Evaluator::lineNotFound(std::int64_t line) {
    // decimal() writes the line number, giving for example "#12 not found".
    const auto n = decimal(line);
    return L10n::text("#" + n + " が見つかりません", "#" + n + " not found");
}

// The context comes first, so a user's name shadows pi or a unit. A unit on its own is one of that
// unit: km is 1 km.
Value Evaluator::resolveIdentifier(std::string_view name) const {
    if (auto value = context_->lookupName(name)) return std::move(*value);
    if (auto figure = constant(name)) return Value(*figure);
    if (auto unit = findUnit(name)) return Value(1, std::move(unit));
    throw CalcError(undefinedNameError(name));
}

bool Evaluator::isNameChain(const Expr& expression) const {
    // A single defined identifier, or a defined word applied to such a chain: rent food is a
    // UnitApply of food to rent, true only when both are defined.
    if (const auto* identifier = expression.as<Expr::Identifier>())
        return context_->lookupName(identifier->name).has_value();
    if (const auto* apply = expression.as<Expr::UnitApply>())
        return context_->lookupName(apply->word).has_value() && isNameChain(*apply->operand);
    return false;
}

std::string Evaluator::undefinedNameError(std::string_view name) {
    const std::string written(name);
    // A one-character name whose upper-case form is a known unit gets a hint to write it in upper
    // case. Longer names, names that upper-casing leaves unchanged, and names whose upper-case
    // form is no unit all get the plain message.
    if (unicode::graphemeCount(name) == 1) {
        std::string upper = unicode::toUpper(name);
        if (upper != written) {
            if (auto unit = findUnit(upper)) {
                const auto& display = unit->display();
                return L10n::text(written + " が定義されていません（単位の " + display + " なら " + upper +
                                      " と大文字で書きます）",
                                  written + " is not defined (for the unit " + display +
                                      ", write it uppercase: " + upper + ")");
            }
        }
    }
    return L10n::text(written + " が定義されていません", written + " is not defined");
}

} // namespace vell
