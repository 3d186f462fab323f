#pragma once

// Evaluates a whole sheet into one result per line, with the other sheets of the document offered
// for their def functions. It answers for the line rules it reads the sheet by, too.

#include "Sheet/LineResult.h"
#include "Sheet/SharedSheet.h"
#include "Sheet/SheetEvaluationCache.h"
#include "Sheet/SheetLineRules.h"

#include <span>
#include <string_view>
#include <vector>

namespace vell {

struct DocumentEvaluator : SheetLineRules {
    // One result for each line of the text split at "\n". Keeps nothing between calls.
    static std::vector<LineResult> evaluate(std::string_view text, std::span<const SharedSheet> others = {});
    // What evaluate() gives, taking over from the cache what the sheet's previous evaluation through
    // it gave for the lines that did not change, and keeping this evaluation in it.
    static std::vector<LineResult> evaluateCached(std::string_view text, std::span<const SharedSheet> others,
                                                  SheetEvaluationCache& cache);
};

} // namespace vell
