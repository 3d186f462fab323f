#include "Sheet/LineContext.h"

#include "Engine/CalcError.h"
#include "Engine/L10n.h"
#include "Engine/LanguageWords.h"
#include "Unicode/Decimal.h"
#include "Unicode/Unicode.h"

#include <algorithm>

namespace vell {

namespace {

bool cannotAddUnits(const Value& a, const Value& b) {
    return a.isNumber() && b.isNumber() && !a.isPercent && !b.isPercent && a.unit && b.unit &&
           a.unit->dimensions() != b.unit->dimensions();
}

// Adds values [from, to) onto `partial` (the running total on the left), the value at i being
// `at(i)`. When an addition fails, says why; `partial` then holds the total before the failing
// addition.
template <typename At>
SumFailure addOnto(std::optional<ValueSum>& partial, std::size_t from, std::size_t to, const At& at) {
    for (std::size_t i = from; i < to; ++i) {
        const Value& value = at(i);
        if (!partial) {
            partial.emplace(value);
            continue;
        }
        // Numbers whose units measure different things cannot be added; knowing it beforehand saves
        // the throw, which costs more than a whole line.
        if (cannotAddUnits(partial->uncorrected(), value)) return SumFailure::mixedUnits;
        try {
            partial->add(value);
        } catch (const CalcError&) {
            // Every mix of units is found above: what the addition still refuses is a total past the
            // largest number.
            return SumFailure::outOfRange;
        }
    }
    return SumFailure::none;
}

// Whether every scalar of the name is ASCII, a CJK unified ideograph, or kana without a combining
// mark: each stays in NFC whatever surrounds it and combines with nothing before it, so the name is
// its own NFC. Most Japanese names are, and are then looked up without a copy.
bool isOwnNfc(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        if (static_cast<unsigned char>(name[i]) < 0x80) {
            ++i;
            continue;
        }
        const char32_t c = unicode::decodeNext(name, i);
        const bool ideograph = c >= 0x4E00 && c <= 0x9FFF;
        const bool hiragana = c >= 0x3041 && c <= 0x3096;
        const bool katakana = c >= 0x30A1 && c <= 0x30FA;
        if (!ideograph && !hiragana && !katakana) return false;
    }
    return true;
}

// Runs f with the NFC form of the name; ASCII names are their own NFC.
template <typename F>
auto withCanonical(std::string_view name, F&& f) {
    if (unicode::isAscii(name) || isOwnNfc(name)) return f(name);
    const std::string canonical = unicode::nfc(name);
    return f(std::string_view(canonical));
}

const Value* findInScope(const LineContext::Scope& scope, std::string_view name) {
    for (const auto& [bound, value] : scope)
        if (bound == name) return &value;
    return nullptr;
}

void bindInScope(LineContext::Scope& scope, std::string_view name, Value value) {
    for (auto& [bound, existing] : scope)
        if (bound == name) {
            existing = std::move(value);
            return;
        }
    scope.emplace_back(std::string(name), std::move(value));
}

} // namespace

void RunningSum::resume(const Settled& settled) {
    clear();
    partial_ = settled.partial;
    total_ = settled.total;
    failure_ = settled.failure;
}

RunningSum::Settled RunningSum::settled() {
    SumFailure failure = SumFailure::none;
    totalInPlace(failure);
    return {partial_, total_, failure_};
}

void RunningSum::grow() {
    // Room for a short sheet's values at once, rather than growing the list line by line.
    values_.resize(std::max<std::size_t>(64, 2 * values_.size()));
}

void RunningSum::clear() {
    count_ = 0;
    if (!copies_.empty()) copies_.clear();
    added_ = 0;
    partial_.reset();
    total_.reset();
    failure_ = SumFailure::none;
}

std::optional<Value> RunningSum::total(SumFailure& failure) {
    const Value* total = totalInPlace(failure);
    return total ? std::optional<Value>(*total) : std::nullopt;
}

const Value* RunningSum::totalInPlace(SumFailure& failure) {
    if (failure_ == SumFailure::none && added_ < count_) {
        failure_ =
            addOnto(partial_, added_, count_, [&](std::size_t i) -> const Value& { return *values_[i]; });
        added_ = count_;
        total_.reset();
    }
    if (failure_ != SumFailure::none) {
        failure = failure_;
        return nullptr;
    }
    if (!partial_) return nullptr;
    if (!total_) total_ = partial_->total();
    return &*total_;
}

LineContext::LineContext(ProgramBudget::ClockSource clock, Room* room)
    : budget(std::move(clock)), room_(room) {
    if (!room_) return;
    byLine_.swap(room_->byLine);
    stamp_ = room_->stamp + 1;
    std::swap(all, room_->all);
    all.clear();
    names_.swap(room_->names);
}

LineContext::~LineContext() {
    if (!room_) return;
    // Names no longer assigned are let go once they are many.
    if (names_.size() > 2 * assignedNames_ + 64)
        std::erase_if(names_, [&](const auto& entry) { return entry.second.stamp != stamp_; });
    room_->names.swap(names_);
    room_->byLine.swap(byLine_);
    room_->stamp = stamp_;
    all.clear();
    std::swap(room_->all, all);
}

std::optional<Value> LineContext::lookupName(std::string_view name) {
    return withCanonical(name, [this](std::string_view canonical) { return lookupCanonical(canonical); });
}

std::optional<Value> LineContext::lookupCanonical(std::string_view name) {
    // Most sheets name few lines: the name is hashed only when some are named.
    const bool named = assignedNames_ != 0 || (resumedNames_ && !resumedNames_->empty());
    const Value* value = find(name, named ? NameHash{}(name) : 0, LanguageWords::specialRole(name));
    return value ? std::optional<Value>(*value) : std::nullopt;
}

LineContext::NameKey LineContext::nameKey(std::string_view name) {
    return withCanonical(name, [](std::string_view canonical) {
        return NameKey{std::string(canonical), NameHash{}(canonical), LanguageWords::specialRole(canonical)};
    });
}

const Value* LineContext::find(std::string_view name, std::size_t hash,
                               std::optional<LanguageWords::SpecialRole> role) {
    if (!locals.empty())
        if (const Value* local = findInScope(locals.back(), name)) return local;
    if (role) {
        switch (*role) {
        case LanguageWords::SpecialRole::previousAnswer:
            return previous.get();
        case LanguageWords::SpecialRole::blockSum:
            return runningSum(block);
        case LanguageWords::SpecialRole::sheetTotal:
            return runningSum(all);
        }
    }
    if (!filter_.mayHold(hash)) return nullptr;
    const HashedName hashed{name, hash};
    if (assignedNames_ != 0)
        if (const auto found = names_.find(hashed); found != names_.end() && found->second.stamp == stamp_)
            return &found->second.value;
    if (resumedNames_ && !resumedNames_->empty())
        if (const auto found = resumedNames_->find(hashed); found != resumedNames_->end())
            return &found->second;
    return nullptr;
}

const Value* LineContext::runningSum(RunningSum& sum) {
    SumFailure failure = SumFailure::none;
    const Value* total = sum.totalInPlace(failure);
    if (failure != SumFailure::none) sumFailure = failure;
    return total;
}

std::optional<Value> LineContext::sumValues(std::span<const Value> values) {
    std::optional<ValueSum> total;
    if (const SumFailure failure =
            addOnto(total, 0, values.size(), [&](std::size_t i) -> const Value& { return values[i]; });
        failure != SumFailure::none) {
        sumFailure = failure;
        return std::nullopt;
    }
    if (!total) return std::nullopt;
    return total->total();
}

void LineContext::assign(std::string_view name, Value value) {
    withCanonical(name, [&](std::string_view canonical) {
        if (!locals.empty()) {
            bindInScope(locals.back(), canonical, std::move(value));
            return 0;
        }
        assignCanonical(canonical, NameHash{}(canonical), std::move(value));
        return 0;
    });
}

void LineContext::assign(const NameKey& key, Value value) {
    if (!locals.empty()) {
        bindInScope(locals.back(), key.name, std::move(value));
        return;
    }
    assignCanonical(key.name, key.hash, std::move(value));
}

void LineContext::assignCanonical(std::string_view name, std::size_t hash, Value value) {
    const HashedName hashed{name, hash};
    // A name assigned in an earlier evaluation keeps its place.
    if (const auto found = names_.find(hashed); found != names_.end()) {
        found->second.value = std::move(value);
        if (found->second.stamp == stamp_) return;
        found->second.stamp = stamp_;
    } else {
        names_.emplace(std::string(name), NamedValue{std::move(value), stamp_});
    }
    ++assignedNames_;
    filter_.add(hash);
}

std::optional<Value> LineContext::lineValue(std::int64_t line) {
    const Value* value = findLine(line);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

const Value* LineContext::findLine(std::int64_t line) const {
    if (line < 1) return nullptr;
    const auto at = static_cast<std::uint64_t>(line);
    if (at < byLine_.size() && byLine_[at].stamp == stamp_) return byLine_[at].stored();
    if (resumedLines_ && at < resumedLines_->size() && (*resumedLines_)[at]) return &*(*resumedLines_)[at];
    return nullptr;
}

void LineContext::recordLine(std::int64_t line, const Value& value) {
    if (line < 1) return;
    StoredLine& stored = storeLine(line);
    stored.copy = value;
    stored.value = nullptr;
}

void LineContext::makeLinesThrough(std::size_t line) {
    // Every line's place is made with the first: a line past them has no value either way.
    byLine_.resize(std::max(expectedLines_, line) + 1);
}

LineContext::State LineContext::state() {
    State state;
    if (assignedNames_ == 0) {
        state.names = resumedNames_;
    } else {
        auto merged = std::make_shared<NameMap<Value>>(resumedNames_ ? *resumedNames_ : NameMap<Value>());
        for (const auto& [name, named] : names_)
            if (named.stamp == stamp_) merged->insert_or_assign(name, named.value);
        state.names = std::move(merged);
    }
    state.previous = previous.copy();
    state.block = block.settled();
    state.all = all.settled();
    state.functions = functions;
    auto lines = std::make_shared<std::vector<std::optional<Value>>>(
        resumedLines_ ? *resumedLines_ : std::vector<std::optional<Value>>());
    if (lines->size() < storedEnd_) lines->resize(storedEnd_);
    for (std::size_t i = 0; i < storedEnd_; ++i)
        if (byLine_[i].stamp == stamp_) (*lines)[i] = *byLine_[i].stored();
    state.lineValues = std::move(lines);
    state.steps = budget.steps();
    state.filter = std::make_shared<const NameFilter>(filter_);
    return state;
}

void LineContext::resume(const State& state) {
    resumedNames_ = state.names;
    previous = state.previous;
    block.resume(state.block);
    all.resume(state.all);
    sumFailure = SumFailure::none;
    functions = state.functions;
    locals.clear();
    // The names assigned and lines stored so far are forgotten.
    ++stamp_;
    assignedNames_ = 0;
    storedEnd_ = 0;
    resumedLines_ = state.lineValues;
    filter_ = state.filter ? *state.filter : NameFilter();
    budget.resumeSteps(state.steps);
}

std::string LineContext::sheetSuffix(std::string_view home) {
    const std::string sheet(home);
    return L10n::text("（" + sheet + " シートの）", " (from sheet “" + sheet + "”)");
}

std::optional<Value> LineContext::callUserFunction(std::string_view name,
                                                   const std::vector<Value>& arguments) {
    return withCanonical(
        name, [&](std::string_view canonical) { return callCanonical(canonical, name, arguments); });
}

std::optional<Value> LineContext::callCanonical(std::string_view name, std::string_view written,
                                                const std::vector<Value>& arguments) {
    const ProgramFunction* function = findFunction ? findFunction(name) : nullptr;
    if (!function && !functions.empty()) {
        const auto found = functions.find(name);
        if (found != functions.end()) function = &found->second;
    }
    if (!function || !runFunction) return std::nullopt;

    if (arguments.size() != function->params.size()) {
        const std::string count = decimal(function->params.size());
        const std::string suffix = function->home ? sheetSuffix(*function->home) : std::string();
        const std::string shown(written);
        throw CalcError(L10n::text(suffix + shown + " は引数が " + count + " つ必要です",
                                   shown + suffix + " needs " + count + " argument(s)"));
    }

    budget.enter();
    struct CallGuard {
        LineContext& context;
        bool pushed = false;
        ~CallGuard() {
            if (pushed) context.locals.pop_back();
            context.budget.leave();
        }
    } guard{*this};

    Scope scope;
    scope.reserve(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
        bindInScope(scope, function->params[i], arguments[i]);
    locals.push_back(std::move(scope));
    guard.pushed = true;
    return runFunction(*function);
}

} // namespace vell
