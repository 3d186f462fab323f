#include "Sheet/LineResult.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vell {

namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool identicalUnits(const MeasureUnit& a, const MeasureUnit& b) {
    if (a.isIdentical(b)) return true;
    if (a.symbol() != b.symbol() || a.display() != b.display() || a.dimensions() != b.dimensions() ||
        !sameBits(a.factor(), b.factor()) || !sameBits(a.offset(), b.offset()) || a.tight() != b.tight())
        return false;
    const auto& left = a.components();
    const auto& right = b.components();
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const auto& x, const auto& y) {
        return x.exponent == y.exponent && identicalUnits(x.unit, y.unit);
    });
}

} // namespace

bool identical(const Value& a, const Value& b) {
    if (!sameBits(a.number, b.number) || a.isPercent != b.isPercent || a.kind.tag() != b.kind.tag() ||
        a.unit.has_value() != b.unit.has_value() || (a.unit && !identicalUnits(*a.unit, *b.unit)))
        return false;
    if (a.isText()) return a.textValue() == b.textValue();
    if (a.isList()) {
        const auto& left = a.items();
        const auto& right = b.items();
        if (&left == &right) return true;
        return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                          [](const Value& x, const Value& y) { return identical(x, y); });
    }
    return true;
}

bool identical(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || identical(*a, *b);
}

bool identical(const LineResult& a, const LineResult& b) {
    if (a.name != b.name || a.outcome.kind() != b.outcome.kind()) return false;
    if (const Value* value = a.outcome.as<Value>()) return identical(*value, *b.outcome.as<Value>());
    return a.outcome == b.outcome;
}

bool operator==(const LineOutcome& a, const LineOutcome& b) {
    if (a.kind() != b.kind()) return false;
    if (const PlotSpec* plot = a.as<PlotSpec>())
        return plot == b.as<PlotSpec>() || *plot == *b.as<PlotSpec>();
    return a.node_ == b.node_;
}

std::string LineOutcome::debugDescription() const {
    switch (kind()) {
    case Case::value:
        return "value " + as<Value>()->debugDescription();
    case Case::plot: {
        const PlotSpec& spec = *as<PlotSpec>();
        return "plot " + std::string(PlotSpec::kindName(spec.kind)) + " \"" + spec.title + "\"";
    }
    case Case::failure:
        return "failure \"" + as<Failure>()->message + "\"";
    case Case::blank:
        return "blank";
    case Case::comment:
        return "comment";
    }
    return {};
}

std::string LineResult::debugDescription() const {
    return outcome.debugDescription() + (name ? " named " + *name : std::string());
}

} // namespace vell
