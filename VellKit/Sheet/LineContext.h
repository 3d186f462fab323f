#pragma once

// The EvalContext of the lines being run: named values, the previous answer, the running block and
// sheet sums, line values, the sheet's functions, the scopes of running calls and the budget. On its
// own it holds a whole sheet's state as its lines run one after another. Given surroundings it holds
// only what the lines it runs wrote, and asks the surroundings for everything else: the state that
// the lines above left, which the surroundings note as what the lines read.
// Names are compared in NFC, so canonically equivalent spellings are one name.

#include "Engine/EvalContext.h"
#include "Engine/LanguageWords.h"
#include "Engine/Value.h"
#include "Sheet/NameMap.h"
#include "Sheet/ProgramBudget.h"
#include "Sheet/ProgramNode.h"

#include <cstdint>
#include <functional>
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

// The values of a running sum, added up from the first to the last when asked, onto what lies beneath
// them (the sum of the lines above, for a sum that goes on from there). What has been added once is
// kept, so asking again after every line stays linear.
class RunningSum {
public:
    // What a sum has added up, without its values: the same totals from there on.
    struct Settled {
        std::optional<ValueSum> partial;
        SumFailure failure = SumFailure::none;
        // The same to the bit (see identical() of values).
        bool identical(const Settled& other) const;
        // Adds the values as a sum adds them.
        void add(std::span<const Value> values);
    };

    void append(Value value);
    // Drops the values and what lay beneath them.
    void clear();
    // A new sum: nothing beneath, no values, never cleared.
    void reset();
    // Whether clear() was called since the sum was made or reset.
    bool cleared() const { return cleared_; }
    // What the values are added onto; taken before any total is asked for.
    void rebase(const Settled& beneath);
    bool based() const { return based_; }
    // None for no values, and when an addition failed (then `failure` tells why).
    std::optional<Value> total(SumFailure& failure);
    // What lies beneath with every value added.
    Settled settled();
    // The values since the last clear (all of them when never cleared).
    const std::vector<Value>& values() const { return values_; }
    std::vector<Value> takeValues() { return std::exchange(values_, {}); }
    void reserve(std::size_t count) { values_.reserve(count); }

private:
    // Adds the values not added yet; true when a total is to be had.
    bool addUp();

    std::vector<Value> values_;
    std::size_t added_ = 0;
    std::optional<ValueSum> partial_;
    std::optional<Value> total_; // of the values up to added_, once asked for
    SumFailure failure_ = SumFailure::none;
    bool cleared_ = false;
    bool based_ = false;
};

// The previous answer: none yet, or a value. Of lines run in surroundings, none yet means the one the
// lines above left.
class PreviousAnswer {
public:
    PreviousAnswer() = default;
    PreviousAnswer(std::optional<Value> value) : value_(std::move(value)) {}
    PreviousAnswer& operator=(std::optional<Value> value) {
        value_ = std::move(value);
        return *this;
    }
    // Whether the lines run gave one.
    bool given() const { return value_.has_value(); }
    const std::optional<Value>& value() const { return value_; }

private:
    std::optional<Value> value_;
};

class LineContext final : public EvalContext {
public:
    // One call's parameters and local names, in binding order.
    using Scope = std::vector<std::pair<std::string, Value>>;

    // A name prepared for looking it up: what lookupName would look for.
    struct NameKey {
        std::string name; // NFC
        std::size_t hash;
        std::optional<LanguageWords::SpecialRole> role;
    };
    static NameKey nameKey(std::string_view name);

    // What the lines being run read that they did not write themselves: the state the lines above them
    // left. Each answer is an input of the lines being run, which the surroundings note.
    class Surroundings {
    public:
        virtual std::optional<Value> name(HashedName name) = 0;
        virtual std::optional<Value> previous() = 0;
        virtual RunningSum::Settled blockSum() = 0;
        virtual RunningSum::Settled sheetSum() = 0;
        // The value of the 1-based line number.
        virtual std::optional<Value> line(std::int64_t number) = 0;
        // The sheet's function of that name; it stays where it is while the lines run.
        virtual const ProgramFunction* function(HashedName name) = 0;
        // The first line of the part of the sheet a function was read from.
        virtual std::size_t firstLineOf(const SheetUnit* part) = 0;

    protected:
        ~Surroundings() = default;
    };

    // What the lines run wrote, as they left it.
    struct Written {
        NameMap<Value> names;
        std::optional<Value> previous;
        bool clearedBlock = false;
        std::vector<Value> sheet;
        // How many of the last of `sheet` the block's sum holds: those since its last clear.
        std::size_t blockCount = 0;
        std::vector<std::pair<std::int64_t, Value>> lines; // 1-based line number, value
        NameMap<ProgramFunction> functions;
        // The numbers of lines read whose values the lines run had stored themselves.
        std::vector<std::int64_t> ownLinesRead;
    };

    // With a budget of its own, whose clock starts now (an empty source means the thread's processor time).
    explicit LineContext(ProgramBudget::ClockSource clock = {});
    // With a budget shared by several contexts, which must outlive this one.
    explicit LineContext(ProgramBudget& budget);
    LineContext(const LineContext&) = delete;
    LineContext& operator=(const LineContext&) = delete;

    // Starts over for other lines, empty, with these surroundings (none: the lines stand alone). The
    // surroundings must outlive the lines run.
    void reset(Surroundings* surroundings);
    // Hands over what the lines run since the reset wrote, into `written` (whose lists it reuses: what
    // they held is gone).
    void takeWritten(Written& written);
    Written takeWritten() {
        Written written;
        takeWritten(written);
        return written;
    }

    std::optional<Value> lookupName(std::string_view name) override;
    // None for numbers that stored nothing, 0, negative numbers and numbers past the sheet.
    std::optional<Value> lineValue(std::int64_t line) override;
    // None when no user function has the name. Throws CalcError for a wrong argument count, calls
    // nested too deeply and failures of the body, and EscapedLoopSignal for a break or continue
    // that left the body.
    std::optional<Value> callUserFunction(std::string_view name,
                                          const std::vector<Value>& arguments) override;
    // Counted into the budget, which fails once the time is used up.
    void reportWork(std::size_t units) override { budget.spend(units); }

    // The sheet's function of that NFC name: one the lines run defined, else the surroundings'.
    const ProgramFunction* sheetFunction(std::string_view name);
    // Whether there is a previous answer, and which.
    bool hasPrevious();
    std::optional<Value> previousValue();

    // The sum of the values; none for no values and when they cannot be added up, which also sets
    // sumFailure.
    std::optional<Value> sumValues(std::span<const Value> values);
    // Binds the name in the innermost scope while a call runs, else among the named values.
    void assign(std::string_view name, Value value);
    // A top-level number, added to both running sums: so the block's values since its last clear are
    // always the last of the sheet's (see Written::blockCount).
    void addToSums(const Value& value) {
        block.append(value);
        all.append(value);
    }
    // Stores the value of the 1-based line number.
    void recordLine(std::int64_t line, Value value);
    // Room for the values of lines 1 to `count`, for lines stored one after another.
    void reserveLines(std::size_t count);
    // The sheet part of the argument-count message for a function from the sheet `home`.
    static std::string sheetSuffix(std::string_view home);

    // How many named values have been assigned.
    std::size_t assignedNames() const { return names_.size(); }
    Surroundings* surroundings() const { return surroundings_; }

    // Read and written by the sheet evaluation.
    PreviousAnswer previous;
    RunningSum block;                         // top-level number values since the last top-level blank line
    RunningSum all;                           // top-level number values of the whole sheet
    SumFailure sumFailure = SumFailure::none; // what the last failed running sum looked up met
    NameMap<ProgramFunction> functions;       // keys in NFC; those the lines run defined
    std::vector<Scope> locals;                // innermost last; not empty exactly while a call runs

private:
    std::optional<ProgramBudget> ownBudget_;

public:
    ProgramBudget& budget;
    // Installed by the runner, which owns this context; they do not keep the runner alive.
    std::function<Value(const ProgramFunction&)> runFunction;
    // Another sheet's function, or one a function of another sheet defined; the pointer stays valid
    // for the whole evaluation.
    std::function<const ProgramFunction*(std::string_view)> findFunction;

private:
    std::optional<Value> runningSum(RunningSum& sum, bool sheet);
    std::optional<Value> lookupCanonical(std::string_view name);
    std::optional<Value> callCanonical(std::string_view name, std::string_view written,
                                       const std::vector<Value>& arguments);
    void assignCanonical(std::string_view name, Value value);

    Surroundings* surroundings_ = nullptr;
    NameMap<Value> names_;
    // Line values: by number from 1 when lines are stored one after another, else in the order stored.
    std::vector<std::optional<Value>> byLine_;
    std::vector<std::pair<std::int64_t, Value>> lines_;
    std::vector<std::int64_t> ownLinesRead_;
};

} // namespace vell
