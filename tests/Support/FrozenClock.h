#pragma once

// The evaluation budget's clock held still, for every test that is not about the time limit: only the
// step and depth limits can then end an evaluation, however slowly a sanitizer build or a busy machine
// runs it.

#include "Sheet/DocumentEvaluator.h"
#include "Sheet/LineResult.h"
#include "Sheet/ProgramBudget.h"
#include "Sheet/ProgramRunner.h"
#include "Sheet/SharedSheet.h"
#include "Sheet/SheetLineRules.h"

#include <span>
#include <string_view>
#include <vector>

namespace vell::testsupport {

inline ProgramBudget::ClockSource frozenClock() {
    return [] { return ProgramBudget::Clock::time_point(); };
}

// What DocumentEvaluator::evaluate gives, with the budget's clock held still.
inline std::vector<LineResult> evaluateWithFrozenClock(std::string_view text,
                                                       std::span<const SharedSheet> others = {}) {
    ProgramRunner runner(SheetLineRules::splitLines(text), others, frozenClock());
    return runner.run();
}

} // namespace vell::testsupport
