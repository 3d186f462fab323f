#include "Sheet/SheetResults.h"

#include "Sheet/SheetTotal.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

namespace vell {

namespace {

// Lines a chunk holds when made; an edit lets it grow to twice that before it is split again.
constexpr std::size_t chunkLines = 256;

std::uint64_t nextVersion() {
    static std::atomic<std::uint64_t> versions{0};
    return ++versions;
}

const SheetResults::Entry& blankEntry() {
    static const SheetResults::Entry blank = std::make_shared<const LineResult>();
    return blank;
}

} // namespace

struct SheetResults::Chunk {
    std::vector<Entry> lines;
    std::size_t calculated = 0;
    std::size_t plots = 0;
    // The numbers the total adds up, and the kind of unit they share (see SheetTotal).
    std::size_t numbers = 0;
    SheetTotal::Units units;

    void count() {
        calculated = plots = numbers = 0;
        units = {};
        for (const Entry& line : lines)
            add(*line, 1);
    }
    // The line counted in (by 1) or out (by -1); the kind of unit shared is worked out again by count().
    void add(const LineResult& line, int by) {
        const LineOutcome& outcome = line.outcome;
        const auto step = static_cast<std::size_t>(by);
        if (outcome.kind() == LineOutcome::Case::value) calculated += step;
        if (outcome.kind() == LineOutcome::Case::plot) plots += step;
        if (const Value* number = SheetTotal::number(line)) {
            numbers += step;
            if (by > 0) units.take(*number);
        }
    }
    // The entry replaced, counted as it goes; false when the kind of unit the numbers share is to be worked
    // out again, as a number with a unit left.
    bool replace(std::size_t at, Entry entry) {
        const Value* was = SheetTotal::number(*lines[at]);
        const bool unitLeft = was && was->unit;
        add(*lines[at], -1);
        lines[at] = std::move(entry);
        add(*lines[at], 1);
        return !unitLeft;
    }
};

struct SheetResults::Data {
    std::vector<std::shared_ptr<const Chunk>> chunks;
    // The first line of each chunk, and the line count last.
    std::vector<std::size_t> starts{0};
    std::size_t calculated = 0;
    std::size_t plots = 0;
    std::optional<Value> total;
    // When the total is one to add up: the sum after each chunk, for an edit to go on from the chunk
    // before the first it changed.
    std::vector<SheetTotal::Running> sums;

    std::uint64_t version = nextVersion();
    std::uint64_t base = 0; // the version this one was made from, when it tells its changes
    ResultChanges changes;

    std::size_t size() const { return starts.back(); }
    // The chunk that holds the line.
    std::size_t chunkOf(std::size_t line) const {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), line) -
                                        starts.begin()) -
               1;
    }
    // The starts, counts and total from the chunks, the sums kept up to the chunk `from`.
    void settle(std::size_t from);
};

void SheetResults::Data::settle(std::size_t from) {
    starts.resize(chunks.size() + 1);
    starts[0] = 0;
    calculated = plots = 0;
    std::size_t numbers = 0;
    SheetTotal::Units units;
    for (std::size_t at = 0; at < chunks.size(); ++at) {
        const Chunk* chunk = chunks[at].get();
        starts[at + 1] = starts[at] + chunk->lines.size();
        calculated += chunk->calculated;
        plots += chunk->plots;
        numbers += chunk->numbers;
        units.take(chunk->units);
    }
    // Lengths and durations have no sum; without a sum nothing is added up.
    total.reset();
    if (numbers == 0 || units.mixed()) {
        sums.clear();
        return;
    }
    from = std::min(from, sums.size());
    sums.resize(from);
    SheetTotal::Running running = from == 0 ? SheetTotal::Running() : sums[from - 1];
    for (std::size_t chunk = from; chunk < chunks.size(); ++chunk) {
        for (const Entry& line : chunks[chunk]->lines)
            if (const Value* number = SheetTotal::number(*line)) running.add(*number);
        sums.push_back(running);
    }
    total = running.total();
}

SheetResults::SheetResults() : SheetResults(std::span<const Entry>()) {}

SheetResults::SheetResults(std::vector<LineResult> results) {
    std::vector<Entry> entries;
    entries.reserve(results.size());
    for (LineResult& result : results)
        entries.push_back(std::make_shared<const LineResult>(std::move(result)));
    *this = SheetResults(std::span<const Entry>(entries));
}

SheetResults::SheetResults(std::span<const Entry> entries) {
    auto data = std::make_shared<Data>();
    for (std::size_t at = 0; at < entries.size(); at += chunkLines) {
        auto chunk = std::make_shared<Chunk>();
        const std::size_t end = std::min(entries.size(), at + chunkLines);
        chunk->lines.assign(entries.begin() + static_cast<std::ptrdiff_t>(at),
                            entries.begin() + static_cast<std::ptrdiff_t>(end));
        chunk->count();
        data->chunks.push_back(std::move(chunk));
    }
    data->settle(0);
    data_ = std::move(data);
}

std::size_t SheetResults::size() const {
    return data_->size();
}

const SheetResults::Entry& SheetResults::entry(std::size_t line) const {
    const std::size_t chunk = data_->chunkOf(line);
    return data_->chunks[chunk]->lines[line - data_->starts[chunk]];
}

const LineResult& SheetResults::at(std::size_t line) const {
    if (line >= size()) throw std::out_of_range("SheetResults: line " + std::to_string(line));
    return *entry(line);
}

std::vector<LineResult> SheetResults::toVector() const {
    std::vector<LineResult> results;
    results.reserve(size());
    for (const LineResult& result : *this)
        results.push_back(result);
    return results;
}

const LineResult& SheetResults::const_iterator::operator*() const {
    return *results_->data_->chunks[chunk_]->lines[line_];
}

SheetResults::const_iterator& SheetResults::const_iterator::operator++() {
    if (++line_ == results_->data_->chunks[chunk_]->lines.size()) {
        ++chunk_;
        line_ = 0;
    }
    return *this;
}

SheetResults::const_iterator SheetResults::begin() const {
    return {this, 0, 0};
}

SheetResults::const_iterator SheetResults::end() const {
    return {this, data_->chunks.size(), 0};
}

std::size_t SheetResults::calculatedCount() const {
    return data_->calculated;
}

bool SheetResults::hasPlots() const {
    return data_->plots > 0;
}

const std::optional<Value>& SheetResults::total() const {
    return data_->total;
}

bool operator==(const SheetResults& a, const SheetResults& b) {
    if (a.sameVersion(b)) return true;
    if (a.size() != b.size()) return false;
    auto left = a.begin();
    for (const LineResult& right : b) {
        if (!(*left == right)) return false;
        ++left;
    }
    return true;
}

const ResultChanges* SheetResults::changesSince(const SheetResults& earlier) const {
    if (data_->base == 0 || data_->base != earlier.data_->version) return nullptr;
    return &data_->changes;
}

SheetResults SheetResults::edited(std::size_t from, std::size_t removed, std::vector<Entry> inserted,
                                  std::vector<std::pair<std::size_t, Entry>> changed) const {
    const Data& before = *data_;
    auto data = std::make_shared<Data>();
    data->base = before.version;
    data->changes.from = from;
    data->changes.removed = removed;
    data->changes.inserted = inserted.size();
    data->sums = before.sums;
    data->chunks = before.chunks;
    // The chunks made or copied for this version, which may still change.
    std::vector<Chunk*> own(data->chunks.size(), nullptr);
    std::size_t firstChanged = data->chunks.size();

    // Lines replaced by as many are lines changed.
    if (removed == inserted.size() && removed > 0) {
        for (std::size_t i = 0; i < removed; ++i)
            changed.emplace_back(from + i, std::move(inserted[i]));
        std::sort(changed.begin(), changed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        data->changes.from = data->changes.removed = data->changes.inserted = 0;
        removed = 0;
        inserted.clear();
    }
    std::vector<bool> recount(data->chunks.size(), false);
    if (removed > 0 || !inserted.empty()) {
        // The chunks that hold the lines replaced (at least the one the lines go into) are made again.
        const std::size_t size = before.size();
        from = std::min(from, size);
        removed = std::min(removed, size - from);
        std::size_t first = 0;
        std::size_t end = 0; // past the last chunk replaced
        std::vector<Entry> lines;
        if (!before.chunks.empty()) {
            first = before.chunkOf(std::min(from, size - 1));
            end = (removed > 0 ? before.chunkOf(from + removed - 1) : first) + 1;
            const auto& head = before.chunks[first]->lines;
            lines.assign(head.begin(),
                         head.begin() + static_cast<std::ptrdiff_t>(from - before.starts[first]));
        }
        for (Entry& entry : inserted)
            lines.push_back(entry ? std::move(entry) : blankEntry());
        if (end > 0) {
            const auto& tail = before.chunks[end - 1]->lines;
            lines.insert(lines.end(),
                         tail.begin() + static_cast<std::ptrdiff_t>(from + removed - before.starts[end - 1]),
                         tail.end());
            // A chunk left small takes the next one in.
            if (lines.size() < chunkLines / 2 && end < before.chunks.size()) {
                const auto& next = before.chunks[end]->lines;
                lines.insert(lines.end(), next.begin(), next.end());
                ++end;
            }
        }
        // Up to twice the usual lines stay in one chunk, so that a line added or taken away makes none.
        const std::size_t pieces = lines.size() <= 2 * chunkLines
                                       ? (lines.empty() ? 0 : 1)
                                       : (lines.size() + chunkLines - 1) / chunkLines;
        std::vector<std::shared_ptr<const Chunk>> made;
        std::vector<Chunk*> madeOwn;
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            auto chunk = std::make_shared<Chunk>();
            const std::size_t begin = lines.size() * piece / pieces;
            const std::size_t stop = lines.size() * (piece + 1) / pieces;
            chunk->lines.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(begin)),
                                std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(stop)));
            madeOwn.push_back(chunk.get());
            made.push_back(std::move(chunk));
        }
        data->chunks.erase(data->chunks.begin() + static_cast<std::ptrdiff_t>(first),
                           data->chunks.begin() + static_cast<std::ptrdiff_t>(end));
        data->chunks.insert(data->chunks.begin() + static_cast<std::ptrdiff_t>(first), made.begin(),
                            made.end());
        own.erase(own.begin() + static_cast<std::ptrdiff_t>(first),
                  own.begin() + static_cast<std::ptrdiff_t>(end));
        own.insert(own.begin() + static_cast<std::ptrdiff_t>(first), madeOwn.begin(), madeOwn.end());
        recount.erase(recount.begin() + static_cast<std::ptrdiff_t>(first),
                      recount.begin() + static_cast<std::ptrdiff_t>(end));
        recount.insert(recount.begin() + static_cast<std::ptrdiff_t>(first), madeOwn.size(), true);
        firstChanged = first;
        data->starts.assign(1, 0);
        data->starts.reserve(data->chunks.size() + 1);
        for (const auto& chunk : data->chunks)
            data->starts.push_back(data->starts.back() + chunk->lines.size());
    } else {
        data->starts = before.starts;
    }

    data->changes.changed.reserve(changed.size());
    for (auto& [line, entry] : changed) {
        if (line >= data->size()) continue;
        const std::size_t chunk = data->chunkOf(line);
        if (!own[chunk]) {
            auto copy = std::make_shared<Chunk>(*data->chunks[chunk]);
            own[chunk] = copy.get();
            data->chunks[chunk] = std::move(copy);
        }
        if (!own[chunk]->replace(line - data->starts[chunk], entry ? std::move(entry) : blankEntry()))
            recount[chunk] = true;
        firstChanged = std::min(firstChanged, chunk);
        data->changes.changed.push_back(line);
    }
    for (std::size_t chunk = 0; chunk < own.size(); ++chunk)
        if (own[chunk] && recount[chunk]) own[chunk]->count();
    data->settle(firstChanged);
    return SheetResults(std::shared_ptr<const Data>(std::move(data)));
}

} // namespace vell
