/*
 * Records, for each name and function slot, which units write and read it, and answers what a unit
 * finds at its place in the sheet (a name, a function, the previous answer, a running sum, a line
 * by number) by asking the slot's writers or walking up the units. readsHold checks a unit's
 * recorded reads against what it would find now, and commit swaps a unit's reads and writes for
 * those of a new run, marking the readers whose inputs changed. remove, linesMovedFrom and
 * othersChanged mark readers after changes to the text or the other sheets. quiet_ turns marking
 * off for the length of one commit; walked_ counts the units walked, shown_ collects lines whose
 * shown result changed, and steps_ totals the steps of all kept runs.
 */
#include "Sheet/SheetGraph.h"

#include <algorithm>

namespace vell {

namespace {

// Linear search over key–value pairs by key; returns end() when the key is absent.
template <typename Entries, typename Key>
auto findEntry(Entries& entries, const Key& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const auto& entry) { return entry.first == key; });
}

// The four-iterator std::equal also requires equal lengths, so a shorter list never matches a
// prefix of a longer one.
bool sameValues(std::span<const Value> a, std::span<const Value> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Value& x, const Value& y) { return identical(x, y); });
}

// Two absent sums match, an absent and a present one never do, and two present ones match by
// Settled::identical.
bool sameSettled(const RareOptional<RunningSum::Settled>& a, const RareOptional<RunningSum::Settled>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->identical(*b);
}

// The same function: a def run again gives the one it gave, so that its callers need no run.
bool sameFunction(const ProgramFunction& a, const ProgramFunction& b) {
    // Every part of the definition is compared except the pointer itself, so a def run again with
    // the same text and place counts as the same function.
    return a.name == b.name && a.params == b.params && a.body == b.body && a.home == b.home &&
           a.part == b.part;
}

// Returns a pointer into the unit's writes, which goes stale once commit replaces them; null when
// the unit wrote nothing to the slot.
const Value* writtenName(const SheetUnit& unit, const NameSlot* slot) {
    for (const auto& [written, value] : unit.writes.names)
        if (written == slot) return &value;
    return nullptr;
}

const std::shared_ptr<const ProgramFunction>* writtenFunction(const SheetUnit& unit, const NameSlot* slot) {
    for (const auto& [written, function] : unit.writes.functions)
        if (written == slot) return &function;
    return nullptr;
}

} // namespace

// Finds the slot by its hashed name or makes one with no readers and no writers; names and
// functions live in separate maps, so one text can have a slot in each.
NameSlot& SheetGraph::name(HashedName name) {
    if (const auto found = names_.find(name); found != names_.end()) return found->second;
    return names_.emplace(std::string(name.name), NameSlot{std::string(name.name), {}, {}}).first->second;
}

NameSlot& SheetGraph::function(HashedName name) {
    if (const auto found = functions_.find(name); found != functions_.end()) return found->second;
    return functions_.emplace(std::string(name.name), NameSlot{std::string(name.name), {}, {}}).first->second;
}

// The value comes from the last writer above the unit; with no writer above, the name is unset
// here.
std::optional<Value> SheetGraph::nameAt(const NameSlot& slot, const SheetUnit& at) const {
    const SheetUnit* writer = slot.writers.before(at.label);
    if (!writer) return std::nullopt;
    const Value* value = writtenName(*writer, &slot);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

const std::shared_ptr<const ProgramFunction>* SheetGraph::functionAt(const NameSlot& slot,
                                                                     const SheetUnit& at) const {
    const SheetUnit* writer = slot.writers.before(at.label);
    return writer ? writtenFunction(*writer, &slot) : nullptr;
}

// Walks up until the first unit that leaves a previous answer; none above gives no answer.
std::optional<Value> SheetGraph::previousAt(const SheetUnit& at) const {
    for (const SheetUnit* unit = at.previous; unit; unit = unit->previous) {
        ++walked_;
        if (unit->leavesPrevious()) return unit->previousLeft();
    }
    return std::nullopt;
}

// Example: units A (clears the block), B, C above D give after = [C, B, A], and the sum is A's,
// B's and C's additions in that order. If B had read the sum s instead, after = [C, B] and the sum
// is s plus B's and C's additions, because a reader's recorded sum already covers everything above
// it.
RunningSum::Settled SheetGraph::blockAt(const SheetUnit& at) const {
    // Back to where the block begins, or to a unit that read the sum before it; then the values after.
    std::vector<const SheetUnit*> after;
    RunningSum::Settled sum;
    for (const SheetUnit* unit = at.previous; unit; unit = unit->previous) {
        ++walked_;
        if (unit->writes.clearsBlock) {
            after.push_back(unit);
            break;
        }
        if (unit->reads.block) {
            sum = *unit->reads.block;
            after.push_back(unit);
            break;
        }
        after.push_back(unit);
    }
    for (auto unit = after.rbegin(); unit != after.rend(); ++unit)
        sum.add((*unit)->blockAdded());
    return sum;
}

// Like blockAt, but nothing clears the sheet's sum: the walk stops only at a unit that read it, or
// at the top.
RunningSum::Settled SheetGraph::sheetAt(const SheetUnit& at) const {
    std::vector<const SheetUnit*> after;
    RunningSum::Settled sum;
    for (const SheetUnit* unit = at.previous; unit; unit = unit->previous) {
        ++walked_;
        after.push_back(unit);
        if (unit->reads.sheet) {
            sum = *unit->reads.sheet;
            break;
        }
    }
    for (auto unit = after.rbegin(); unit != after.rend(); ++unit) {
        // A failed sum stays failed whatever comes after.
        if (sum.failure != SumFailure::none) break;
        sum.add((*unit)->sheetAdded());
    }
    return sum;
}

// Example: the line's own unit is 3, and a caller at 5 gave it a value. A unit at 4 finds the own
// value, a unit at 7 finds caller 5's write, and a unit at 2 finds nothing. A caller above the
// line's unit does not hide the unit's own value.
std::optional<Value> SheetGraph::valueAt(const SheetLine& line, const SheetUnit& at) const {
    // The last before it of the line's unit and the callers that gave it a value.
    const SheetUnit* caller = line.valueCallers().before(at.label);
    if (line.hasValue() && line.unit->label < at.label && (!caller || caller->label < line.unit->label))
        return line.value();
    if (!caller) return std::nullopt;
    const UnitWrites::Line* write = caller->writeFor(&line);
    return write ? write->value : std::nullopt;
}

// Like valueAt, but it includes last itself (label + 1 and <=), so it gives the result shown once
// last has run; null when nothing gave one.
SheetResults::Entry SheetGraph::resultThrough(const SheetLine& line, const SheetUnit& last) const {
    const SheetUnit* caller = line.resultCallers().before(last.label + 1);
    if (line.result && line.unit->label <= last.label && (!caller || caller->label < line.unit->label))
        return line.result;
    if (!caller) return nullptr;
    const UnitWrites::Line* write = caller->writeFor(&line);
    return write ? write->result : nullptr;
}

// The line's own unit gives a value only when it holds one; any other unit gives one only as one
// of its value callers.
bool SheetGraph::givesValue(const SheetLine& line, const SheetUnit& unit) {
    return line.unit == &unit ? line.hasValue() : line.valueCallers().contains(&unit);
}

// Numbers are 1-based; zero, negative numbers or those past the last line name no line.
SheetLine* SheetGraph::lineNumbered(std::int64_t number) const {
    if (number < 1 || static_cast<std::uint64_t>(number) > units_.lineCount()) return nullptr;
    return units_.lineAt(static_cast<std::size_t>(number - 1));
}

// Reads are checked cheapest first, and the first that differs ends the check. found keeps the
// block and sheet sums computed here for the caller. Functions compare by pointer, which is why
// commit keeps the old pointer for a same function. The relinking below happens only once every
// read holds, so a unit that is to run keeps its old links until its run is committed.
bool SheetGraph::readsHold(SheetUnit& unit, bool othersChanged, Sums& found) {
    found = {};
    UnitReads& reads = unit.reads;
    if (reads.others && othersChanged) return false;
    for (const auto& read : reads.names)
        if (!identical(nameAt(*read.slot, unit), read.value)) return false;
    if (reads.previous && !identical(previousAt(unit), *reads.previous)) return false;
    for (const auto& read : reads.functions) {
        const auto* now = functionAt(*read.slot, unit);
        if ((now ? now->get() : nullptr) != read.function.get()) return false;
    }
    for (const auto& read : reads.lines) {
        SheetLine* now = lineNumbered(read.number);
        // A number that names a line the unit gives a value itself now reads what its run stores.
        if (now != read.line && now && givesValue(*now, unit)) return false;
        if (!identical(now ? valueAt(*now, unit) : std::nullopt, read.value)) return false;
    }
    if (reads.block && !reads.block->identical(*(found.block = blockAt(unit)))) return false;
    if (reads.sheet && !reads.sheet->identical(*(found.sheet = sheetAt(unit)))) return false;
    // Every read holds: numbers that name other lines now read those.
    for (auto& read : reads.lines) {
        SheetLine* now = lineNumbered(read.number);
        if (now == read.line) continue;
        if (read.line && read.line->links) read.line->links->readers.erase(&unit);
        if (now) now->linked().readers.insert(&unit);
        read.line = now;
    }
    return true;
}

// Only readers between this unit and the next writer below it are marked; readers past that writer
// find its value, not this one's.
void SheetGraph::markReaders(const NameSlot& slot, const SheetUnit& unit) {
    if (quiet_) return;
    slot.readers.eachBetween(unit.label, slot.writers.after(unit.label),
                             [this](SheetUnit& reader) { mark(reader); });
}

// Marking stops at the first unit that leaves its own previous answer, which hides this one from
// the units below it; that unit is still marked if it reads the answer first. The walk also stops
// at horizon_.
void SheetGraph::markPreviousReaders(const SheetUnit& unit) {
    if (quiet_) return;
    for (SheetUnit* after = unit.next; after && after != horizon_; after = after->next) {
        ++walked_;
        if (after->reads.previous) mark(*after);
        if (after->leavesPrevious()) break;
    }
}

void SheetGraph::markBlockReader(const SheetUnit& unit) {
    if (quiet_) return;
    // The next unit that reads the sum, unless the block begins again before it.
    SheetUnit* reader = blockReaders_.after(unit.label);
    // Only one reader is marked: the readers below it start from the sum it recorded, and they are
    // marked in turn when its run commits a changed sum.
    if (!reader) return;
    const SheetUnit* clear = blockClears_.after(unit.label);
    if (clear && clear->label < reader->label) return;
    mark(*reader);
}

void SheetGraph::markSheetReader(const SheetUnit& unit) {
    if (quiet_) return;
    // As with the block, the next reader is enough, since the readers below it build on what it
    // read.
    if (SheetUnit* reader = sheetReaders_.after(unit.label)) mark(*reader);
}

void SheetGraph::markLineReaders(const SheetLine& line, const SheetUnit& unit) {
    if (quiet_ || line.readers().empty()) return;
    // The readers affected reach down to the next unit that gives the line a value, either a
    // caller or the line's own unit, whichever comes first below this unit.
    const SheetUnit* next = line.valueCallers().after(unit.label);
    if (line.hasValue() && line.unit->label > unit.label && (!next || line.unit->label < next->label))
        next = line.unit;
    line.readers().eachBetween(unit.label, next, [this](SheetUnit& reader) { mark(reader); });
}

void SheetGraph::showLast(SheetLine& line) {
    // The last of the line's unit and the callers that gave it a result.
    SheetResults::Entry shown = line.result;
    if (!line.resultCallers().empty()) {
        const SheetUnit* last = *(line.resultCallers().end() - 1);
        if (!shown || last->label > line.unit->label)
            if (const UnitWrites::Line* write = last->writeFor(&line)) shown = write->result;
    }
    // The entry is compared, not the result it holds, so commit's reuse of an identical entry
    // keeps an unchanged line out of shown_.
    if (shown == line.shown) return;
    line.shown = std::move(shown);
    shown_.push_back(&line);
}

// own holds one entry for each of the unit's lines and must not be empty, since its last entry is
// read below. The unit's old reads and writes stay in place until near the end, because the
// comparisons below need what the unit left before this run. With all set, quiet_ stops all
// marking for this commit, since every unit runs anyway.
void SheetGraph::commit(SheetUnit& unit, UnitReads reads, UnitWrites writes, std::span<OwnLine> own,
                        std::int64_t steps, bool all) {
    quiet_ = all;
    UnitReads& was = unit.reads;
    UnitWrites& wrote = unit.writes;

    // --- What it reads: it joins and leaves the lists of readers.
    for (const auto& read : was.names)
        if (std::none_of(reads.names.begin(), reads.names.end(),
                         [&](const auto& r) { return r.slot == read.slot; }))
            read.slot->readers.erase(&unit);
    for (const auto& read : reads.names)
        read.slot->readers.insert(&unit);
    for (const auto& read : was.functions)
        if (std::none_of(reads.functions.begin(), reads.functions.end(),
                         [&](const auto& r) { return r.slot == read.slot; }))
            read.slot->readers.erase(&unit);
    for (const auto& read : reads.functions)
        read.slot->readers.insert(&unit);
    // A line link is dropped only when the new run no longer reads that same line; the readers of
    // any other line are kept.
    for (const auto& read : was.lines)
        if (read.line && read.line->links &&
            std::none_of(reads.lines.begin(), reads.lines.end(),
                         [&](const auto& r) { return r.line == read.line; }))
            read.line->links->readers.erase(&unit);
    for (const auto& read : reads.lines)
        if (read.line) read.line->linked().readers.insert(&unit);
    // Puts the unit in a list or takes it out, according to whether this run needs it there.
    const auto member = [&](UnitList& list, bool in) {
        if (in)
            list.insert(&unit);
        else
            list.erase(&unit);
    };
    member(blockReaders_, reads.block.has_value());
    member(sheetReaders_, reads.sheet.has_value());
    member(lineReaders_, !reads.lines.empty() || !reads.ownLines.empty());
    member(othersReaders_, reads.others);
    member(blockClears_, writes.clearsBlock);

    // --- What it writes: the readers of what changed are marked.
    // Names.
    for (auto& [slot, value] : writes.names) {
        // A slot it wrote before marks readers only on a changed value. A new slot is compared
        // with what readers found from the writers above, and a dropped one is compared the same
        // way after its writer is removed.
        if (const auto old = findEntry(wrote.names, slot); old != wrote.names.end()) {
            if (!identical(old->second, value)) markReaders(*slot, unit);
            continue;
        }
        slot->writers.insert(&unit);
        if (!quiet_ && !identical(nameAt(*slot, unit), value)) markReaders(*slot, unit);
    }
    for (auto& [slot, value] : wrote.names) {
        if (findEntry(writes.names, slot) != writes.names.end()) continue;
        slot->writers.erase(&unit);
        if (!quiet_ && !identical(nameAt(*slot, unit), value)) markReaders(*slot, unit);
    }
    // Functions: one the same as before stays the one its callers read.
    for (auto& [slot, function] : writes.functions) {
        if (const auto old = findEntry(wrote.functions, slot); old != wrote.functions.end()) {
            // Keeping the old pointer lets readsHold, which compares pointers, pass the callers
            // without a run. A function that is new, changed or no longer written always marks its
            // readers.
            if (sameFunction(*old->second, *function))
                function = old->second;
            else
                markReaders(*slot, unit);
            continue;
        }
        slot->writers.insert(&unit);
        markReaders(*slot, unit);
    }
    for (auto& [slot, function] : wrote.functions) {
        if (findEntry(writes.functions, slot) != writes.functions.end()) continue;
        slot->writers.erase(&unit);
        markReaders(*slot, unit);
    }
    // The previous answer the lines below find: what the unit's own lines are given comes after.
    const bool leaves = writes.previousIsLastLine || writes.previous;
    if (!quiet_ && (unit.leavesPrevious() || leaves)) {
        const std::optional<Value> was = unit.previousLeft();
        const std::optional<Value> now = writes.previousIsLastLine ? own.back().value
                                         : writes.previous         ? std::optional<Value>(*writes.previous)
                                                                   : std::nullopt;
        const std::optional<Value> before = was && now ? std::nullopt : previousAt(unit);
        if (!identical(was ? was : before, now ? now : before)) markPreviousReaders(unit);
    }
    // The running sums the lines below find.
    const Value* last = own.back().value ? &*own.back().value : nullptr;
    // The next reader builds on this unit's addition and, unless the unit clears the block, on the
    // sum it read, so a change in either marks it.
    if (wrote.clearsBlock != writes.clearsBlock || !sameValues(unit.blockAdded(), writes.blockAdded(last)) ||
        (!writes.clearsBlock && !sameSettled(was.block, reads.block)))
        markBlockReader(unit);
    if (!sameValues(unit.sheetAdded(), writes.sheetAdded(last)) || !sameSettled(was.sheet, reads.sheet))
        markSheetReader(unit);
    // Its own lines: their values and results.
    for (std::size_t i = 0; i < own.size(); ++i) {
        SheetLine& line = unit.lines[i];
        OwnLine& gave = own[i];
        // A result the same as before stays the one shown.
        if (line.result && gave.result && identical(*line.result, *gave.result)) gave.result = line.result;
        if (!quiet_ && !line.readers().empty() && (line.hasValue() || gave.value)) {
            const std::optional<Value> before = valueAt(line, unit);
            const std::optional<Value> was = line.value();
            if (!identical(was ? was : before, gave.value ? gave.value : before)) markLineReaders(line, unit);
        }
        if (line.result != gave.result) {
            line.result = std::move(gave.result);
            showLast(line);
        }
        line.setValue(std::move(gave.value));
    }
    // The lines of other units it gave a value or a result, through the functions it called.
    std::vector<SheetLine*>& touched = touched_;
    touched.clear();
    for (UnitWrites::Line& write : writes.lines) {
        SheetLine& line = *write.line;
        const UnitWrites::Line* old = nullptr;
        for (const UnitWrites::Line& w : wrote.lines)
            if (w.line == &line) old = &w;
        // As with own lines, an identical result keeps the old entry, so showLast sees no change.
        if (old && old->result && write.result && identical(*old->result, *write.result))
            write.result = old->result;
        if (write.value)
            line.linked().valueCallers.insert(&unit);
        else if (line.links)
            line.links->valueCallers.erase(&unit);
        if (write.result)
            line.linked().resultCallers.insert(&unit);
        else if (line.links)
            line.links->resultCallers.erase(&unit);
        if (!quiet_ && !line.readers().empty()) {
            const std::optional<Value> before = valueAt(line, unit);
            const std::optional<Value>& then = old && old->value ? old->value : before;
            const std::optional<Value>& now = write.value ? write.value : before;
            if (!identical(then, now)) markLineReaders(line, unit);
        }
        touched.push_back(&line);
    }
    // Lines the old run wrote but this one does not: the unit stops being their caller, and
    // readers are marked if the value they now find differs from the one it wrote.
    for (const UnitWrites::Line& old : wrote.lines) {
        SheetLine& line = *old.line;
        if (std::find(touched.begin(), touched.end(), &line) != touched.end()) continue;
        if (line.links) {
            line.links->valueCallers.erase(&unit);
            line.links->resultCallers.erase(&unit);
        }
        if (!quiet_ && old.value && !line.readers().empty() && !identical(valueAt(line, unit), old.value))
            markLineReaders(line, unit);
        touched.push_back(&line);
    }

    // steps_ stays the sum of every kept unit's steps: the unit's old count is replaced by the new
    // one.
    steps_ += steps - unit.steps;
    unit.steps = steps;
    unit.reads = std::move(reads);
    unit.writes = std::move(writes);
    // showLast looks at callers' writes, so it must run after the unit's writes have been
    // replaced.
    for (SheetLine* line : touched)
        showLast(*line);
    quiet_ = false;
}

void SheetGraph::remove(SheetUnit& unit) {
    // A commit with empty reads and writes, plus one empty OwnLine per line, takes the unit out of
    // every list and marks whatever found its values.
    std::vector<OwnLine> none(unit.lineCount());
    commit(unit, {}, {}, none, 0);
    for (SheetLine& line : unit.lines) {
        // Its readers read by number: whatever line has it now.
        line.readers().eachBetween(0, nullptr, [&](SheetUnit& reader) {
            for (auto& read : reader.reads.lines)
                if (read.line == &line) read.line = nullptr;
            mark(reader);
        });
        // What the callers of a function whose body it held wrote for it goes with it; they run again.
        const auto drop = [&](SheetUnit& writer) {
            if (&writer == &unit) return;
            writer.writes.lines.eraseIf([&](const UnitWrites::Line& write) { return write.line == &line; });
            // forced makes the writer run rather than be checked, since its writes for the line
            // are gone.
            writer.forced = true;
            mark(writer);
        };
        line.valueCallers().eachBetween(0, nullptr, drop);
        line.resultCallers().eachBetween(0, nullptr, drop);
        line.links.reset();
    }
    unit.alive = false;
}

// from is a 0-based line index. Example: from = 4 counts numbers 5 and up as moved.
void SheetGraph::linesMovedFrom(std::size_t from) {
    const auto moved = [&](std::int64_t number) {
        return number >= 1 && static_cast<std::uint64_t>(number - 1) >= from;
    };
    lineReaders_.eachBetween(0, nullptr, [&](SheetUnit& reader) {
        // A number it answered itself names another line now: only a run tells what that line holds.
        if (std::any_of(reader.reads.ownLines.begin(), reader.reads.ownLines.end(), moved)) {
            reader.forced = true;
            mark(reader);
            return;
        }
        if (std::any_of(reader.reads.lines.begin(), reader.reads.lines.end(),
                        [&](const auto& read) { return moved(read.number); }))
            mark(reader);
    });
}

void SheetGraph::othersChanged() {
    // Run, not checked: an evaluation that does not get to them would leave them to one that knows of
    // no change.
    othersReaders_.eachBetween(0, nullptr, [this](SheetUnit& reader) {
        reader.forced = true;
        mark(reader);
    });
}

// Empties the slots and every unit list and zeroes the step total; units_ itself is left as it is.
void SheetGraph::clear() {
    names_.clear();
    functions_.clear();
    blockReaders_ = {};
    blockClears_ = {};
    sheetReaders_ = {};
    lineReaders_ = {};
    othersReaders_ = {};
    marked_.clear();
    shown_.clear();
    touched_.clear();
    steps_ = 0;
}

} // namespace vell
