// Programs that run into the step limit: a runaway while loop must meet the limit of 200,000 steps
// long before the 0.15 s time limit, so it is measured to the last step. The loops are also evaluated
// through a sheet's cache, as the application evaluates a sheet at every key, each iteration an edit
// that runs the loop again: the cached road is to cost what a whole run costs.

#include "Engine/L10n.h"
#include "Sheet/DocumentEvaluator.h"
#include "Sheet/ProgramRunner.h"
#include "Sheet/SheetEvaluationCache.h"
#include "Sheet/SheetLineRules.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>

namespace {

using namespace vell;

// Evaluates the sheet; the run is refused when `line` does not fail with the step limit's message
// (the time limit came first, or the sheet is not what it was meant to be).
void runToStepLimit(benchmark::State& state, std::string_view sheet, std::size_t line) {
    const std::string tooManySteps = L10n::text("繰り返しが多すぎます", "Too many loop steps");
    for (auto _ : state) {
        auto results = DocumentEvaluator::evaluate(sheet);
        const auto* failure = results[line].outcome.as<LineOutcome::Failure>();
        if (!failure || failure->message != tooManySteps) {
            state.SkipWithError("the loop did not end at the step limit");
            break;
        }
        benchmark::DoNotOptimize(results.data());
    }
}

// 2 steps before the loop, then 2 per iteration (the iteration and its one line).
void BM_WhileToStepLimit(benchmark::State& state) {
    runToStepLimit(state,
                   "i = 0\n"
                   "while i < 1000000:\n"
                   "    i = i + 1\n",
                   1);
}
BENCHMARK(BM_WhileToStepLimit)->Unit(benchmark::kMillisecond);

// A loop body as people write them: a call of their own function, a running total, a condition.
void BM_WhileWithCallsToStepLimit(benchmark::State& state) {
    runToStepLimit(state,
                   "def next(n):\n"
                   "    return n + 1\n"
                   "i = 0\n"
                   "acc = 0 kg\n"
                   "while i < 1000000:\n"
                   "    i = next(i)\n"
                   "    if i % 2 == 0:\n"
                   "        acc = acc + 250 g\n",
                   4);
}
BENCHMARK(BM_WhileWithCallsToStepLimit)->Unit(benchmark::kMillisecond);

// A for loop over a range that stays within the budget: 1 + 20,000 × (1 + 2) + 1 steps.
void BM_ForRange(benchmark::State& state) {
    const std::string_view sheet = "acc = 0\n"
                                   "for k in range(20000):\n"
                                   "    acc = acc + k × 2\n"
                                   "    last = sqrt(k)\n"
                                   "acc\n";
    for (auto _ : state) {
        auto results = DocumentEvaluator::evaluate(sheet);
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_ForRange)->Unit(benchmark::kMillisecond);

// The roads the loops are measured on, with the budget's clock held still: a slow road would otherwise
// end at the time limit, and its figure would be the limit's.
ProgramBudget::ClockSource stillClock() {
    const auto now = ProgramBudget::Clock::now();
    return [now] { return now; };
}

std::vector<LineResult> evaluatedOnRoad(bool cached, const std::string& sheet, SheetEvaluationCache& cache) {
    if (cached) return DocumentEvaluator::evaluateCached(sheet, {}, cache).toVector();
    ProgramRunner runner(SheetLineRules::splitLines(sheet), {}, cache.clock());
    return runner.run();
}

// A loop of 99,000 iterations near the step limit, its running sum shown below it: whole (`cached:0`),
// and through the cache with the first line changed at each iteration (`cached:1`), which runs the loop
// again. Refused when the sum is not the loop's.
void BM_LoopOf99000(benchmark::State& state) {
    const std::string sheets[] = {"s = 0\nfor i in range(99000):\n    s = s + i\ns",
                                  "s = 1\nfor i in range(99000):\n    s = s + i\ns"};
    const double sums[] = {4900450500, 4900450501};
    SheetEvaluationCache cache(stillClock());
    std::size_t at = 0;
    for (auto _ : state) {
        const std::string& sheet = sheets[at % 2];
        const std::vector<LineResult> results = evaluatedOnRoad(state.range(0) != 0, sheet, cache);
        const Value* sum = results[3].outcome.as<Value>();
        if (!sum || sum->number != sums[at % 2]) {
            state.SkipWithError("the loop did not give its sum");
            break;
        }
        ++at;
    }
}
BENCHMARK(BM_LoopOf99000)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A runaway while loop that meets the step limit, whole and through the cache with a key typed into a
// line below it at each iteration.
void BM_RunawayWhile(benchmark::State& state) {
    const std::string tooManySteps = L10n::text("繰り返しが多すぎます", "Too many loop steps");
    const std::string sheets[] = {"k = 0\nwhile k < 5:\n    k = k + 0\nx = 1",
                                  "k = 0\nwhile k < 5:\n    k = k + 0\nx = 12"};
    SheetEvaluationCache cache(stillClock());
    std::size_t at = 0;
    for (auto _ : state) {
        const std::string& sheet = sheets[at++ % 2];
        const std::vector<LineResult> results = evaluatedOnRoad(state.range(0) != 0, sheet, cache);
        const auto* failure = results[1].outcome.as<LineOutcome::Failure>();
        if (!failure || failure->message != tooManySteps) {
            state.SkipWithError("the loop did not end at the step limit");
            break;
        }
    }
}
BENCHMARK(BM_RunawayWhile)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
