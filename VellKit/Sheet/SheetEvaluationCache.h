#pragma once

// What the evaluations of one sheet keep from one to the next, so that an evaluation runs only the parts
// of the sheet whose inputs changed: the sheet's top-level nodes (units) with their lines and results,
// what each unit's last run read and wrote, and who reads what (SheetGraph). An evaluation lines the
// units up with the text (SheetAlignment), and runs, in document order, the units the edit made and
// those that read something whose value changed since (a name, the previous answer, a running sum, a
// line by number, a function, the other sheets); a unit whose reads all still hold is not run
// (UnitSchedule). Lines that move keep their results; only the units that read lines by number are
// looked at again. The runner runs what the cache hands out (DocumentEvaluator drives the two); the
// results are exactly those of a whole run (ProgramRunner::run), except that an evaluation the time
// limit cuts short gets further through the sheet at each round, and that the first evaluation, or one
// after a change that every unit reads, may run its units over several rounds (see UnitSchedule); the
// lines of units not run yet show what they showed.
//
// Invariants: units run in document order within an evaluation (see UnitSchedule), so that a unit runs
// once every unit above it that was to run has run, and what it finds is final; a run is kept
// (SheetGraph::commit) only when it got through; after finish(), the results hold each line's shown
// result (SheetLine::shown), the lines outside the edit that changed told as changed.
//
// A unit whose run reaches past itself (a break or continue outside every loop, a failure no line takes,
// a function of another sheet that defines one, or the step limit of the sheet as a whole) makes the
// evaluation run every unit from the top, as a whole run would, until a run of all gets through.

#include "Engine/EngineSettings.h"
#include "Engine/Value.h"
#include "Sheet/LineContext.h"
#include "Sheet/LineReading.h"
#include "Sheet/LineResult.h"
#include "Sheet/ProgramBudget.h"
#include "Sheet/SharedSheet.h"
#include "Sheet/SheetAlignment.h"
#include "Sheet/SheetGraph.h"
#include "Sheet/SheetPart.h"
#include "Sheet/SheetResults.h"
#include "Sheet/SheetUnits.h"
#include "Sheet/UnitLog.h"
#include "Sheet/UnitSchedule.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

class SheetEvaluationCache {
public:
    using Unchanged = SheetAlignment::Unchanged;
    using Slice = UnitSchedule::Slice;

    // Every evaluation's budget reads the clock; an empty source means the thread's processor time. With
    // a slice, a run of every unit stops between two units once an evaluation has run that long, and goes
    // on at the next evaluation, which runs the units an edit asks for first (see UnitSchedule).
    explicit SheetEvaluationCache(ProgramBudget::ClockSource clock = {}, Slice slice = std::nullopt);
    SheetEvaluationCache(const SheetEvaluationCache&) = delete;
    SheetEvaluationCache& operator=(const SheetEvaluationCache&) = delete;
    ~SheetEvaluationCache();

    const ProgramBudget::ClockSource& clock() const { return clock_; }

    // --- One evaluation, driven by DocumentEvaluator::evaluateCached:
    // Lines the units up with the text, and works out which units to look at. Without `unchanged` the
    // text is compared with the lines kept.
    void begin(std::string_view text, std::span<const SharedSheet> others,
               std::optional<Unchanged> unchanged = std::nullopt);
    // The next unit to run, checking on the way the units whose reads may have changed; none when the
    // evaluation is done or is to start again with a runner of its own (see startOver()).
    const SheetPart* next();
    // What the unit handed out finds where it stands, and how its lines were read before.
    LineContext::Surroundings& surroundings();
    LineReadings& readings();
    // The readings of the sheet's lines by their texts, for lines of the same text to share one.
    ReadingPool& pool();
    // How running the unit handed out went, under the budget of the runner that ran it.
    // It takes what it keeps of the run.
    void keep(SheetPartRun& run, const ProgramBudget& budget);
    // When a unit reached past itself and the evaluation is to run every unit from the top, gets it
    // ready and says so: it goes on with a runner of its own.
    bool startOver();
    // The results, with what changed since the last evaluation.
    SheetResults finish();

    // Forgets everything.
    void clear();
    // Whether another evaluation of the same text would get further through the sheet: the last one ran
    // a unit, and the time limit cut it short or the slice ended it before the last unit. So evaluating
    // again while this holds ends, at the latest at the sheet's end.
    bool wouldGetFurther() const { return wouldGetFurther_; }
    // Whether the last evaluation stopped between two units at the end of its slice, not at the time
    // limit: the next goes on at once.
    bool paused() const { return wouldGetFurther_ && !wasCut_; }
    // The results of the last evaluation.
    const SheetResults& results() const { return results_; }
    // From now on, what the evaluations do with the units goes into the log (none: nowhere), which must
    // outlive the cache or be replaced.
    void setLog(UnitLog* log) {
        log_ = log;
        schedule_.setLog(log);
    }

    // Values that are one and the same (see identical() of values).
    static bool identical(const Value& a, const Value& b) { return vell::identical(a, b); }
    static bool identical(const std::optional<Value>& a, const std::optional<Value>& b) {
        return vell::identical(a, b);
    }

private:
    class Surroundings;
    // A sheet as the sheet's calls of other sheets' functions see it.
    struct Offer {
        std::string name;
        std::string text;
        friend bool operator==(const Offer&, const Offer&) = default;
    };

    // Every unit to run, from the top; the results are made line by line.
    void runAll();
    // What the run wrote, for the graph.
    UnitWrites written(SheetUnit& unit, SheetPartRun& run);
    // The results made line by line: after a run of all from the top, a cut, or a run of all that
    // stopped short.
    SheetResults resultsOfAll() const;

    ProgramBudget::ClockSource clock_;
    std::optional<EngineSettings> settings_;
    SheetUnits units_;
    SheetGraph graph_{units_};
    SheetAlignment alignment_{units_, graph_};
    UnitSchedule schedule_;
    std::unique_ptr<Surroundings> surroundings_;
    SheetResults results_;
    std::vector<Offer> offers_;
    ReadingPool pool_;
    UnitLog* log_ = nullptr;

    // --- The evaluation under way.
    UnitSchedule::Next running_;
    SheetPart part_;
    // What the unit kept gave its own lines, one for each.
    std::vector<OwnLine> own_;
    bool othersChanged_ = false;
    // The lines the text changed; the results are made line by line this time instead.
    SheetAlignment::Region region_;
    bool resultsWhole_ = false;
    // Where the time limit cut the evaluation short, if it did, and its message; where the run of all
    // stopped, and with which failure.
    const SheetUnit* cutAt_ = nullptr;
    std::string cutMessage_;
    const SheetUnit* stoppedAt_ = nullptr;
    std::optional<std::string> stopMessage_;
    bool progressed_ = false;
    // Of the last evaluation.
    bool wasCut_ = false;
    bool wouldGetFurther_ = false;
    // Units taken out of the sheet during the evaluation, freed at its end.
    std::vector<std::unique_ptr<SheetUnit>> removed_;
};

} // namespace vell
