#pragma once

// The EvalContext of one sheet evaluation: named values, the previous answer, the running block
// and sheet sums, line values, the sheet's functions, the scopes of running calls and the budget.
// Names are compared in NFC, so canonically equivalent spellings are one name.

#include "Engine/EvalContext.h"
#include "Engine/LanguageWords.h"
#include "Engine/Value.h"
#include "Sheet/NameMap.h"
#include "Sheet/ProgramBudget.h"
#include "Sheet/ProgramNode.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell {

// Why a running sum has no total.
enum class SumFailure : std::uint8_t {
    none,
    mixedUnits, // units of different kinds met
    outOfRange, // the total went past the largest number
};

// The values of a running sum, added up from the first to the last when asked. What has been
// added once is kept, so asking again after every line stays linear.
class RunningSum {
public:
    // What a sum has added up, without its values: the same totals from there on.
    struct Settled {
        std::optional<ValueSum> partial;
        std::optional<Value> total;
        SumFailure failure = SumFailure::none;
    };

    RunningSum() = default;
    // The values point into the sum's own copies: a sum moves, it is not copied. A sum moved from is
    // empty.
    RunningSum(RunningSum&& other) noexcept { *this = std::move(other); }
    RunningSum& operator=(RunningSum&& other) noexcept {
        values_ = std::move(other.values_);
        count_ = std::exchange(other.count_, 0);
        copies_ = std::move(other.copies_);
        added_ = std::exchange(other.added_, 0);
        partial_ = std::exchange(other.partial_, std::nullopt);
        total_ = std::exchange(other.total_, std::nullopt);
        failure_ = std::exchange(other.failure_, SumFailure::none);
        return *this;
    }

    // Appends a copy of the value.
    void append(const Value& value) {
        copies_.push_back(value);
        appendInPlace(copies_.back());
    }
    // Appends the value where it stands, without a copy: it must stay there, unchanged, until the sum
    // is cleared or settled.
    void appendInPlace(const Value& value) {
        if (count_ == values_.size()) grow();
        values_[count_++] = &value;
    }
    void clear();
    void reserve(std::size_t count) {
        if (values_.size() < count) values_.resize(count);
    }
    // None for no values, and when an addition failed (then `failure` tells why).
    std::optional<Value> total(SumFailure& failure);
    // The same in place, kept until a value is appended or the sum cleared; null for none.
    const Value* totalInPlace(SumFailure& failure);
    // The values added up, for going on from later.
    Settled settled();
    // Goes on from a settled sum, as a sum without values of its own.
    void resume(const Settled& settled);

private:
    void grow();

    std::vector<const Value*> values_; // the first count_ are the sum's
    std::size_t count_ = 0;
    std::deque<Value> copies_; // what append() copied
    std::size_t added_ = 0;
    std::optional<ValueSum> partial_;
    std::optional<Value> total_; // of the values up to added_, once asked for
    SumFailure failure_ = SumFailure::none;
};

// Which names a map of named values may hold: a name whose two bits are not both set is not among
// them. Asking costs one hash, which a NameKey holds, and no look into the map.
class NameFilter {
public:
    void add(std::size_t hash) {
        set(hash);
        set(hash >> shift);
    }
    bool mayHold(std::size_t hash) const { return has(hash) && has(hash >> shift); }

private:
    static constexpr std::size_t bitCount = 1 << 15;
    static constexpr int shift = 15;
    void set(std::size_t hash) { words_[hash % bitCount / 64] |= std::uint64_t{1} << (hash % 64); }
    bool has(std::size_t hash) const { return (words_[hash % bitCount / 64] >> (hash % 64) & 1) != 0; }

    std::array<std::uint64_t, bitCount / 64> words_{};
};

// The previous answer: none, a value of its own, or a value that stays where it is, such as a line's
// result, referred to without a copy.
class PreviousAnswer {
public:
    PreviousAnswer() = default;
    PreviousAnswer(std::optional<Value> value) : own_(std::move(value)) {}
    PreviousAnswer& operator=(std::optional<Value> value) {
        own_ = std::move(value);
        at_ = nullptr;
        return *this;
    }
    // The value must stay where it is, unchanged, while it is the previous answer.
    void referTo(const Value& value) { at_ = &value; }
    // Null for none.
    const Value* get() const { return at_ ? at_ : own_ ? &*own_ : nullptr; }
    explicit operator bool() const { return at_ || own_; }
    std::optional<Value> copy() const {
        const Value* value = get();
        return value ? std::optional<Value>(*value) : std::nullopt;
    }

private:
    const Value* at_ = nullptr;
    std::optional<Value> own_;
};

class LineContext final : public EvalContext {
public:
    // One call's parameters and local names, in binding order.
    using Scope = std::vector<std::pair<std::string, Value>>;

    // What a context leaves for the next one that evaluates the same sheet: the room its line values,
    // running sums and named values took, made once rather than at every evaluation. No state passes
    // through it: every context starts as a new one would.
    class Room;

    // The budget's clock starts now; an empty source means the thread's processor time. The context
    // takes the room while it lasts, and leaves it for the next; the room must outlive it.
    explicit LineContext(ProgramBudget::ClockSource clock = {}, Room* room = nullptr);
    ~LineContext();
    LineContext(const LineContext&) = delete;
    LineContext& operator=(const LineContext&) = delete;

    std::optional<Value> lookupName(std::string_view name) override;
    // A name prepared for looking it up again and again: what lookupName would look for.
    struct NameKey {
        std::string name; // NFC
        std::size_t hash;
        std::optional<LanguageWords::SpecialRole> role;
    };
    static NameKey nameKey(std::string_view name);
    // As lookupName(name) for the name of the key, in place: null for none; named values are assigned
    // only through assign(). A running sum's total stays until the sum changes, any other
    // value until the name or line is given another.
    const Value* find(const NameKey& key) {
        // Most names a line reads are units, which no line names: one look at the filter tells.
        if (locals.empty() && !key.role && !filter_.mayHold(key.hash)) return nullptr;
        return find(key.name, key.hash, key.role);
    }
    // None for numbers that stored nothing, 0, negative numbers and numbers past the sheet.
    std::optional<Value> lineValue(std::int64_t line) override;
    const Value* findLine(std::int64_t line) const;
    // None when no user function has the name. Throws CalcError for a wrong argument count, calls
    // nested too deeply and failures of the body, and EscapedLoopSignal for a break or continue
    // that left the body.
    std::optional<Value> callUserFunction(std::string_view name,
                                          const std::vector<Value>& arguments) override;
    // Counted into the budget, which fails once the time is used up.
    void reportWork(std::size_t units) override { budget.spend(units); }

    // The sum of the values; none for no values and when they cannot be added up, which also sets
    // sumFailure.
    std::optional<Value> sumValues(std::span<const Value> values);
    // Binds the name in the innermost scope while a call runs, else among the named values.
    void assign(std::string_view name, Value value);
    // The same for the name of the key.
    void assign(const NameKey& key, Value value);
    // Stores the value of the 1-based line number.
    void recordLine(std::int64_t line, const Value& value);
    // The same without a copy: the value must stay where it is, unchanged, while the context lasts.
    void recordLineInPlace(std::int64_t line, const Value& value) {
        if (line >= 1) storeLine(line).value = &value;
    }
    // Room for the values of lines 1 to `count`, made at once when the first is stored, and for the
    // sheet's sum of them.
    void reserveLines(std::size_t count) {
        expectedLines_ = count;
        all.reserve(count);
    }
    // The sheet part of the argument-count message for a function from the sheet `home`.
    static std::string sheetSuffix(std::string_view home);

    // What the evaluation of a sheet stands at between two top-level lines, to go on from later. The
    // named values and line values are shared and never changed, so a state is taken once and
    // resumed from at no cost in proportion to them.
    struct State {
        std::shared_ptr<const NameMap<Value>> names;
        std::optional<Value> previous;
        RunningSum::Settled block;
        RunningSum::Settled all;
        NameMap<ProgramFunction> functions;
        std::shared_ptr<const std::vector<std::optional<Value>>> lineValues;
        std::int64_t steps = 0;
        std::shared_ptr<const NameFilter> filter; // of the names
    };
    // At the top level only: no call running.
    State state();
    // Goes on from the state, as a context that has just been made.
    void resume(const State& state);

    // How many named values have been assigned since the state resumed from (they hide its own).
    std::size_t assignedNames() const { return assignedNames_; }

    // Read and written by the sheet evaluation.
    PreviousAnswer previous;
    RunningSum block;                         // top-level number values since the last top-level blank line
    RunningSum all;                           // top-level number values of the whole sheet
    SumFailure sumFailure = SumFailure::none; // what the last failed running sum looked up met
    NameMap<ProgramFunction> functions;       // keys in NFC
    std::vector<Scope> locals;                // innermost last; not empty exactly while a call runs
    ProgramBudget budget;
    // Installed by the runner, which owns this context; they do not keep the runner alive.
    std::function<Value(const ProgramFunction&)> runFunction;
    // The pointer stays valid for the whole evaluation.
    std::function<const ProgramFunction*(std::string_view)> findFunction;

private:
    const Value* runningSum(RunningSum& sum);
    std::optional<Value> lookupCanonical(std::string_view name);
    // The hash is NameHash's of the NFC name; any when no names are assigned.
    const Value* find(std::string_view name, std::size_t hash,
                      std::optional<LanguageWords::SpecialRole> role);
    std::optional<Value> callCanonical(std::string_view name, std::string_view written,
                                       const std::vector<Value>& arguments);
    // The hash is NameHash's of the NFC name.
    void assignCanonical(std::string_view name, std::size_t hash, Value value);

    // A named value or a line's value is one this evaluation assigned or stored when its stamp is the
    // evaluation's; any other was left in the room by an earlier one, its place kept.
    struct NamedValue {
        Value value;
        std::uint64_t stamp = 0;
    };
    NameMap<NamedValue> names_;
    std::size_t assignedNames_ = 0;
    struct StoredLine {
        const Value* value = nullptr; // one that stays where it is; none for the copy
        Value copy;
        std::uint64_t stamp = 0;
        const Value* stored() const { return value ? value : &copy; }
    };
    StoredLine& storeLine(std::int64_t line) {
        const auto at = static_cast<std::size_t>(line);
        if (at >= byLine_.size()) makeLinesThrough(at);
        StoredLine& stored = byLine_[at];
        stored.stamp = stamp_;
        if (at >= storedEnd_) storedEnd_ = at + 1;
        return stored;
    }
    void makeLinesThrough(std::size_t line);
    std::vector<StoredLine> byLine_;
    std::uint64_t stamp_ = 1;
    std::size_t storedEnd_ = 0; // past the last line stored
    std::size_t expectedLines_ = 0;
    Room* room_ = nullptr;
    // Of the names here and those of the state resumed from.
    NameFilter filter_;
    // The state resumed from: what names_ and byLine_ do not hold.
    std::shared_ptr<const NameMap<Value>> resumedNames_;
    std::shared_ptr<const std::vector<std::optional<Value>>> resumedLines_;
};

class LineContext::Room {
    friend class LineContext;
    std::vector<StoredLine> byLine;
    std::uint64_t stamp = 0;
    RunningSum all; // emptied
    NameMap<NamedValue> names;
};

} // namespace vell
