#include "Sheet/DocumentEvaluator.h"

#include "Sheet/ProgramRunner.h"
#include "Sheet/SheetLineRules.h"

namespace vell {

std::vector<LineResult> DocumentEvaluator::evaluate(std::string_view text,
                                                    std::span<const SharedSheet> others) {
    ProgramRunner runner(SheetLineRules::splitLines(text), others);
    return runner.run();
}

SheetResults DocumentEvaluator::evaluateCached(std::string_view text, std::span<const SharedSheet> others,
                                               SheetEvaluationCache& cache,
                                               std::optional<SheetEvaluationCache::Unchanged> unchanged) {
    // The cache says which parts to run, the runner runs them.
    cache.begin(text, others, unchanged);
    do {
        ProgramRunner runner(others, cache.clock());
        // One run's lists serve every part.
        SheetPartRun run;
        while (const SheetPart* part = cache.next()) {
            runner.runPart(*part, cache.surroundings(), cache.readings(), cache.pool(), run);
            cache.keep(run, runner.budget());
        }
    } while (cache.startOver());
    return cache.finish();
}

} // namespace vell
