#pragma once

// One top-level node of a sheet as the runner runs it on its own (a blank line, a note, a line, or a
// block), and how running it went: what it wrote for the lines below it and the results of its lines.

#include "Sheet/LineContext.h"
#include "Sheet/LineResult.h"
#include "Sheet/ProgramNode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell {

struct SheetPart {
    // What the functions it defines are read from (see ProgramFunction::part).
    const SheetUnit* unit = nullptr;
    std::size_t firstLine = 0;  // the sheet's index of its first line
    std::size_t lineCount = 0;  // how many lines it has
    std::size_t sheetLines = 0; // how many lines the sheet has
    ProgramNode::Case kind = ProgramNode::Case::blank;
    std::string_view text;               // of a line: its trimmed text
    const ProgramNodes* nodes = nullptr; // of a block: their line indices count from firstLine
    // Of a unit run in a run of every unit: the steps of the units above it, from which the sheet's step
    // limit counts on.
    std::optional<std::int64_t> stepsAbove;
};

struct SheetPartRun {
    enum class End : std::uint8_t {
        done,
        // A break or continue outside every loop, or an unexpected failure: the sheet stops there.
        stopped,
        // A failure no line took: every line not given a result shows its message.
        failed,
    };
    End end = End::done;
    std::string message; // of a failure
    // A line failed in a way another run may not repeat (out of memory, say) or ran out of time.
    bool unsure = false;
    // It looked for a function among the other sheets (or would have, had there been any).
    bool readOtherSheets = false;
    // A function of another sheet defined one that the parts after this one may call.
    bool definedForOtherSheets = false;
    std::int64_t steps = 0;
    // When it ran out of time: the message of the failure that gave.
    std::string timeMessage;
    LineContext::Written written;
    // By the sheet's line index, one for each line given one: the last it was given.
    std::vector<std::pair<std::size_t, LineResult>> results;
};

} // namespace vell
