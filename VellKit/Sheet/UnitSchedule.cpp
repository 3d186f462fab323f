#include "Sheet/UnitSchedule.h"

#include <algorithm>

namespace vell {

void UnitSchedule::clear() {
    queue_ = {};
    later_.clear();
    setFrontier(nullptr);
    allAgain_ = restart_ = ranWaiting_ = ranOfAll_ = sliceUsed_ = false;
}

void UnitSchedule::begin() {
    restart_ = ranWaiting_ = ranOfAll_ = sliceUsed_ = false;
    for (SheetUnit* unit : std::exchange(later_, {}))
        graph_.mark(*unit);
}

void UnitSchedule::runAll() {
    allAgain_ = restart_ = false;
    while (!queue_.empty()) {
        queue_.top()->queued = false;
        queue_.pop();
    }
    // The sheet's steps are counted again from the top, as the units run.
    for (SheetUnit* unit = units_.first(); unit; unit = unit->next)
        graph_.forgetSteps(*unit);
    setFrontier(units_.first());
    // A key's unit that made the evaluation start over ran to no purpose: the run of all is the key's.
    ranWaiting_ = false;
}

void UnitSchedule::aligned(SheetUnit* region) {
    if (!frontier_ || frontier_->alive) return;
    // Its unit was replaced: the run of all goes on from the first unit of the region, whose steps are
    // counted again.
    for (SheetUnit* unit = region; unit; unit = unit->next)
        graph_.forgetSteps(*unit);
    setFrontier(region);
}

void UnitSchedule::enqueue(SheetUnit& unit) {
    if (unit.queued || !unit.alive || pending(unit)) return;
    unit.queued = true;
    queue_.push(&unit);
}

void UnitSchedule::takeMarked() {
    for (SheetUnit* unit : graph_.takeMarked())
        enqueue(*unit);
}

void UnitSchedule::setFrontier(SheetUnit* unit) {
    frontier_ = unit;
    graph_.setHorizon(unit);
}

bool UnitSchedule::upToDate(SheetUnit& unit, bool othersChanged, SheetGraph::Sums& found) {
    if (unit.forced || !graph_.readsHold(unit, othersChanged, found)) return false;
    if (log_) log_->events.push_back({UnitLog::Kind::upToDate, units_.firstLine(unit) + 1});
    return true;
}

UnitSchedule::Next UnitSchedule::next(bool othersChanged) {
    Next next;
    if (restart_) return next;
    while (!queue_.empty() && !next.unit) {
        SheetUnit* top = queue_.top();
        queue_.pop();
        top->queued = false;
        // What checking a unit found is for that unit's run only.
        if (top->alive && !pending(*top) && !upToDate(*top, othersChanged, next.found)) next.unit = top;
    }
    if (!next.unit) {
        // Units that waited ran, and the sheet's steps all together are past the limit: only a run of
        // every unit counts them as the sheet does, each where it stands.
        if (ranWaiting_ && !ranOfAll_ && graph_.steps() > ProgramBudget::defaultMaxSteps) {
            restart_ = true;
            return next;
        }
        // With a slice, the evaluation of a key runs the key's units only, and the run of all goes on in
        // the next evaluation.
        if (!frontier_ || (slice_ && (ranWaiting_ || sliceUsed_))) return next;
        next.unit = frontier_;
        next.ofAll = true;
        next.found = {};
        setFrontier(frontier_->next);
    }
    if (log_) log_->events.push_back({UnitLog::Kind::ran, units_.firstLine(*next.unit) + 1});
    return next;
}

void UnitSchedule::ran(const Next& next, ProgramBudget::Clock::duration elapsed) {
    (next.ofAll ? ranOfAll_ : ranWaiting_) = true;
    if (slice_ && elapsed >= *slice_) sliceUsed_ = true;
}

void UnitSchedule::cut(const Next& next) {
    if (next.ofAll) {
        setFrontier(next.unit);
        return;
    }
    next.unit->forced = true;
    later_.push_back(next.unit);
}

void UnitSchedule::finish() {
    while (!queue_.empty()) {
        SheetUnit* unit = queue_.top();
        queue_.pop();
        unit->queued = false;
        if (unit->alive) later_.push_back(unit);
    }
    std::erase_if(later_, [](const SheetUnit* unit) { return !unit->alive; });
}

} // namespace vell
