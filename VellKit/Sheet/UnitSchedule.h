#pragma once

// Which units of a sheet an evaluation runs, and in which order. Units to look at wait in document
// order: each is run, unless it is up to date (everything its last run read is what it finds now), and
// then kept as it is. A run of all goes through the units from its frontier on, one after another,
// each run whatever it read; it may stop between two units and go on from there in the next
// evaluation, the units above the frontier being looked at first, so that a key waits only for its
// own units and their readers.
//
// Invariants: the units above the frontier have run in the run of all, or since, and only the units
// waiting here may find something else than they read; no unit at or after the frontier waits (it
// runs anyway); while no run of all is under way, every unit has run.

#include "Sheet/ProgramBudget.h"
#include "Sheet/SheetGraph.h"
#include "Sheet/SheetUnits.h"
#include "Sheet/UnitLog.h"

#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

namespace vell {

class UnitSchedule {
public:
    // A run of all stops between two units once it has run this long in one evaluation (by the
    // budget's clock, as it last read it), and goes on in the next; none: it goes on to the end or the
    // time limit.
    using Slice = std::optional<ProgramBudget::Clock::duration>;

    // The units and the graph must outlive it.
    UnitSchedule(SheetUnits& units, SheetGraph& graph, Slice slice)
        : units_(units), graph_(graph), slice_(slice) {}

    // Forgets everything.
    void clear();
    // What it does with the units goes into the log from now on (none: nowhere).
    void setLog(UnitLog* log) { log_ = log; }

    // --- One evaluation.
    // Starts one: the units left to look at by the last are marked in the graph.
    void begin();
    // Every unit is to run, from the top: the first evaluation, after the settings changed, or after a
    // unit reached past itself.
    void runAll();
    // Whether the run of all is to start again at the next evaluation (after one that reached past a
    // unit), and saying so.
    bool allAgain() const { return allAgain_; }
    void runAllAgain() { allAgain_ = true; }
    // The text changed around the region: when the frontier's unit was taken out, the run of all goes on
    // from the region.
    void aligned(SheetUnit* region);
    // Takes the units the graph marked, to be looked at.
    void takeMarked();

    // The next unit to run: one waiting that is not up to date, else one of the run of all; none when
    // the evaluation is done, is to stop here or to start again (see startingOver()).
    struct Next {
        SheetUnit* unit = nullptr;
        // Of the run of all: it runs whatever it read, counting its steps on from those of the units
        // above it, and what it writes marks no unit (those below it run anyway).
        bool ofAll = false;
        // What checking that it is up to date found, for its run to take.
        SheetGraph::Sums found;
    };
    Next next(bool othersChanged);
    // Whether the unit is up to date: everything its last run read is what it finds where it stands (the
    // other sheets, when they changed, being something else). It is then kept as it is, not run.
    bool upToDate(SheetUnit& unit, bool othersChanged, SheetGraph::Sums& found);

    // How running the unit handed out went: it got through, the evaluation's clock having read `elapsed`
    // since it started.
    void ran(const Next& next, ProgramBudget::Clock::duration elapsed);
    // The time limit cut it short: it is to run again in the next evaluation, as are those after it.
    void cut(const Next& next);
    // A unit that waited reached past itself: only a run of all from the top tells what it does to the
    // lines after it, and the evaluation starts over with one.
    void startOver() { restart_ = true; }
    bool startingOver() const { return restart_; }
    // It stopped the run of all (a failure no line takes, or a break outside every loop): the units
    // after it do not run.
    void stopAll() { setFrontier(nullptr); }
    // It is to be looked at again in the next evaluation.
    void later(SheetUnit& unit) { later_.push_back(&unit); }
    // The evaluation ends: the units still waiting wait for the next.
    void finish();

    // Whether a run of all is under way: another evaluation goes on with it.
    bool filling() const { return frontier_ != nullptr; }

private:
    struct Later {
        bool operator()(const SheetUnit* a, const SheetUnit* b) const { return a->label > b->label; }
    };

    void enqueue(SheetUnit& unit);
    void setFrontier(SheetUnit* unit);
    // Whether a unit runs in the run of all anyway.
    bool pending(const SheetUnit& unit) const { return frontier_ && unit.label >= frontier_->label; }

    SheetUnits& units_;
    SheetGraph& graph_;
    const Slice slice_;
    std::priority_queue<SheetUnit*, std::vector<SheetUnit*>, Later> queue_;
    // Units to look at in the next evaluation.
    std::vector<SheetUnit*> later_;
    // The first unit of the run of all that has not run; null when none is under way.
    SheetUnit* frontier_ = nullptr;
    bool allAgain_ = false;
    bool restart_ = false;
    // In this evaluation: a unit that waited ran (a key's), one of the run of all ran, and the slice is
    // used up.
    bool ranWaiting_ = false;
    bool ranOfAll_ = false;
    bool sliceUsed_ = false;
    UnitLog* log_ = nullptr;
};

} // namespace vell
