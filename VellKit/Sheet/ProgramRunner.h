#pragma once

// Runs a sheet's program: line by line into one result per line, loops and the user's functions
// under the budget, functions found on the other sheets. It runs a whole sheet at once, or one part
// of a sheet (one top-level node) at a time in the surroundings the lines above the part left, for an
// evaluation that runs only the parts whose inputs changed. The texts behind the lines and the other
// sheets must outlive the runner.

#include "Engine/CalcError.h"
#include "Engine/Parser.h"
#include "Engine/Value.h"
#include "Sheet/LineContext.h"
#include "Sheet/LineReading.h"
#include "Sheet/LineResult.h"
#include "Sheet/NameMap.h"
#include "Sheet/Program.h"
#include "Sheet/ProgramBudget.h"
#include "Sheet/ProgramFlow.h"
#include "Sheet/ProgramNode.h"
#include "Sheet/SharedSheet.h"
#include "Sheet/SheetPart.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vell {

class ProgramRunner {
public:
    // The other sheets' top-level functions, one pair per sheet in document order.
    using SharedFunctions = std::vector<std::pair<std::string, NameMap<ProgramFunction>>>;

    using Part = SheetPart;
    using PartRun = SheetPartRun;

    // The whole sheet, run once by run().
    ProgramRunner(std::vector<std::string_view> lines, std::span<const SharedSheet> others,
                  ProgramBudget::ClockSource clock = {});
    // Parts of a sheet, run one after another by runPart() under one budget.
    explicit ProgramRunner(std::span<const SharedSheet> others, ProgramBudget::ClockSource clock = {});
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    // Evaluates the sheet and hands over the results; once per runner. Never fails.
    std::vector<LineResult> run();
    // Runs the part in the surroundings the lines above it left, reading its lines through the
    // readings kept for it, which take those of the same texts from the pool, into `run` (whose lists
    // it reuses: what they held is gone). Never fails.
    void runPart(const Part& part, LineContext::Surroundings& surroundings, LineReadings& readings,
                 ReadingPool& pool, PartRun& run);

    const ProgramBudget& budget() const { return context_.budget; }
    // The other sheets' functions, parsed once per runner on first use.
    const SharedFunctions& sharedFunctions();
    // Whether the other sheets have been parsed for their functions.
    bool sharedFunctionsCollected() const { return sharedCache_.has_value(); }

    // What a prepared line reads as: its statement, or the message of the CalcError that lexing or
    // parsing gave (none for another error).
    static LineReading read(std::string_view prepared);

private:
    // Where the items of a for loop come from: a range, counted without building a list, or values.
    struct LoopItems {
        // start, start + step, ... up to and including bound; empty when start lies beyond the
        // bound or any of the three is NaN.
        struct Range {
            double start;
            double bound;
            double step;
        };
        std::optional<Range> range;
        std::vector<Value> values;
    };

    std::size_t lineCount() const { return parts_ ? part_.sheetLines : lines_.size(); }
    // The sheet's index of the line at the index of the part being run (or of the function's part).
    std::size_t lineAt(std::size_t index);

    // Evaluates one plain line and stores its result; never fails.
    void runLine(std::size_t index, std::string_view text, bool topLevel);
    // Stores the result of the line at the index (of the part being run) unless a function from another
    // sheet runs or the index lies outside the sheet.
    void setResult(std::size_t index, LineResult&& result);
    // After an aborted run: the message on every line that got no result and is not empty.
    void failUnvisitedLines(const std::string& message);

    // Runs the nodes; a return, break or continue that ends them early comes back as the flow.
    // Throws CalcError.
    std::optional<ProgramFlow> execute(const ProgramNodes& nodes, bool topLevel);
    // The same for the top-level nodes of the reader, each run as it is read.
    std::optional<ProgramFlow> executeTopLevel(Program::Reader& reader);
    std::optional<ProgramFlow> executeNode(const ProgramNode& node, bool topLevel);
    void runBlank(std::size_t index, bool topLevel);
    void runComment(std::size_t index);

    // Another sheet's function of that name (NFC), or this sheet's own when a function of another
    // sheet runs; null when there is none (the context then looks among this sheet's own).
    const ProgramFunction* findFunction(std::string_view name);
    // Runs a function body; its return value, or a plain zero.
    Value callFunction(const ProgramFunction& function);

    LoopItems loopItems(const Expr& iterable);
    LoopItems::Range rangeStride(const Expr::Call& call);
    static Value rangeItem(double number) { return Value(number); }

    // Lines in loop and function bodies run many times with the same text, so they are read once per
    // evaluation (twice when they run both with and without a previous answer, which can change how
    // they read).
    struct ReadLines {
        std::shared_ptr<const TextReading> withoutPrevious;
        std::shared_ptr<const TextReading> withPrevious;
    };
    const LineReading& readCached(const ProgramNode::Line& line);
    // The reading of a prepared line, kept for the part when it is run in parts.
    std::shared_ptr<const TextReading> reading(std::string_view prepared);
    void runRead(std::size_t index, std::string_view text, const LineReading& read, bool topLevel);
    void runStatement(std::size_t index, std::string_view text, const Statement& statement, bool topLevel);
    // The failure rule for a line whose reading or evaluation failed with a CalcError.
    void failLine(std::size_t index, std::string_view text, const std::string& message);
    // Notes the message of a failure the time limit gave.
    void noteFailure(const CalcError& error) {
        if (timeMessage_.empty() && context_.budget.outOfTime()) timeMessage_ = error.message();
    }

    std::optional<ProgramFlow> runIfChain(const std::vector<ProgramNode::Branch>& branches, bool topLevel);
    std::optional<ProgramFlow> runFor(const ProgramNode::ForLoop& loop);
    std::optional<ProgramFlow> runWhile(const ProgramNode::WhileLoop& loop);
    void define(const ProgramNode::Define& node);
    std::optional<ProgramFlow> runReturn(const ProgramNode::Ret& node);
    // An expression of a program header; a break or continue that escaped a call in it fails as
    // a CalcError, like any failure of the expression.
    Value evaluate(const Expr& expression);
    // Plot and chart lines are built here instead of evaluated; true when the line was one.
    bool runPlot(std::size_t index, std::string_view title, const Statement& statement);

    // Which lines of the whole sheet got a result. A short sheet's flags are kept in place, without a
    // list on the heap.
    class LineFlags {
    public:
        explicit LineFlags(std::size_t count) {
            if (count > 64) {
                many_.resize((count + 63) / 64);
                words_ = many_.data();
            }
        }
        LineFlags(const LineFlags&) = delete;
        LineFlags& operator=(const LineFlags&) = delete;
        bool operator[](std::size_t index) const { return (words_[index / 64] >> (index % 64) & 1) != 0; }
        void set(std::size_t index) { words_[index / 64] |= std::uint64_t{1} << (index % 64); }

    private:
        std::uint64_t few_ = 0;
        std::vector<std::uint64_t> many_;
        std::uint64_t* words_ = &few_;
    };

    // Whether the sheet is run in parts (then part_ is the one running), or whole.
    bool parts_ = false;
    Part part_;
    LineReadings* readings_ = nullptr;
    ReadingPool* pool_ = nullptr;
    std::vector<std::pair<std::size_t, LineResult>> partResults_;
    // Where each line's result stands in partResults_, counted from 1 (0 for none): the part's own lines
    // by their index in the part, the others (bodies of functions read from other parts) by the sheet's.
    std::vector<std::size_t> ownSlots_;
    std::unordered_map<std::size_t, std::size_t> otherSlots_;

    std::vector<std::string_view> lines_;
    LineContext context_;
    // Set when the line being evaluated failed in a way that must not be kept.
    bool lineUnsure_ = false;
    // Set when the part being run looked among the other sheets' functions.
    bool readOthers_ = false;
    std::string timeMessage_;
    std::vector<LineResult> results_;
    LineFlags visited_;
    std::span<const SharedSheet> others_;
    std::optional<SharedFunctions> sharedCache_;
    std::vector<std::string> homeStack_;
    // The parts whose line indices the running nodes count from: the part run, then those of the
    // functions called; with the first line of each.
    std::vector<std::pair<const SheetUnit*, std::size_t>> partStack_;
    NameMap<NameMap<ProgramFunction>> nestedShared_;
    // By the node, which stays put for the whole evaluation.
    std::unordered_map<const ProgramNode::Line*, ReadLines> readLines_;
};

} // namespace vell
