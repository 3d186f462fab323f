#include "Sheet/DocumentEvaluator.h"

#include "Sheet/ProgramRunner.h"

namespace vell {

std::vector<LineResult> DocumentEvaluator::evaluate(std::string_view text,
                                                    std::span<const SharedSheet> others) {
    ProgramRunner runner(splitLines(text), others);
    return runner.run();
}

std::vector<LineResult> DocumentEvaluator::evaluateCached(std::string_view text,
                                                          std::span<const SharedSheet> others,
                                                          SheetEvaluationCache& cache) {
    return cache.evaluate(text, others);
}

} // namespace vell
