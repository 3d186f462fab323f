#include "Sheet/SheetEvaluationCache.h"

#include "Engine/L10n.h"
#include "Engine/LanguageWords.h"
#include "Sheet/Program.h"
#include "Sheet/SheetLineRules.h"
#include "Sheet/SheetText.h"

#include <algorithm>
#include <cstring>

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

// A line of the units, stepped through one line at a time.
struct LineCursor {
    const SheetUnit* unit = nullptr;
    std::size_t index = 0;

    const std::string& text() const { return unit->lines[index].text; }
    void forward() {
        if (++index == unit->lineCount()) {
            unit = unit->next;
            index = 0;
        }
    }
    void back() {
        if (index == 0) {
            unit = unit->previous;
            index = unit->lineCount();
        }
        --index;
    }
};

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

SheetEvaluationCache::SheetEvaluationCache(ProgramBudget::ClockSource clock)
    : clock_(std::move(clock)), surroundings_(std::make_unique<Surroundings>(graph_, units_)) {}

SheetEvaluationCache::~SheetEvaluationCache() {
    // The graph's lists refer to the units.
    graph_.clear();
    units_.clear();
}

void SheetEvaluationCache::clear() {
    graph_.clear();
    units_.clear();
    results_ = SheetResults();
    offers_.clear();
    queue_ = {};
    later_.clear();
    removed_.clear();
    pool_ = {};
    settings_.reset();
    allAgain_ = false;
    wasCut_ = false;
    wouldGetFurther_ = false;
}

LineContext::Surroundings& SheetEvaluationCache::surroundings() {
    return *surroundings_;
}

LineReadings& SheetEvaluationCache::readings() {
    return running_->readings;
}

ReadingPool& SheetEvaluationCache::pool() {
    return pool_;
}

namespace {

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

// The kind of an item that is a line on its own, read without a node: the same read alone.
std::optional<ProgramNode::Case> simpleKind(const Program::Reader::Item& item) {
    if (item.node) return std::nullopt;
    return item.kind;
}

} // namespace

void SheetEvaluationCache::begin(std::string_view text, std::span<const SharedSheet> others,
                                 std::optional<Unchanged> unchanged) {
    running_ = nullptr;
    restart_ = false;
    all_ = false;
    nextOfAll_ = nullptr;
    cutAt_ = nullptr;
    progressed_ = false;
    resultsWhole_ = false;
    regionFirst_ = regionRemoved_ = regionLines_ = 0;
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

    if (units_.empty()) {
        build(text);
        return;
    }
    // Units left to look at by the last evaluation come first.
    for (SheetUnit* unit : std::exchange(later_, {}))
        graph_.mark(*unit);
    if (const std::optional<Edit> edit = compare(text, unchanged)) apply(*edit);
    if (allAgain_) runAll();
    takeMarked();
    reorder();
}

void SheetEvaluationCache::reorder() {
    std::vector<SheetUnit*> waiting;
    while (!queue_.empty()) {
        waiting.push_back(queue_.top());
        queue_.pop();
    }
    for (SheetUnit* unit : waiting)
        if (unit->alive)
            queue_.push(unit);
        else
            unit->queued = false;
}

void SheetEvaluationCache::build(std::string_view text) {
    const std::vector<std::string_view> lines = SheetLineRules::splitLines(text);
    std::vector<std::unique_ptr<SheetUnit>> made;
    Program::Reader reader(lines, 0, lines.size());
    Program::Reader::Item item;
    for (std::size_t start = reader.position(); reader.next(item); start = reader.position())
        made.push_back(makeUnit(lines, start, reader.position(), simpleKind(item)));
    units_.insert(nullptr, std::move(made));
    runAll();
    regionFirst_ = 0;
    regionRemoved_ = results_.size();
    regionLines_ = units_.lineCount();
}

std::unique_ptr<SheetUnit> SheetEvaluationCache::makeUnit(std::span<const std::string_view> lines,
                                                          std::size_t first, std::size_t end,
                                                          std::optional<ProgramNode::Case> simple) const {
    auto unit = std::make_unique<SheetUnit>();
    unit->lines.resize(end - first);
    for (std::size_t i = first; i < end; ++i) {
        SheetLine& line = unit->lines[i - first];
        line.text.assign(lines[i]);
        line.unit = unit.get();
        unit->bytes += line.text.size() + 1;
    }
    if (simple) {
        unit->kind = *simple;
        unit->text = SheetText::trimmed(unit->lines.front().text);
        return unit;
    }
    // Read again from its own lines, which stay where they are: a node is made of its lines alone.
    std::vector<std::string_view> own;
    own.reserve(end - first);
    for (const SheetLine& line : unit->lines)
        own.push_back(line.text);
    Program::Reader reader(own, 0, own.size());
    Program::Reader::Item item;
    if (!reader.next(item)) return unit;
    unit->kind = item.kind;
    if (!item.node) {
        unit->text = SheetText::trimmed(unit->lines.front().text);
        return unit;
    }
    unit->nodes = Program::parse(own);
    return unit;
}

std::optional<SheetEvaluationCache::Edit>
SheetEvaluationCache::compare(std::string_view text, std::optional<Unchanged> unchanged) const {
    const std::size_t lineCount = units_.lineCount();
    const std::size_t oldSize = units_.byteCount() - 1;
    if (unchanged) {
        // Told where the text changed: the lines outside come from the units' byte counts.
        const std::size_t shorter = std::min(oldSize, text.size());
        const std::size_t head = std::min(unchanged->head, shorter);
        const std::size_t tail = std::min(unchanged->tail, shorter - head);
        if (oldSize == text.size() && head + tail == oldSize) return std::nullopt;
        Edit edit;
        edit.first = units_.lineOfByte(head);
        const std::size_t keptBelow = lineCount - 1 - units_.lineOfByte(oldSize - tail);
        edit.removed = lineCount - edit.first - keptBelow;
        const std::size_t from = units_.offsetOf(edit.first);
        const std::size_t to =
            keptBelow == 0 ? text.size() : units_.offsetOf(lineCount - keptBelow) - 1 + text.size() - oldSize;
        // What was told must fit the text: a line break before the first line changed and after the last.
        if (from <= to && to <= text.size() && (from == 0 || text[from - 1] == '\n') &&
            (keptBelow == 0 || text[to] == '\n')) {
            edit.lines = SheetLineRules::splitLines(text.substr(from, to - from));
            return trimmed(std::move(edit));
        }
    }
    // Line by line from the top, then from the bottom.
    Edit edit;
    std::size_t offset = 0;
    const SheetUnit* unit = units_.first();
    std::size_t index = 0;
    while (unit && edit.first + 1 < lineCount) {
        const std::string& line = unit->lines[index].text;
        if (offset + line.size() >= text.size() || text.compare(offset, line.size(), line) != 0 ||
            text[offset + line.size()] != '\n')
            break;
        offset += line.size() + 1;
        ++edit.first;
        if (++index == unit->lineCount()) {
            unit = unit->next;
            index = 0;
        }
    }
    if (edit.first + 1 == lineCount && unit) {
        // Only the last line is left: the texts are the same when it is too.
        const std::string& line = unit->lines[index].text;
        if (offset + line.size() == text.size() && text.compare(offset, line.size(), line) == 0)
            return std::nullopt;
    }
    std::size_t end = text.size();
    std::size_t keptBelow = 0;
    unit = units_.last();
    index = unit->lineCount();
    while (edit.first + keptBelow + 1 < lineCount) {
        if (index == 0) {
            unit = unit->previous;
            index = unit->lineCount();
        }
        const std::string& line = unit->lines[index - 1].text;
        // The line, and the line break before it, after the lines kept above.
        if (line.size() + 1 > end || end - line.size() - 1 < offset ||
            text.compare(end - line.size(), line.size(), line) != 0 || text[end - line.size() - 1] != '\n')
            break;
        end -= line.size() + 1;
        ++keptBelow;
        --index;
    }
    edit.removed = lineCount - edit.first - keptBelow;
    edit.lines = SheetLineRules::splitLines(text.substr(offset, end - offset));
    return trimmed(std::move(edit));
}

std::optional<SheetEvaluationCache::Edit> SheetEvaluationCache::trimmed(Edit edit) const {
    // Lines the edit left as they were, at either end of it, stay: a line break typed at the end of a
    // line inserts a line after it and changes none.
    std::size_t same = 0;
    if (edit.removed > 0) {
        const auto [unit, index] = units_.unitAt(edit.first);
        LineCursor old{unit, index};
        while (same < edit.removed && same < edit.lines.size() && old.text() == edit.lines[same]) {
            ++same;
            if (same < edit.removed) old.forward();
        }
    }
    std::size_t sameEnd = 0;
    if (edit.removed > same) {
        const auto [unit, index] = units_.unitAt(edit.first + edit.removed - 1);
        LineCursor old{unit, index};
        while (same + sameEnd < edit.removed && same + sameEnd < edit.lines.size() &&
               old.text() == edit.lines[edit.lines.size() - 1 - sameEnd]) {
            ++sameEnd;
            if (same + sameEnd < edit.removed) old.back();
        }
    }
    edit.first += same;
    edit.removed -= same + sameEnd;
    edit.lines.erase(edit.lines.end() - static_cast<std::ptrdiff_t>(sameEnd), edit.lines.end());
    edit.lines.erase(edit.lines.begin(), edit.lines.begin() + static_cast<std::ptrdiff_t>(same));
    if (edit.removed == 0 && edit.lines.empty()) return std::nullopt;
    return edit;
}

void SheetEvaluationCache::apply(const Edit& edit) {
    const std::size_t first = edit.first;
    const std::size_t oldCount = units_.lineCount();
    const auto shift =
        static_cast<std::ptrdiff_t>(edit.lines.size()) - static_cast<std::ptrdiff_t>(edit.removed);
    const std::size_t newCount = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(oldCount) + shift);
    const std::size_t editEnd = first + edit.lines.size(); // new numbering
    const std::size_t belowFrom = first + edit.removed;    // old numbering
    const auto oldOf = [&](std::size_t line) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line) - shift);
    };

    // Read again from the unit that held the first line changed, or from a line above it that begins a
    // top-level node whatever comes after it (an edit may join the lines below to that line's block).
    std::size_t start = first;
    SheetUnit* from = nullptr;
    if (first < oldCount) {
        from = units_.unitAt(first).first;
        start = units_.firstLine(*from);
    }
    {
        const auto textAt = [&](std::size_t at) -> std::string_view {
            if (at >= first && at < editEnd) return edit.lines[at - first];
            return units_.lineAt(at < first ? at : oldOf(at))->text;
        };
        std::size_t line = std::min(first, newCount - 1);
        while (line > 0 && !Program::startsTopLevelNode(textAt(line)))
            --line;
        if (line < start) {
            start = line;
            from = units_.unitAt(line).first;
        }
    }

    // The lines to read: those above the edit from `start`, the edit's, and as many below as the last
    // node read takes, until a node ends where one ended before the edit.
    std::vector<std::string_view> lines;
    if (from) {
        LineCursor above{from, 0};
        for (std::size_t line = start; line < first; ++line) {
            lines.push_back(above.text());
            above.forward();
        }
    }
    lines.insert(lines.end(), edit.lines.begin(), edit.lines.end());
    LineCursor below;
    if (belowFrom < oldCount) {
        const auto [unit, index] = units_.unitAt(belowFrom);
        below = {unit, index};
    }
    struct Read {
        std::size_t begin, end; // in the new numbering
        std::optional<ProgramNode::Case> simple;
    };
    std::vector<Read> read;
    std::size_t stop = 0;
    for (std::size_t wanted = 16;; wanted *= 4) {
        for (std::size_t taken = 0; taken < wanted && below.unit; ++taken) {
            lines.push_back(below.text());
            below.forward();
        }
        read.clear();
        Program::Reader reader(lines, 0, lines.size());
        Program::Reader::Item item;
        bool found = false;
        for (std::size_t at = reader.position(); reader.next(item); at = reader.position()) {
            const std::size_t end = start + reader.position();
            read.push_back({start + at, end, simpleKind(item)});
            if (end < editEnd) continue;
            // A node ends where one began before the edit (or at the end): the nodes below are those made
            // before, moved. A node that ends with the lines read may take more of them.
            const std::size_t old = oldOf(end);
            if (old == oldCount || (end < start + lines.size() && units_.unitAt(old).second == 0)) {
                stop = end;
                found = true;
                break;
            }
        }
        if (found) break;
        if (!below.unit) {
            stop = start + lines.size();
            break;
        }
    }
    const std::size_t stopOld = oldOf(stop);

    // Units outside the lines changed that read as before stay; the others give way.
    SheetUnit* anchor = from ? from->previous : units_.last();
    std::vector<SheetUnit*> replaced;
    for (SheetUnit* unit = from; unit && units_.firstLine(*unit) < stopOld; unit = unit->next)
        replaced.push_back(unit);
    std::vector<std::pair<SheetUnit*, std::unique_ptr<SheetUnit>>> placed; // kept, or made
    for (const auto& [begin, end, simple] : read) {
        if (end > stop) break;
        SheetUnit* kept = nullptr;
        if (end <= first || begin >= editEnd) {
            const auto [unit, index] = units_.unitAt(begin < first ? begin : oldOf(begin));
            if (unit && index == 0 && unit->lineCount() == end - begin) kept = unit;
        }
        if (kept)
            placed.emplace_back(kept, nullptr);
        else
            placed.emplace_back(nullptr, makeUnit(lines, begin - start, end - start, simple));
    }
    for (SheetUnit* unit : replaced) {
        if (std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == unit; }))
            continue;
        graph_.remove(*unit);
        removed_.push_back(units_.remove(unit));
    }
    std::vector<std::unique_ptr<SheetUnit>> run;
    std::vector<SheetUnit*> made;
    const auto flush = [&] {
        if (run.empty()) return;
        SheetUnit* last = run.back().get();
        for (auto& unit : run)
            made.push_back(unit.get());
        units_.insert(anchor, std::move(run));
        run.clear();
        anchor = last;
    };
    for (auto& [kept, unit] : placed) {
        if (kept) {
            flush();
            anchor = kept;
            continue;
        }
        run.push_back(std::move(unit));
    }
    flush();
    for (SheetUnit* unit : made)
        graph_.mark(*unit);

    if (shift != 0) graph_.linesMovedFrom(first);
    regionFirst_ = start;
    regionRemoved_ = stopOld - start;
    regionLines_ = stop - start;
}

void SheetEvaluationCache::runAll() {
    all_ = true;
    allAgain_ = false;
    nextOfAll_ = units_.first();
    while (!queue_.empty()) {
        queue_.top()->queued = false;
        queue_.pop();
    }
    resultsWhole_ = true;
}

void SheetEvaluationCache::enqueue(SheetUnit& unit) {
    if (unit.queued || !unit.alive) return;
    unit.queued = true;
    queue_.push(&unit);
}

void SheetEvaluationCache::takeMarked() {
    for (SheetUnit* unit : graph_.takeMarked())
        if (!all_) enqueue(*unit);
}

const SheetPart* SheetEvaluationCache::next() {
    running_ = nullptr;
    if (restart_ || cutAt_) return nullptr;
    SheetUnit* unit = nullptr;
    SheetGraph::Sums found;
    if (all_) {
        unit = nextOfAll_;
        if (!unit) return nullptr;
        nextOfAll_ = unit->next;
    } else {
        while (!queue_.empty()) {
            SheetUnit* top = queue_.top();
            queue_.pop();
            top->queued = false;
            if (!top->alive) continue;
            // What checking a unit found is for that unit's run only.
            found = {};
            if (!top->forced && graph_.holds(*top, othersChanged_, found)) continue;
            unit = top;
            break;
        }
        if (!unit) {
            // The sheet's steps all together past the limit: only a run of every unit counts them as the
            // sheet does, each where it stands.
            if (graph_.steps() > ProgramBudget::defaultMaxSteps) restart_ = true;
            return nullptr;
        }
    }
    running_ = unit;
    part_ = {unit,
             units_.firstLine(*unit),
             unit->lineCount(),
             units_.lineCount(),
             unit->kind,
             unit->text,
             unit->nodes.empty() ? nullptr : &unit->nodes};
    surroundings_->start(*unit, std::move(found));
    return &part_;
}

bool SheetEvaluationCache::startOver() {
    if (!restart_) return false;
    restart_ = false;
    runAll();
    return true;
}

UnitWrites SheetEvaluationCache::written(SheetUnit& unit, SheetPartRun& run) {
    UnitWrites writes;
    LineContext::Written& written = run.written;
    writes.names.reserve(written.names.size());
    for (auto& [name, value] : written.names)
        writes.names.emplace_back(&graph_.name(HashedName{name, NameHash{}(name)}), std::move(value));
    writes.previous = std::move(written.previous);
    writes.clearsBlock = written.clearedBlock;
    writes.sheet = std::move(written.sheet);
    writes.blockFrom = writes.sheet.size() - written.blockCount;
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
    return writes;
}

void SheetEvaluationCache::keep(SheetPartRun& run, const ProgramBudget& budget) {
    SheetUnit& unit = *running_;
    running_ = nullptr;
    if (budget.outOfTime()) {
        // Cut short: the run is not kept, and the unit and those after it show the time ran out until
        // an evaluation gets through them.
        cutAt_ = &unit;
        cutMessage_ = run.timeMessage;
        unit.forced = true;
        later_.push_back(&unit);
        if (all_) {
            // The run of all goes on from here next time, unit after unit.
            for (SheetUnit* after = unit.next; after; after = after->next) {
                after->forced = true;
                later_.push_back(after);
            }
            all_ = false;
        }
        return;
    }
    progressed_ = true;
    const bool reachesPast = run.end != SheetPartRun::End::done || run.definedForOtherSheets;
    if (reachesPast && !all_) {
        // Only a run of every unit from the top tells what it does to the lines after it.
        unit.forced = true;
        restart_ = true;
        return;
    }
    UnitReads reads = surroundings_->take();
    reads.others = run.readOtherSheets;
    reads.ownLines = std::move(run.written.ownLinesRead);
    UnitWrites writes = written(unit, run);
    graph_.commit(unit, std::move(reads), std::move(writes), own_, run.steps, all_);
    unit.forced = run.unsure;
    if (run.unsure) later_.push_back(&unit);
    takeMarked();
    // The next evaluation runs all again.
    if (reachesPast) allAgain_ = true;
    if (run.end != SheetPartRun::End::done) {
        // The run of all goes no further.
        stoppedAt_ = &unit;
        if (run.end == SheetPartRun::End::failed) stopMessage_ = run.message;
        nextOfAll_ = nullptr;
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
    while (!queue_.empty()) {
        SheetUnit* unit = queue_.top();
        queue_.pop();
        unit->queued = false;
        if (unit->alive) later_.push_back(unit);
    }
    std::erase_if(later_, [](const SheetUnit* unit) { return !unit->alive; });

    std::vector<SheetLine*> shown = graph_.takeShown();
    if (resultsWhole_ || cutAt_ || wasCut_ || stoppedAt_) {
        results_ = resultsOfAll();
    } else {
        std::vector<SheetResults::Entry> inserted;
        inserted.reserve(regionLines_);
        if (regionLines_ > 0) {
            const auto [unit, index] = units_.unitAt(regionFirst_);
            const SheetUnit* at = unit;
            std::size_t line = index;
            for (std::size_t i = 0; i < regionLines_ && at; ++i) {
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
            if (number >= regionFirst_ && number < regionFirst_ + regionLines_) continue;
            changed.emplace_back(number, line->shown);
        }
        std::sort(changed.begin(), changed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        changed.erase(std::unique(changed.begin(), changed.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      changed.end());
        results_ = results_.edited(regionFirst_, regionRemoved_, std::move(inserted), std::move(changed));
    }
    wouldGetFurther_ = cutAt_ && progressed_;
    wasCut_ = cutAt_ != nullptr;
    cutAt_ = nullptr;
    stoppedAt_ = nullptr;
    stopMessage_.reset();
    all_ = false;
    removed_.clear();
    return results_;
}

} // namespace vell
