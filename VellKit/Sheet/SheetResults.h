#pragma once

// Every line's result of one evaluation of a sheet, as the views read them: a value that never changes
// once made and is cheap to copy. A version made from another shares the lines it did not change and
// tells which it did, so that a view holding the earlier version looks at those lines only; it also
// keeps what the status bar shows (the count of calculated lines and their total) as lines change.
//
// Invariants: a version never changes once made; the count, plots and total it keeps are those of its
// own lines; and a version made by edited() from another tells of every line whose entry is not the
// earlier version's (the same entry, not a copy) in changesSince().

#include "Engine/Value.h"
#include "Sheet/LineResult.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vell {

// What changed from one version of a sheet's results to the next.
struct ResultChanges {
    // Lines [from, from + removed) of the earlier version gave way to [from, from + inserted).
    std::size_t from = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    // Lines outside that span whose result changed, ascending, numbered as in the later version.
    std::vector<std::size_t> changed;

    // The line of the earlier version that a line of the later one outside the span was; none inside.
    std::optional<std::size_t> earlierLine(std::size_t line) const {
        if (line < from) return line;
        if (line < from + inserted) return std::nullopt;
        return line - inserted + removed;
    }
};

class SheetResults {
public:
    // One line's result, shared by the versions that did not change it.
    using Entry = std::shared_ptr<const LineResult>;

    // No lines.
    SheetResults();
    // The results as they are, in a version of their own.
    SheetResults(std::vector<LineResult> results);
    SheetResults(std::span<const Entry> entries);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const LineResult& operator[](std::size_t line) const { return *entry(line); }
    const LineResult& front() const { return (*this)[0]; }
    const LineResult& back() const { return (*this)[size() - 1]; }
    // Throws std::out_of_range past the last line.
    const LineResult& at(std::size_t line) const;
    const Entry& entry(std::size_t line) const;
    std::vector<LineResult> toVector() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LineResult;
        using difference_type = std::ptrdiff_t;
        using pointer = const LineResult*;
        using reference = const LineResult&;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.chunk_ == b.chunk_ && a.line_ == b.line_;
        }

    private:
        friend class SheetResults;
        const_iterator(const SheetResults* results, std::size_t chunk, std::size_t line)
            : results_(results), chunk_(chunk), line_(line) {}
        const SheetResults* results_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t line_ = 0; // in the chunk
    };
    const_iterator begin() const;
    const_iterator end() const;

    // Lines whose outcome is a value.
    std::size_t calculatedCount() const;
    // Whether a line draws a curve, surface or chart.
    bool hasPlots() const;
    // What SheetTotal::of gives for these results.
    const std::optional<Value>& total() const;

    // Whether the two are one version.
    bool sameVersion(const SheetResults& other) const { return data_ == other.data_; }
    // The same results line by line.
    friend bool operator==(const SheetResults& a, const SheetResults& b);
    // What changed from `earlier` to this version; none when this one was not made from it.
    const ResultChanges* changesSince(const SheetResults& earlier) const;

    // A version made from this one: lines [from, from + removed) replaced by `inserted`, then the
    // lines numbered in `changed` (as in the new version, outside the span, ascending) given their
    // entries.
    SheetResults edited(std::size_t from, std::size_t removed, std::vector<Entry> inserted,
                        std::vector<std::pair<std::size_t, Entry>> changed) const;

    // The chunks a version is kept in, shared between versions.
    struct Chunk;

private:
    struct Data;
    explicit SheetResults(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

} // namespace vell
