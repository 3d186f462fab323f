#pragma once

// The units of a sheet in document order: linked to their neighbours, each with a label that grows down
// the sheet (so that two units compare without counting lines), and indexed by line and by byte in
// chunks, so that finding the unit of a line, or the line of a unit, costs a chunk's units and a search
// among the chunks rather than the lines above. Owns the units; a unit taken out is handed back.
//
// Invariant, kept by insert() and remove(): the units linked from first() are in document order with
// labels that grow strictly down the sheet; each unit's chunk, slot and lineInChunk name its place among
// the chunks, in the same order; lineCount() and byteCount() are those of all the units' lines.

#include "Sheet/SheetUnit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vell {

struct UnitChunk {
    std::vector<SheetUnit*> units;
    std::size_t lines = 0;
    std::size_t bytes = 0;
    std::size_t index = 0; // among the chunks
};

class SheetUnits {
public:
    SheetUnits() = default;
    SheetUnits(const SheetUnits&) = delete;
    SheetUnits& operator=(const SheetUnits&) = delete;
    ~SheetUnits();

    bool empty() const { return first_ == nullptr; }
    SheetUnit* first() const { return first_; }
    SheetUnit* last() const { return last_; }
    std::size_t lineCount() const { return lines_; }
    // Of every line, each with the line break after it: one byte more than the text.
    std::size_t byteCount() const { return bytes_; }

    // Puts the units after `after` (first when null), in their order, with labels between their
    // neighbours'.
    void insert(SheetUnit* after, std::vector<std::unique_ptr<SheetUnit>> units);
    // Takes the unit out of the sheet.
    std::unique_ptr<SheetUnit> remove(SheetUnit* unit);
    // Takes every unit out.
    void clear();

    // The sheet's index of the unit's first line.
    std::size_t firstLine(const SheetUnit& unit) const;
    // The unit that holds the line at the index, with the line's index in the unit; null past the end.
    std::pair<SheetUnit*, std::size_t> unitAt(std::size_t line) const;
    SheetLine* lineAt(std::size_t line) const {
        const auto [unit, index] = unitAt(line);
        return unit ? &unit->lines[index] : nullptr;
    }
    // The index of the line that holds the byte at the offset (the byte after the last line: the last).
    std::size_t lineOfByte(std::size_t offset) const;
    // The offset of the first byte of the line at the index.
    std::size_t offsetOf(std::size_t line) const;

private:
    void settle() const;
    // The chunk at the index and those after it changed in size or place.
    void changed(std::size_t chunk);
    void relabel();
    void renumber(UnitChunk& chunk, std::size_t from);

    SheetUnit* first_ = nullptr;
    SheetUnit* last_ = nullptr;
    std::size_t lines_ = 0;
    std::size_t bytes_ = 0;
    std::vector<std::unique_ptr<UnitChunk>> chunks_;
    // The first line and byte of each chunk, once worked out after a change.
    mutable std::vector<std::size_t> lineStarts_{0};
    mutable std::vector<std::size_t> byteStarts_{0};
    mutable std::size_t changedFrom_ = 0;
    mutable bool settled_ = false;
};

} // namespace vell
