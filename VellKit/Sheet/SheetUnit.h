#pragma once

// One top-level node of a sheet (a blank line, a note, a line, or a block with its body) with its
// lines, as a sheet evaluated in parts keeps it from one evaluation to the next: what its last run read
// of the lines above it and what it wrote for the lines below, and, of each of its lines, the units that
// gave the line its value and its result and those that read its value by number.

#include "Engine/Value.h"
#include "Sheet/LineContext.h"
#include "Sheet/LineReading.h"
#include "Sheet/PackedList.h"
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

// An optional value that most of its holders lack, kept on the heap when there is one, so that the
// holders (one for each unit or line of a sheet) stay small.
template <typename T>
class RareOptional {
public:
    RareOptional() = default;
    RareOptional(const RareOptional& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    RareOptional(RareOptional&&) noexcept = default;
    RareOptional& operator=(const RareOptional& other) {
        value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    RareOptional& operator=(RareOptional&&) noexcept = default;
    RareOptional& operator=(T value) {
        if (value_)
            *value_ = std::move(value);
        else
            value_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }

private:
    std::unique_ptr<T> value_;
};

// A line of the sheet, which stays the same object while its unit is part of the sheet.
struct SheetLine {
    // The units besides its own that have to do with the line: few lines have any.
    struct Links {
        // The units after its own that called a function whose body holds the line and gave it a value
        // or a result then, in document order (see UnitWrites::lines).
        UnitList valueCallers;
        UnitList resultCallers;
        // The units that read its value by its number.
        UnitList readers;
    };

    std::string text;
    SheetUnit* unit = nullptr;
    // What the last run of its own unit gave it: a result (null for none), and a value (see value()).
    SheetResults::Entry result;
    // The result the line shows: that of the last unit to give it one.
    SheetResults::Entry shown;
    // Null while no other unit has to do with the line.
    std::unique_ptr<Links> links;

    bool hasValue() const { return valueIsResult_ || otherValue_; }
    const Value* valuePointer() const {
        if (valueIsResult_) return result->outcome.as<Value>();
        return otherValue_ ? &*otherValue_ : nullptr;
    }
    std::optional<Value> value() const {
        if (valueIsResult_) return *result->outcome.as<Value>();
        return otherValue_ ? std::optional<Value>(*otherValue_) : std::nullopt;
    }
    // Given once the result is: a value that is the result's is not kept twice.
    void setValue(std::optional<Value> value) {
        const Value* shown = result ? result->outcome.as<Value>() : nullptr;
        valueIsResult_ = value && shown && identical(*shown, *value);
        if (valueIsResult_ || !value)
            otherValue_.reset();
        else
            otherValue_ = std::move(*value);
    }

    const UnitList& valueCallers() const { return links ? links->valueCallers : noUnits(); }
    const UnitList& resultCallers() const { return links ? links->resultCallers : noUnits(); }
    const UnitList& readers() const { return links ? links->readers : noUnits(); }
    // The lists, to change.
    Links& linked() {
        if (!links) links = std::make_unique<Links>();
        return *links;
    }

private:
    static const UnitList& noUnits() {
        static const UnitList none;
        return none;
    }

    // A value other than the result's: a line run many times keeps the last value it had and the last
    // result, which may be a failure.
    RareOptional<Value> otherValue_;
    bool valueIsResult_ = false;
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
    PackedList<Name> names;
    RareOptional<std::optional<Value>> previous;
    RareOptional<RunningSum::Settled> block;
    RareOptional<RunningSum::Settled> sheet;
    PackedList<Line> lines;
    // Numbers of lines whose values the unit's run had stored itself when it read them.
    PackedList<std::int64_t> ownLines;
    PackedList<Function> functions;
    bool others = false;
};

// What a unit's run wrote for the lines below it, besides what it gave its own lines (which they keep).
struct UnitWrites {
    struct Line {
        SheetLine* line;
        std::optional<Value> value;
        SheetResults::Entry result; // null when it gave the line none
    };
    PackedList<std::pair<NameSlot*, Value>> names;
    // The previous answer it left: most often the value of its last line, and then kept only there.
    RareOptional<Value> previous;
    bool previousIsLastLine = false;
    bool clearsBlock = false;
    // The top-level numbers it added to the sheet's sum, in order: each was added to the block's sum too,
    // which those from `blockFrom` on are still part of after its last clear. When it added only the
    // value of its last line, that is kept there.
    std::uint32_t blockFrom = 0;
    bool sheetIsLastLine = false;
    PackedList<Value> sheet;
    // What it gave lines of other units: those of the bodies of the functions it called.
    PackedList<Line> lines;
    PackedList<std::pair<NameSlot*, std::shared_ptr<const ProgramFunction>>> functions;

    // The numbers, given the value of the unit's last line.
    std::span<const Value> sheetAdded(const Value* last) const {
        if (sheetIsLastLine) return {last, 1};
        return {sheet.data(), sheet.size()};
    }
    std::span<const Value> blockAdded(const Value* last) const { return sheetAdded(last).subspan(blockFrom); }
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
    std::uint32_t lineInChunk = 0; // of its first line, among the chunk's

    // A list made once: its lines stay where they are.
    PackedList<SheetLine> lines;
    // Of a block: read from its own lines, numbered from its first; null for a line on its own.
    std::unique_ptr<const ProgramNodes> nodes;
    std::uint32_t bytes = 0; // of its lines, each with the line break after it
    std::int32_t steps = 0;
    LineReadings readings;

    UnitReads reads;
    UnitWrites writes;

    ProgramNode::Case kind = ProgramNode::Case::blank;
    bool alive = true;
    // To be run, not only checked: new, or its last run is not to be kept.
    bool forced = true;
    bool queued = false;

    std::size_t lineCount() const { return lines.size(); }
    // The previous answer its last run left for the lines below it, if it left one.
    bool leavesPrevious() const { return writes.previousIsLastLine || writes.previous; }
    std::optional<Value> previousLeft() const {
        if (writes.previousIsLastLine) return lines.back().value();
        return writes.previous ? std::optional<Value>(*writes.previous) : std::nullopt;
    }
    // The top-level numbers its last run added to the running sums.
    std::span<const Value> sheetAdded() const { return writes.sheetAdded(lines.back().valuePointer()); }
    std::span<const Value> blockAdded() const { return writes.blockAdded(lines.back().valuePointer()); }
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
