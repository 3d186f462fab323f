// Two computers' versions of one sheet merged line by line, as the sync folds them: a 10,000-line sheet
// whose lines carry identities, edited on each computer in a few lines since they last agreed
// (`BM_MergeFewLinesApart`, the sheet alone; `BM_FoldDocumentFewLinesApart`, the whole document with nine
// small sheets beside it, as the sync folds it), and the same two versions when one has seen all of the
// other (`BM_MergeOneHoldsTheOther`). `BM_CommitKeyInLargeSheet` is what the commit of one key costs the
// identities when it reads the whole sheet; `BM_CommitTypedKeyInLargeSheet` and `BM_CommitReturnInLargeSheet`
// the same told which lines the key changed (a digit; a Return and a BackSpace in turn), as the store tells
// it at each key.

#include "Document/CopyFold.h"
#include "Document/Sheet.h"
#include "Document/SheetLines.h"
#include "Document/VellDocument.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace vell;

const Date at = Date::fromSeconds(1'765'000'000);

Sheet largeSheet() {
    std::string text;
    for (int i = 0; i < 10'000; ++i)
        text += (i ? "\n" : "") + std::string("item ") + std::to_string(i) + " = " + std::to_string(i * 7) +
                " kg";
    Sheet sheet{Uuid::random(), "Large", std::move(text), at, {}};
    sheet.commitLines("writerStart", at);
    return sheet;
}

// The sheet with a few lines typed into, and one added, by the given writer.
Sheet edited(Sheet sheet, std::string_view writer, int first) {
    for (const int line : {first, first + 2500, first + 5000}) {
        std::size_t start = 0;
        for (int i = 0; i < line; ++i)
            start = sheet.text.find('\n', start) + 1;
        sheet.text.insert(sheet.text.find('\n', start), " + 1");
    }
    sheet.text += "\nadded by " + std::string(writer);
    sheet.commitLines(writer, at.addingSeconds(5));
    return sheet;
}

void BM_MergeFewLinesApart(benchmark::State& state) {
    const Sheet base = largeSheet();
    const Sheet a = edited(base, "writerAaaaa", 10);
    const Sheet b = edited(base, "writerBbbbb", 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(SheetLines::merge(a, b));
}
BENCHMARK(BM_MergeFewLinesApart)->Unit(benchmark::kMillisecond);

void BM_MergeOneHoldsTheOther(benchmark::State& state) {
    const Sheet base = largeSheet();
    const Sheet a = edited(base, "writerAaaaa", 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(SheetLines::merge(a, base));
}
BENCHMARK(BM_MergeOneHoldsTheOther)->Unit(benchmark::kMillisecond);

void BM_FoldDocumentFewLinesApart(benchmark::State& state) {
    const Sheet base = largeSheet();
    VellDocument ours, theirs;
    ours.sheets.push_back(edited(base, "writerAaaaa", 10));
    theirs.sheets.push_back(edited(base, "writerBbbbb", 20));
    for (int i = 0; i < 9; ++i) {
        Sheet small{Uuid::random(), "Sheet " + std::to_string(i), "rent = 900\nfood = 300", at, {}};
        small.commitLines("writerStart", at);
        ours.sheets.push_back(small);
        theirs.sheets.push_back(small);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(foldCopies(ours, false, {&theirs}, {}, at.addingSeconds(10)));
}
BENCHMARK(BM_FoldDocumentFewLinesApart)->Unit(benchmark::kMillisecond);

void BM_CommitKeyInLargeSheet(benchmark::State& state) {
    Sheet sheet = largeSheet();
    int key = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sheet.text.insert(sheet.text.find('\n', 1000), std::to_string(++key % 10));
        state.ResumeTiming();
        sheet.commitLines("writerAaaaa", at.addingSeconds(key));
    }
}
BENCHMARK(BM_CommitKeyInLargeSheet)->Unit(benchmark::kMillisecond);

// A key at the end of the line that begins at byte `start` (the line `line`) of the large sheet, committed
// as the store commits it.
void BM_CommitTypedKeyInLargeSheet(benchmark::State& state) {
    Sheet sheet = largeSheet();
    const std::size_t start = sheet.text.rfind('\n', sheet.text.find('\n', 1000) - 1) + 1;
    const auto line =
        static_cast<std::size_t>(std::count(sheet.text.begin(), sheet.text.begin() + start, '\n'));
    sheet.commitLines("writerAaaaa", at);
    int key = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sheet.text.insert(sheet.text.find('\n', start), std::to_string(++key % 10));
        state.ResumeTiming();
        sheet.lines = SheetLines::commit(sheet.lines, sheet, "writerAaaaa", at.addingSeconds(key),
                                         SheetLines::LinesTyped{line, start, 1, 1});
    }
}
BENCHMARK(BM_CommitTypedKeyInLargeSheet)->Unit(benchmark::kMillisecond);

void BM_CommitReturnInLargeSheet(benchmark::State& state) {
    Sheet sheet = largeSheet();
    const std::size_t end = sheet.text.find('\n', 1000);
    const std::size_t start = sheet.text.rfind('\n', end - 1) + 1;
    const auto line =
        static_cast<std::size_t>(std::count(sheet.text.begin(), sheet.text.begin() + start, '\n'));
    sheet.commitLines("writerAaaaa", at);
    int key = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool split = ++key % 2 == 1;
        if (split)
            sheet.text.insert(end, "\n");
        else
            sheet.text.erase(end, 1);
        state.ResumeTiming();
        sheet.lines =
            SheetLines::commit(sheet.lines, sheet, "writerAaaaa", at.addingSeconds(key),
                               SheetLines::LinesTyped{line, start, split ? 1u : 2u, split ? 2u : 1u});
    }
}
BENCHMARK(BM_CommitReturnInLargeSheet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
