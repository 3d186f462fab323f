#pragma once

// One top-level node of a sheet (a blank line, a note, a line, or a block with its body) with its
// lines, as a sheet evaluated in parts keeps it from one evaluation to the next: what its last run read
// of the lines above it and what it wrote for the lines below, and, of each of its lines, the units that
// gave the line its value and its result and those that read its value by number.

#include "Engine/Value.h"
#include "Sheet/LineContext.h"
#include "Sheet/LineReading.h"
#include "Sheet/ProgramNode.h"
#include "Sheet/SheetResults.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell {

class SheetUnit;
struct NameSlot;
struct UnitChunk;

// Units in document order.
class UnitList {
public:
    bool empty() const { return units_.empty(); }
    auto begin() const { return units_.begin(); }
    auto end() const { return units_.end(); }
    // Keeps the order; nothing when the unit is in already.
    void insert(SheetUnit* unit);
    void erase(const SheetUnit* unit);
    bool contains(const SheetUnit* unit) const;
    // The last unit before the place, and the first after it; null for none.
    SheetUnit* before(std::uint64_t label) const;
    SheetUnit* after(std::uint64_t label) const;
    // The units after `from` up to and including `through` (the end when null).
    template <typename F>
    void eachBetween(std::uint64_t from, const SheetUnit* through, F&& f) const;

private:
    std::vector<SheetUnit*>::const_iterator firstAfter(std::uint64_t label) const;
    std::vector<SheetUnit*> units_;
};

// A line of the sheet, which stays the same object while its unit is part of the sheet.
struct SheetLine {
    std::string text;
    SheetUnit* unit = nullptr;
    // What the last run of its own unit gave it: a value, and a result (null for none).
    std::optional<Value> value;
    SheetResults::Entry result;
    // The units after its own that called a function whose body holds the line and gave it a value or
    // a result then, in document order (see UnitWrites::lines).
    UnitList valueCallers;
    UnitList resultCallers;
    // The units that read its value by its number.
    UnitList readers;
    // The result the line shows: that of the last unit to give it one.
    SheetResults::Entry shown;
};

// What a unit's run gave one of its own lines.
struct OwnLine {
    std::optional<Value> value;
    SheetResults::Entry result; // null for none
};

// What a unit's run read of the lines above it.
struct UnitReads {
    struct Name {
        NameSlot* slot;
        std::optional<Value> value;
    };
    struct Line {
        std::int64_t number;
        SheetLine* line; // null for a number outside the sheet
        std::optional<Value> value;
    };
    struct Function {
        NameSlot* slot;
        // Held, so that no other function takes its place in memory and passes for it.
        std::shared_ptr<const ProgramFunction> function;
    };
    std::vector<Name> names;
    std::optional<std::optional<Value>> previous;
    std::optional<RunningSum::Settled> block;
    std::optional<RunningSum::Settled> sheet;
    std::vector<Line> lines;
    // Numbers of lines whose values the unit's run had stored itself when it read them.
    std::vector<std::int64_t> ownLines;
    std::vector<Function> functions;
    bool others = false;
};

// What a unit's run wrote for the lines below it, besides what it gave its own lines (which they keep).
struct UnitWrites {
    struct Line {
        SheetLine* line;
        std::optional<Value> value;
        SheetResults::Entry result; // null when it gave the line none
    };
    std::vector<std::pair<NameSlot*, Value>> names;
    std::optional<Value> previous;
    bool clearsBlock = false;
    // The top-level numbers it added to the sheet's sum, in order: each was added to the block's sum too,
    // which those from `blockFrom` on are still part of after its last clear.
    std::vector<Value> sheet;
    std::size_t blockFrom = 0;
    // What it gave lines of other units: those of the bodies of the functions it called.
    std::vector<Line> lines;
    std::vector<std::pair<NameSlot*, std::shared_ptr<const ProgramFunction>>> functions;

    std::span<const Value> block() const { return std::span<const Value>(sheet).subspan(blockFrom); }
};

// The units that write and read a name, or a function's name.
struct NameSlot {
    std::string name;
    UnitList writers;
    UnitList readers;
};

class SheetUnit {
public:
    // Neighbours in document order, and the place: larger further down.
    SheetUnit* previous = nullptr;
    SheetUnit* next = nullptr;
    std::uint64_t label = 0;
    // Where it stands in the index of the units (see SheetUnits).
    UnitChunk* chunk = nullptr;
    std::uint32_t slot = 0;
    std::size_t lineInChunk = 0; // of its first line, among the chunk's

    // A vector made once: its lines stay where they are.
    std::vector<SheetLine> lines;
    ProgramNode::Case kind = ProgramNode::Case::blank;
    std::string_view text; // of a line: its trimmed text
    ProgramNodes nodes;    // of a block: read from its own lines, numbered from its first
    std::size_t bytes = 0; // of its lines, each with the line break after it
    LineReadings readings;

    UnitReads reads;
    UnitWrites writes;
    std::int64_t steps = 0;

    bool alive = true;
    // To be run, not only checked: new, or its last run is not to be kept.
    bool forced = true;
    bool queued = false;

    std::size_t lineCount() const { return lines.size(); }
    // What it gave a line of another unit, or null.
    const UnitWrites::Line* writeFor(const SheetLine* line) const {
        for (const UnitWrites::Line& write : writes.lines)
            if (write.line == line) return &write;
        return nullptr;
    }
};

inline std::vector<SheetUnit*>::const_iterator UnitList::firstAfter(std::uint64_t label) const {
    if (units_.empty() || units_.back()->label <= label) return units_.end();
    return std::upper_bound(units_.begin(), units_.end(), label,
                            [](std::uint64_t at, const SheetUnit* unit) { return at < unit->label; });
}

inline void UnitList::insert(SheetUnit* unit) {
    if (units_.empty() || units_.back()->label < unit->label) {
        units_.push_back(unit);
        return;
    }
    const auto at =
        std::lower_bound(units_.begin(), units_.end(), unit->label,
                         [](const SheetUnit* in, std::uint64_t label) { return in->label < label; });
    if (at != units_.end() && *at == unit) return;
    units_.insert(at, unit);
}

inline void UnitList::erase(const SheetUnit* unit) {
    const auto at =
        std::lower_bound(units_.begin(), units_.end(), unit->label,
                         [](const SheetUnit* in, std::uint64_t label) { return in->label < label; });
    if (at != units_.end() && *at == unit) units_.erase(at);
}

inline bool UnitList::contains(const SheetUnit* unit) const {
    const auto at =
        std::lower_bound(units_.begin(), units_.end(), unit->label,
                         [](const SheetUnit* in, std::uint64_t label) { return in->label < label; });
    return at != units_.end() && *at == unit;
}

inline SheetUnit* UnitList::before(std::uint64_t label) const {
    if (units_.empty()) return nullptr;
    if (units_.back()->label < label) return units_.back();
    const auto at =
        std::lower_bound(units_.begin(), units_.end(), label,
                         [](const SheetUnit* in, std::uint64_t place) { return in->label < place; });
    return at == units_.begin() ? nullptr : *(at - 1);
}

inline SheetUnit* UnitList::after(std::uint64_t label) const {
    const auto at = firstAfter(label);
    return at == units_.end() ? nullptr : *at;
}

template <typename F>
void UnitList::eachBetween(std::uint64_t from, const SheetUnit* through, F&& f) const {
    // Copied first: f may change the lists.
    std::vector<SheetUnit*> found;
    for (auto at = firstAfter(from); at != units_.end() && (!through || (*at)->label <= through->label); ++at)
        found.push_back(*at);
    for (SheetUnit* unit : found)
        f(*unit);
}

} // namespace vell
