#include "Sheet/SheetEvaluationCache.h"

#include "Engine/L10n.h"
#include "Engine/LanguageWords.h"
#include "Sheet/SheetText.h"

#include <algorithm>

namespace vell {

namespace {

// The settings as they are in force: the system language resolved to the one it means.
EngineSettings settingsInForce() {
    EngineSettings settings = EngineSettings::current();
    settings.language = L10n::isEnglish() ? AppLanguage::english : AppLanguage::japanese;
    return settings;
}

LineResult failure(std::string message) {
    return {LineOutcome::failure(std::move(message)), std::nullopt};
}

// What the other sheets offer the sheet's calls: the sheets that may define functions, in order, and
// the others of their names without their texts, since a function looks for the functions of its own
// sheet in the first sheet of that name. A sheet without "def" defines none.
template <typename Offer>
std::vector<Offer> offered(std::span<const SharedSheet> others) {
    std::vector<bool> defines(others.size());
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < others.size(); ++i)
        if ((defines[i] = others[i].text.find(LanguageWords::defWord) != std::string::npos))
            names.push_back(others[i].name);
    std::vector<Offer> offers;
    if (names.empty()) return offers;
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (defines[i])
            offers.push_back({others[i].name, others[i].text});
        else if (std::find(names.begin(), names.end(), others[i].name) != names.end())
            offers.push_back({others[i].name, {}});
    }
    return offers;
}

} // namespace

// What the unit being run finds where it stands, noted as what it read.
class SheetEvaluationCache::Surroundings final : public LineContext::Surroundings {
public:
    Surroundings(SheetGraph& graph, const SheetUnits& units) : graph_(graph), units_(units) {}

    void start(const SheetUnit& unit, SheetGraph::Sums found) {
        unit_ = &unit;
        reads_ = {};
        found_ = std::move(found);
    }
    UnitReads take() { return std::exchange(reads_, {}); }
    void forgetPlaces() { places_.clear(); }

    std::optional<Value> name(HashedName name) override {
        for (const auto& read : reads_.names)
            if (read.slot->name == name.name) return read.value;
        NameSlot& slot = graph_.name(name);
        reads_.names.push_back({&slot, graph_.nameAt(slot, *unit_)});
        return reads_.names.back().value;
    }
    std::optional<Value> previous() override {
        if (!reads_.previous) reads_.previous = graph_.previousAt(*unit_);
        return *reads_.previous;
    }
    RunningSum::Settled blockSum() override {
        if (!reads_.block) reads_.block = found_.block ? *found_.block : graph_.blockAt(*unit_);
        return *reads_.block;
    }
    RunningSum::Settled sheetSum() override {
        if (!reads_.sheet) reads_.sheet = found_.sheet ? *found_.sheet : graph_.sheetAt(*unit_);
        return *reads_.sheet;
    }
    std::optional<Value> line(std::int64_t number) override {
        for (const auto& read : reads_.lines)
            if (read.number == number) return read.value;
        SheetLine* line = graph_.lineNumbered(number);
        reads_.lines.push_back({number, line, line ? graph_.valueAt(*line, *unit_) : std::nullopt});
        return reads_.lines.back().value;
    }
    const ProgramFunction* function(HashedName name) override {
        for (const auto& read : reads_.functions)
            if (read.slot->name == name.name) return read.function.get();
        NameSlot& slot = graph_.function(name);
        const auto* found = graph_.functionAt(slot, *unit_);
        reads_.functions.push_back({&slot, found ? *found : nullptr});
        return reads_.functions.back().function.get();
    }
    std::size_t firstLineOf(const SheetUnit* part) override {
        for (const auto& [unit, line] : places_)
            if (unit == part) return line;
        places_.emplace_back(part, units_.firstLine(*part));
        return places_.back().second;
    }

private:
    SheetGraph& graph_;
    const SheetUnits& units_;
    const SheetUnit* unit_ = nullptr;
    UnitReads reads_;
    // What checking the unit's reads found, which it would find again.
    SheetGraph::Sums found_;
    // The first lines of the units whose functions ran in this evaluation.
    std::vector<std::pair<const SheetUnit*, std::size_t>> places_;
};

SheetEvaluationCache::SheetEvaluationCache(ProgramBudget::ClockSource clock, Slice slice)
    : clock_(std::move(clock)), schedule_(units_, graph_, slice),
      surroundings_(std::make_unique<Surroundings>(graph_, units_)) {}

SheetEvaluationCache::~SheetEvaluationCache() {
    // The graph's lists refer to the units.
    graph_.clear();
    units_.clear();
}

void SheetEvaluationCache::clear() {
    schedule_.clear();
    graph_.clear();
    units_.clear();
    results_ = SheetResults();
    offers_.clear();
    removed_.clear();
    pool_ = {};
    settings_.reset();
    wasCut_ = false;
    wouldGetFurther_ = false;
}

LineContext::Surroundings& SheetEvaluationCache::surroundings() {
    return *surroundings_;
}

LineReadings& SheetEvaluationCache::readings() {
    return running_.unit->readings;
}

ReadingPool& SheetEvaluationCache::pool() {
    return pool_;
}

void SheetEvaluationCache::begin(std::string_view text, std::span<const SharedSheet> others,
                                 std::optional<Unchanged> unchanged) {
    running_ = {};
    cutAt_ = nullptr;
    progressed_ = false;
    resultsWhole_ = false;
    region_ = {};
    surroundings_->forgetPlaces();

    const EngineSettings settings = settingsInForce();
    if (settings_ != settings) {
        // Messages, angles and the digits shown all follow the settings: nothing kept holds.
        clear();
        settings_ = settings;
    }
    othersChanged_ = false;
    if (std::vector<Offer> offers = offered<Offer>(others); offers != offers_) {
        offers_ = std::move(offers);
        othersChanged_ = true;
        graph_.othersChanged();
    }

    schedule_.begin();
    if (units_.empty()) {
        region_ = alignment_.build(text);
        region_.removed = results_.size();
        runAll();
        return;
    }
    if (const auto region = alignment_.align(text, unchanged, removed_)) {
        region_ = *region;
        schedule_.aligned(region_.unit);
    }
    if (schedule_.allAgain()) runAll();
    schedule_.takeMarked();
}

void SheetEvaluationCache::runAll() {
    schedule_.runAll();
    resultsWhole_ = true;
}

const SheetPart* SheetEvaluationCache::next() {
    running_ = {};
    if (cutAt_) return nullptr;
    running_ = schedule_.next(othersChanged_);
    SheetUnit* unit = running_.unit;
    if (!unit) return nullptr;
    part_ = {unit,
             units_.firstLine(*unit),
             unit->lineCount(),
             units_.lineCount(),
             unit->kind,
             SheetText::trimmed(unit->lines.front().text),
             unit->nodes.get(),
             running_.ofAll ? std::optional<std::int64_t>(graph_.steps()) : std::nullopt};
    surroundings_->start(*unit, std::move(running_.found));
    return &part_;
}

bool SheetEvaluationCache::startOver() {
    if (!schedule_.startingOver()) return false;
    runAll();
    return true;
}

UnitWrites SheetEvaluationCache::written(SheetUnit& unit, SheetPartRun& run) {
    UnitWrites writes;
    LineContext::Written& written = run.written;
    writes.names.reserve(written.names.size());
    for (auto& [name, value] : written.names)
        writes.names.emplace_back(&graph_.name(HashedName{name, NameHash{}(name)}), std::move(value));
    writes.clearsBlock = written.clearedBlock;
    writes.blockFrom = static_cast<std::uint32_t>(written.sheet.size() - written.blockCount);
    for (auto& [name, function] : written.functions)
        writes.functions.emplace_back(&graph_.function(HashedName{name, NameHash{}(name)}),
                                      std::make_shared<const ProgramFunction>(std::move(function)));

    // Values and results by line: most units give them to their own lines only.
    own_.assign(unit.lineCount(), OwnLine{});
    const std::size_t first = part_.firstLine;
    const auto ownAt = [&](std::size_t index) -> OwnLine* {
        return index >= first && index - first < unit.lineCount() ? &own_[index - first] : nullptr;
    };
    const auto entryFor = [&](SheetLine* line) -> UnitWrites::Line& {
        for (UnitWrites::Line& write : writes.lines)
            if (write.line == line) return write;
        return writes.lines.emplace_back(UnitWrites::Line{line, std::nullopt, nullptr});
    };
    for (auto& [number, value] : written.lines) {
        const auto index = static_cast<std::size_t>(number - 1);
        if (OwnLine* line = ownAt(index))
            line->value = std::move(value);
        else if (SheetLine* other = graph_.lineNumbered(number))
            entryFor(other).value = std::move(value);
    }
    for (auto& [index, result] : run.results) {
        if (OwnLine* line = ownAt(index))
            line->result = std::make_shared<const LineResult>(std::move(result));
        else if (SheetLine* other = graph_.lineNumbered(static_cast<std::int64_t>(index) + 1))
            entryFor(other).result = std::make_shared<const LineResult>(std::move(result));
    }
    // What the unit leaves for the lines below is most often its last line's value, kept only there.
    const std::optional<Value>& last = own_.back().value;
    if (written.previous) {
        if (last && identical(*last, *written.previous))
            writes.previousIsLastLine = true;
        else
            writes.previous = std::move(*written.previous);
    }
    if (written.sheet.size() == 1 && last && identical(*last, written.sheet.front()))
        writes.sheetIsLastLine = true;
    else
        writes.sheet = std::move(written.sheet);
    return writes;
}

void SheetEvaluationCache::keep(SheetPartRun& run, const ProgramBudget& budget) {
    const UnitSchedule::Next ran = std::exchange(running_, {});
    SheetUnit& unit = *ran.unit;
    if (budget.outOfTime()) {
        // Cut short: the run is not kept, and the unit and those after it show the time ran out until
        // an evaluation gets through them.
        cutAt_ = &unit;
        cutMessage_ = run.timeMessage;
        schedule_.cut(ran);
        return;
    }
    progressed_ = true;
    const bool reachesPast = run.end != SheetPartRun::End::done || run.definedForOtherSheets;
    if (reachesPast && !ran.ofAll) {
        // Only a run of every unit from the top tells what it does to the lines after it.
        unit.forced = true;
        schedule_.startOver();
        return;
    }
    UnitReads reads = surroundings_->take();
    reads.others = run.readOtherSheets;
    reads.ownLines = std::move(run.written.ownLinesRead);
    UnitWrites writes = written(unit, run);
    graph_.commit(unit, std::move(reads), std::move(writes), own_, run.steps, ran.ofAll);
    unit.forced = run.unsure;
    if (run.unsure) schedule_.later(unit);
    schedule_.takeMarked();
    schedule_.ran(ran, budget.elapsed());
    // The next evaluation runs all again.
    if (reachesPast) schedule_.runAllAgain();
    if (run.end != SheetPartRun::End::done) {
        // The run of all goes no further.
        stoppedAt_ = &unit;
        if (run.end == SheetPartRun::End::failed) stopMessage_ = run.message;
        schedule_.stopAll();
    }
}

SheetResults SheetEvaluationCache::resultsOfAll() const {
    std::vector<SheetResults::Entry> entries;
    entries.reserve(units_.lineCount());
    static const SheetResults::Entry blank = std::make_shared<const LineResult>();
    const SheetResults::Entry cut =
        cutAt_ ? std::make_shared<const LineResult>(failure(cutMessage_)) : nullptr;
    const SheetResults::Entry stopped =
        stopMessage_ ? std::make_shared<const LineResult>(failure(*stopMessage_)) : nullptr;
    bool pastCut = false;
    for (const SheetUnit* unit = units_.first(); unit; unit = unit->next) {
        pastCut = pastCut || unit == cutAt_;
        for (const SheetLine& line : unit->lines) {
            const bool empty = SheetText::trimmed(line.text).empty();
            if (pastCut) {
                entries.push_back(empty ? blank : cut);
            } else if (stoppedAt_) {
                // The units after the stop did not run: a line none up to there gave a result has none,
                // or shows the failure that stopped the run.
                if (SheetResults::Entry result = graph_.resultThrough(line, *stoppedAt_))
                    entries.push_back(std::move(result));
                else
                    entries.push_back(stopped && !empty ? stopped : blank);
            } else {
                entries.push_back(line.shown ? line.shown : blank);
            }
        }
    }
    return SheetResults(std::span<const SheetResults::Entry>(entries));
}

SheetResults SheetEvaluationCache::finish() {
    // Units still to look at wait for the next evaluation: those after a cut, and those run in a way
    // another run may not repeat.
    schedule_.finish();
    std::vector<SheetLine*> shown = graph_.takeShown();
    if (resultsWhole_ || cutAt_ || wasCut_ || stoppedAt_) {
        results_ = resultsOfAll();
    } else {
        std::vector<SheetResults::Entry> inserted;
        inserted.reserve(region_.lines);
        if (region_.lines > 0) {
            const auto [unit, index] = units_.unitAt(region_.first);
            const SheetUnit* at = unit;
            std::size_t line = index;
            for (std::size_t i = 0; i < region_.lines && at; ++i) {
                inserted.push_back(at->lines[line].shown);
                if (++line == at->lineCount()) {
                    at = at->next;
                    line = 0;
                }
            }
        }
        std::vector<std::pair<std::size_t, SheetResults::Entry>> changed;
        for (SheetLine* line : shown) {
            if (!line->unit->alive) continue;
            const std::size_t number =
                units_.firstLine(*line->unit) + static_cast<std::size_t>(line - line->unit->lines.data());
            if (number >= region_.first && number < region_.first + region_.lines) continue;
            changed.emplace_back(number, line->shown);
        }
        std::sort(changed.begin(), changed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        changed.erase(std::unique(changed.begin(), changed.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      changed.end());
        results_ = results_.edited(region_.first, region_.removed, std::move(inserted), std::move(changed));
    }
    if (log_) log_->walked += graph_.takeWalked();
    wouldGetFurther_ = progressed_ && (cutAt_ || schedule_.filling());
    wasCut_ = cutAt_ != nullptr;
    cutAt_ = nullptr;
    stoppedAt_ = nullptr;
    stopMessage_.reset();
    removed_.clear();
    return results_;
}

} // namespace vell
