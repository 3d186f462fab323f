#pragma once

// Who reads what among the units of a sheet: for each name and function, the units that write it and
// those that read it; the units that read the running sums, clear the block's, or read lines by number;
// and of each line, what its unit gave it, which later units gave it a value or a result through a
// function whose body holds it, and who reads it (SheetLine). It answers what a
// unit finds where it stands (what the units above it left), and when a unit's run read and wrote
// something else than before it marks the units whose reads that may change: the readers of a name
// between the unit and the name's next writer, the readers of the previous answer up to the next unit
// that gives one, the next reader of a running sum, and so on. A marked unit is to be checked, in
// document order; one whose reads all still hold needs no run (early cut-off).
//
// Invariant, kept by commit() and remove(): every unit's reads are what it finds where it stands, except
// for the units marked since; every list holds the units that write or read it now, in document order.

#include "Sheet/SheetUnit.h"
#include "Sheet/SheetUnits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vell {

class SheetGraph {
public:
    explicit SheetGraph(const SheetUnits& units) : units_(units) {}
    SheetGraph(const SheetGraph&) = delete;
    SheetGraph& operator=(const SheetGraph&) = delete;

    // What the unit finds where it stands.
    NameSlot& name(HashedName name);
    NameSlot& function(HashedName name);
    std::optional<Value> nameAt(const NameSlot& slot, const SheetUnit& at) const;
    std::optional<Value> previousAt(const SheetUnit& at) const;
    RunningSum::Settled blockAt(const SheetUnit& at) const;
    RunningSum::Settled sheetAt(const SheetUnit& at) const;
    std::optional<Value> valueAt(const SheetLine& line, const SheetUnit& at) const;
    // The result the line has after the unit ran: given by the last unit up to it; null for none.
    SheetResults::Entry resultThrough(const SheetLine& line, const SheetUnit& last) const;
    const std::shared_ptr<const ProgramFunction>* functionAt(const NameSlot& slot, const SheetUnit& at) const;
    // The line of the 1-based number; null outside the sheet.
    SheetLine* lineNumbered(std::int64_t number) const;

    // The running sums found where a unit stands while its reads were checked, for its run to take.
    struct Sums {
        std::optional<RunningSum::Settled> block;
        std::optional<RunningSum::Settled> sheet;
    };
    // Whether everything the unit read is what it finds now. A number that names another line now, whose
    // value is the same, is taken to read that line.
    bool readsHold(SheetUnit& unit, bool othersChanged, Sums& found);
    // What the unit's run read and wrote, and what it gave its own lines (one for each), replaces what
    // it read, wrote and gave before; the units whose reads that may change are marked, unless every unit
    // after it runs anyway (`all`).
    void commit(SheetUnit& unit, UnitReads reads, UnitWrites writes, std::span<OwnLine> own,
                std::int64_t steps, bool all = false);
    // The unit leaves the sheet: it reads and writes nothing more, and its lines are no more.
    void remove(SheetUnit& unit);
    // Lines from the index on moved or were replaced: every unit that reads a line by a number from
    // there on is marked.
    void linesMovedFrom(std::size_t line);
    // The other sheets' functions changed: the units that read them are marked, to be run.
    void othersChanged();
    // Marks the unit, to be checked; not one at or after the horizon.
    void mark(SheetUnit& unit) {
        if (!quiet_ && !pastHorizon(unit)) marked_.push_back(&unit);
    }
    // The units from this one on run anyway (null: none): a change marks none of them.
    void setHorizon(const SheetUnit* unit) { horizon_ = unit; }
    // What the unit's last run stepped counts no more in steps().
    void forgetSteps(SheetUnit& unit) {
        steps_ -= unit.steps;
        unit.steps = 0;
    }
    // The units marked since the last call.
    std::vector<SheetUnit*> takeMarked() { return std::exchange(marked_, {}); }
    // The lines whose shown result changed since the last call.
    std::vector<SheetLine*> takeShown() { return std::exchange(shown_, {}); }
    // The steps of every unit's last run together.
    std::int64_t steps() const { return steps_; }
    // How many units it stepped over along the sheet since the last call.
    std::size_t takeWalked() { return std::exchange(walked_, 0); }
    // Forgets everything; the units must be cleared too.
    void clear();

private:
    // Marks the readers of the slot after the unit, up to and including its next writer.
    void markReaders(const NameSlot& slot, const SheetUnit& unit);
    void markPreviousReaders(const SheetUnit& unit);
    void markBlockReader(const SheetUnit& unit);
    void markSheetReader(const SheetUnit& unit);
    // Marks the readers of the line's value after the unit, up to and including the next unit that
    // gives it one.
    void markLineReaders(const SheetLine& line, const SheetUnit& unit);
    // Whether the unit gives the line a value.
    static bool givesValue(const SheetLine& line, const SheetUnit& unit);
    void showLast(SheetLine& line);
    // The horizon's unit may be taken out of the sheet while the text is aligned: it then bounds nothing.
    bool pastHorizon(const SheetUnit& unit) const {
        return horizon_ && horizon_->alive && unit.label >= horizon_->label;
    }

    const SheetUnits& units_;
    NameMap<NameSlot> names_;
    NameMap<NameSlot> functions_;
    UnitList blockReaders_;
    UnitList blockClears_;
    UnitList sheetReaders_;
    UnitList lineReaders_; // by number
    UnitList othersReaders_;
    std::vector<SheetUnit*> marked_;
    // Set while a commit marks nothing: every unit after the one committed runs anyway.
    bool quiet_ = false;
    const SheetUnit* horizon_ = nullptr;
    std::vector<SheetLine*> shown_;
    std::vector<SheetLine*> touched_; // by the commit under way
    std::int64_t steps_ = 0;
    mutable std::size_t walked_ = 0;
};

} // namespace vell
