#include "Sheet/SheetUnits.h"

#include <algorithm>
#include <limits>

namespace vell {

namespace {

constexpr std::size_t chunkUnits = 128;
// Room between two labels when all are given again: a place may then be split this many times, about,
// before they are given again.
constexpr std::uint64_t labelSpacing = std::uint64_t{1} << 32;

} // namespace

SheetUnits::~SheetUnits() {
    clear();
}

void SheetUnits::clear() {
    for (SheetUnit* unit = first_; unit;) {
        SheetUnit* next = unit->next;
        delete unit;
        unit = next;
    }
    first_ = last_ = nullptr;
    lines_ = bytes_ = 0;
    chunks_.clear();
    changed(0);
}

void SheetUnits::renumber(UnitChunk& chunk, std::size_t from) {
    std::size_t line =
        from == 0 ? 0 : chunk.units[from - 1]->lineInChunk + chunk.units[from - 1]->lineCount();
    for (std::size_t slot = from; slot < chunk.units.size(); ++slot) {
        SheetUnit& unit = *chunk.units[slot];
        unit.chunk = &chunk;
        unit.slot = static_cast<std::uint32_t>(slot);
        unit.lineInChunk = static_cast<std::uint32_t>(line);
        line += unit.lineCount();
    }
}

void SheetUnits::relabel() {
    std::uint64_t label = 0;
    for (SheetUnit* unit = first_; unit; unit = unit->next)
        unit->label = label += labelSpacing;
}

void SheetUnits::insert(SheetUnit* after, std::vector<std::unique_ptr<SheetUnit>> units) {
    if (units.empty()) return;
    SheetUnit* const before = after ? after->next : first_;
    const std::uint64_t low = after ? after->label : 0;
    const std::uint64_t high = before ? before->label : std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t count = units.size();
    const std::uint64_t step = (high - low) / (count + 1);

    // Linked in, labelled, and counted.
    SheetUnit* previous = after;
    std::vector<SheetUnit*> added;
    added.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        SheetUnit* unit = units[i].release();
        unit->previous = previous;
        unit->label = low + step * (i + 1);
        if (previous)
            previous->next = unit;
        else
            first_ = unit;
        previous = unit;
        lines_ += unit->lineCount();
        bytes_ += unit->bytes;
        added.push_back(unit);
    }
    previous->next = before;
    if (before)
        before->previous = previous;
    else
        last_ = previous;
    if (step == 0) relabel();

    // Into the chunk of the unit before, or the first one.
    if (chunks_.empty()) {
        chunks_.push_back(std::make_unique<UnitChunk>());
        chunks_.back()->index = 0;
    }
    UnitChunk& chunk = after ? *after->chunk : *chunks_.front();
    const std::size_t at = after ? after->slot + std::size_t{1} : 0;
    chunk.units.insert(chunk.units.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    for (const SheetUnit* unit : added) {
        chunk.lines += unit->lineCount();
        chunk.bytes += unit->bytes;
    }
    renumber(chunk, at);
    changed(chunk.index);
    if (chunk.units.size() <= 2 * chunkUnits) return;

    // Split into chunks of about the usual size.
    std::vector<SheetUnit*> all = std::move(chunk.units);
    const std::size_t pieces = (all.size() + chunkUnits - 1) / chunkUnits;
    std::vector<std::unique_ptr<UnitChunk>> made;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        auto part = std::make_unique<UnitChunk>();
        const std::size_t begin = all.size() * piece / pieces;
        const std::size_t end = all.size() * (piece + 1) / pieces;
        part->units.assign(all.begin() + static_cast<std::ptrdiff_t>(begin),
                           all.begin() + static_cast<std::ptrdiff_t>(end));
        for (const SheetUnit* unit : part->units) {
            part->lines += unit->lineCount();
            part->bytes += unit->bytes;
        }
        renumber(*part, 0);
        made.push_back(std::move(part));
    }
    const std::size_t index = chunk.index;
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(index));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(index),
                   std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    for (std::size_t i = index; i < chunks_.size(); ++i)
        chunks_[i]->index = i;
}

std::unique_ptr<SheetUnit> SheetUnits::remove(SheetUnit* unit) {
    if (unit->previous)
        unit->previous->next = unit->next;
    else
        first_ = unit->next;
    if (unit->next)
        unit->next->previous = unit->previous;
    else
        last_ = unit->previous;
    unit->previous = unit->next = nullptr;
    lines_ -= unit->lineCount();
    bytes_ -= unit->bytes;

    UnitChunk& chunk = *unit->chunk;
    chunk.units.erase(chunk.units.begin() + unit->slot);
    chunk.lines -= unit->lineCount();
    chunk.bytes -= unit->bytes;
    renumber(chunk, unit->slot);
    unit->chunk = nullptr;
    changed(chunk.index);
    if (chunk.units.empty()) {
        const std::size_t index = chunk.index;
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(index));
        for (std::size_t i = index; i < chunks_.size(); ++i)
            chunks_[i]->index = i;
    }
    return std::unique_ptr<SheetUnit>(unit);
}

void SheetUnits::settle() const {
    if (settled_) return;
    // The starts before the first chunk changed are as they were.
    const std::size_t count = chunks_.size();
    const std::size_t from = std::min(changedFrom_, std::min(count, lineStarts_.size() - 1));
    lineStarts_.resize(count + 1);
    byteStarts_.resize(count + 1);
    for (std::size_t i = from; i < count; ++i) {
        lineStarts_[i + 1] = lineStarts_[i] + chunks_[i]->lines;
        byteStarts_[i + 1] = byteStarts_[i] + chunks_[i]->bytes;
    }
    changedFrom_ = count;
    settled_ = true;
}

void SheetUnits::changed(std::size_t chunk) {
    changedFrom_ = std::min(changedFrom_, chunk);
    settled_ = false;
}

std::size_t SheetUnits::firstLine(const SheetUnit& unit) const {
    settle();
    return lineStarts_[unit.chunk->index] + unit.lineInChunk;
}

std::pair<SheetUnit*, std::size_t> SheetUnits::unitAt(std::size_t line) const {
    if (line >= lines_) return {nullptr, 0};
    settle();
    const auto found = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), line);
    const auto index = static_cast<std::size_t>(found - lineStarts_.begin()) - 1;
    const std::size_t inChunk = line - lineStarts_[index];
    const auto& units = chunks_[index]->units;
    const auto unit =
        std::upper_bound(units.begin(), units.end(), inChunk,
                         [](std::size_t at, const SheetUnit* in) { return at < in->lineInChunk; }) -
        1;
    return {*unit, inChunk - (*unit)->lineInChunk};
}

std::size_t SheetUnits::lineOfByte(std::size_t offset) const {
    if (lines_ == 0) return 0;
    if (offset >= bytes_) return lines_ - 1;
    settle();
    const auto found = std::upper_bound(byteStarts_.begin(), byteStarts_.end(), offset);
    const auto index = static_cast<std::size_t>(found - byteStarts_.begin()) - 1;
    std::size_t byte = byteStarts_[index];
    std::size_t line = lineStarts_[index];
    for (const SheetUnit* unit : chunks_[index]->units) {
        if (offset < byte + unit->bytes) {
            for (const SheetLine& in : unit->lines) {
                if (offset < byte + in.text.size() + 1) return line;
                byte += in.text.size() + 1;
                ++line;
            }
        }
        byte += unit->bytes;
        line += unit->lineCount();
    }
    return lines_ - 1;
}

std::size_t SheetUnits::offsetOf(std::size_t line) const {
    if (line >= lines_) return bytes_;
    settle();
    const auto found = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), line);
    const auto index = static_cast<std::size_t>(found - lineStarts_.begin()) - 1;
    std::size_t byte = byteStarts_[index];
    std::size_t start = lineStarts_[index];
    for (const SheetUnit* unit : chunks_[index]->units) {
        if (line < start + unit->lineCount()) {
            for (std::size_t i = 0; i < line - start; ++i)
                byte += unit->lines[i].text.size() + 1;
            return byte;
        }
        byte += unit->bytes;
        start += unit->lineCount();
    }
    return bytes_;
}

} // namespace vell
