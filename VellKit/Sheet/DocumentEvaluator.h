#pragma once

// Evaluates a whole sheet into one result per line, with the other sheets of the document offered
// for their def functions: at once, or through the sheet's cache, which runs only the parts of the
// sheet whose inputs changed since its last evaluation.

#include "Sheet/LineResult.h"
#include "Sheet/SharedSheet.h"
#include "Sheet/SheetEvaluationCache.h"
#include "Sheet/SheetResults.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vell {

struct DocumentEvaluator {
    // One result for each line of the text split at "\n". Keeps nothing between calls.
    static std::vector<LineResult> evaluate(std::string_view text, std::span<const SharedSheet> others = {});
    // What evaluate() gives, running only what the cache cannot take over from the sheet's previous
    // evaluation through it, and keeping this evaluation in it. `unchanged` tells how much of the text
    // begins and ends as the text evaluated before did (see SheetEvaluationCache::Unchanged).
    static SheetResults
    evaluateCached(std::string_view text, std::span<const SharedSheet> others, SheetEvaluationCache& cache,
                   std::optional<SheetEvaluationCache::Unchanged> unchanged = std::nullopt);
};

} // namespace vell
