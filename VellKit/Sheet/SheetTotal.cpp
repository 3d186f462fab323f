#include "Sheet/SheetTotal.h"

#include "Engine/CalcError.h"

namespace vell {

const Value* SheetTotal::number(const LineResult& result) {
    const Value* value = result.outcome.as<Value>();
    return value && value->isNumber() ? value : nullptr;
}

void SheetTotal::Running::add(const Value& number) {
    if (failed_) return;
    if (!sum_) {
        sum_.emplace(number);
        return;
    }
    try {
        sum_->add(number);
    } catch (const CalcError&) {
        failed_ = true;
    }
}

std::optional<Value> SheetTotal::Running::total() const {
    if (failed_ || !sum_) return std::nullopt;
    return sum_->total();
}

std::optional<Value> SheetTotal::of(const std::vector<LineResult>& results) {
    Units units;
    for (const LineResult& result : results)
        if (const Value* value = number(result)) units.take(*value);
    if (units.mixed()) return std::nullopt;
    Running running;
    for (const LineResult& result : results)
        if (const Value* value = number(result)) running.add(*value);
    return running.total();
}

} // namespace vell
