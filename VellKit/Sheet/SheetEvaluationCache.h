#pragma once

// What the evaluations of one sheet keep from one to the next, so that an evaluation runs only the parts
// of the sheet whose inputs changed: the sheet's top-level nodes (units) with their lines and results,
// what each unit's last run read and wrote, and who reads what (SheetGraph). An evaluation aligns the
// units with the text, reads again the units the edit touched, and hands out, in document order, the
// units to run: those the edit made, and those that read something whose value changed since (a name,
// the previous answer, a running sum, a line by number, a function, the other sheets); a unit whose
// reads all still hold is not run. Lines that move keep their results; only the units that read lines
// by number are looked at again. The runner runs what the cache hands out (DocumentEvaluator drives
// the two); the results are exactly those of a whole run (ProgramRunner::run), except that an
// evaluation the time limit cuts short gets further through the sheet at each round.
//
// Invariants: units run in document order within an evaluation (the queue is ordered by label, and a
// run marks only units below it), so that a unit runs once every unit above it that was to run has run,
// and what it finds is final; a run is kept (SheetGraph::commit) only when it got through; after
// finish(), the results hold each line's shown result (SheetLine::shown), the lines outside the edit
// that changed told as changed.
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
#include "Sheet/SheetGraph.h"
#include "Sheet/SheetPart.h"
#include "Sheet/SheetResults.h"
#include "Sheet/SheetUnits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell {

class SheetEvaluationCache {
public:
    // How the text to evaluate compares with the one evaluated before: it begins with `head` bytes of
    // that one and ends with `tail` bytes of it (more of either is fine to tell than there are).
    struct Unchanged {
        std::size_t head = 0;
        std::size_t tail = 0;
    };

    // Every evaluation's budget reads the clock; an empty source means the thread's processor time.
    explicit SheetEvaluationCache(ProgramBudget::ClockSource clock = {});
    SheetEvaluationCache(const SheetEvaluationCache&) = delete;
    SheetEvaluationCache& operator=(const SheetEvaluationCache&) = delete;
    ~SheetEvaluationCache();

    const ProgramBudget::ClockSource& clock() const { return clock_; }

    // --- One evaluation, driven by DocumentEvaluator::evaluateCached:
    // Aligns the units with the text, and works out which units to look at. Without `unchanged` the
    // text is compared with the lines kept.
    void begin(std::string_view text, std::span<const SharedSheet> others,
               std::optional<Unchanged> unchanged = std::nullopt);
    // The next unit to run, checking on the way the units whose reads may have changed; none when the
    // evaluation is done or is to start again with a runner of its own (see restarting()).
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
    // Whether the time limit cut the last evaluation short and another evaluation of the same text
    // would get further through the sheet: it ran a unit to its end. So evaluating again while this
    // holds ends, at the latest at the sheet's end.
    bool wouldGetFurther() const { return wouldGetFurther_; }
    // The results of the last evaluation.
    const SheetResults& results() const { return results_; }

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
    // The lines of the text between the kept ones, as [first, first + count) of the new text replacing
    // [first, first + removed) of the old.
    struct Edit {
        std::size_t first = 0;
        std::size_t removed = 0;
        std::vector<std::string_view> lines;
    };

    // Makes the units of the text, all to run.
    void build(std::string_view text);
    // The lines that differ from those kept; none when the text is the same.
    std::optional<Edit> compare(std::string_view text, std::optional<Unchanged> unchanged) const;
    // The edit without the lines at either end of it that are as they were.
    std::optional<Edit> trimmed(Edit edit) const;
    // Reads again the units around the edit and puts them in place of those they replace.
    void apply(const Edit& edit);
    // The unit of the lines [first, end), which a reader of all the lines read as one item: a line on
    // its own of the kind `simple`, or else a node read again from these lines alone.
    std::unique_ptr<SheetUnit> makeUnit(std::span<const std::string_view> lines, std::size_t first,
                                        std::size_t end, std::optional<ProgramNode::Case> simple) const;
    // Every unit to run, from the top.
    void runAll();
    void enqueue(SheetUnit& unit);
    void takeMarked();
    // Puts the units waiting in order again, after their places changed.
    void reorder();
    // What the run wrote, for the graph.
    UnitWrites written(SheetUnit& unit, SheetPartRun& run);
    // The results made line by line: after a run of all, a cut, or a run of all that stopped short.
    SheetResults resultsOfAll() const;

    ProgramBudget::ClockSource clock_;
    std::optional<EngineSettings> settings_;
    SheetUnits units_;
    SheetGraph graph_{units_};
    std::unique_ptr<Surroundings> surroundings_;
    SheetResults results_;
    std::vector<Offer> offers_;
    ReadingPool pool_;

    // --- The evaluation under way.
    struct Later {
        bool operator()(const SheetUnit* a, const SheetUnit* b) const { return a->label > b->label; }
    };
    std::priority_queue<SheetUnit*, std::vector<SheetUnit*>, Later> queue_;
    SheetUnit* running_ = nullptr;
    SheetPart part_;
    // What the unit kept gave its own lines, one for each.
    std::vector<OwnLine> own_;
    // Every unit is run, from the top: the first evaluation, after settings changed, and after a unit
    // reached past itself.
    bool all_ = false;
    SheetUnit* nextOfAll_ = nullptr;
    bool restart_ = false;
    // A unit reached past itself: the next evaluation runs all again.
    bool allAgain_ = false;
    // Where the run of all of this evaluation stopped, and with which failure.
    const SheetUnit* stoppedAt_ = nullptr;
    std::optional<std::string> stopMessage_;
    // Units to look at in the next evaluation.
    std::vector<SheetUnit*> later_;
    bool othersChanged_ = false;
    // The lines replaced by the edit, as [regionFirst_, regionFirst_ + regionLines_) now, which were
    // regionRemoved_ lines before.
    std::size_t regionFirst_ = 0;
    std::size_t regionRemoved_ = 0;
    std::size_t regionLines_ = 0;
    bool resultsWhole_ = false; // the results are made line by line this time
    // Where the time limit cut the evaluation short, if it did, and its message.
    SheetUnit* cutAt_ = nullptr;
    std::string cutMessage_;
    bool wasCut_ = false;
    bool progressed_ = false;
    bool wouldGetFurther_ = false;
    // Units taken out of the sheet during the evaluation, freed at its end.
    std::vector<std::unique_ptr<SheetUnit>> removed_;
};

} // namespace vell
