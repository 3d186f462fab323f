#include "Sheet/LineContext.h"

#include "Engine/CalcError.h"
#include "Engine/L10n.h"
#include "Engine/LanguageWords.h"
#include "Sheet/LineResult.h"
#include "Unicode/Decimal.h"
#include "Unicode/Unicode.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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

bool RunningSum::Settled::identical(const Settled& other) const {
    if (failure != other.failure || partial.has_value() != other.partial.has_value()) return false;
    return !partial || (vell::identical(partial->uncorrected(), other.partial->uncorrected()) &&
                        std::bit_cast<std::uint64_t>(partial->correction()) ==
                            std::bit_cast<std::uint64_t>(other.partial->correction()));
}

void RunningSum::Settled::add(std::span<const Value> values) {
    if (failure == SumFailure::none)
        failure =
            addOnto(partial, 0, values.size(), [&](std::size_t i) -> const Value& { return values[i]; });
}

void RunningSum::append(Value value) {
    values_.push_back(std::move(value));
}

void RunningSum::clear() {
    values_.clear();
    added_ = 0;
    partial_.reset();
    total_.reset();
    failure_ = SumFailure::none;
    cleared_ = true;
}

void RunningSum::reset() {
    clear();
    cleared_ = false;
    based_ = false;
}

void RunningSum::rebase(const Settled& beneath) {
    partial_ = beneath.partial;
    failure_ = beneath.failure;
    added_ = 0;
    total_.reset();
    based_ = true;
}

bool RunningSum::addUp() {
    if (failure_ == SumFailure::none && added_ < values_.size()) {
        failure_ = addOnto(partial_, added_, values_.size(),
                           [&](std::size_t i) -> const Value& { return values_[i]; });
        added_ = values_.size();
        total_.reset();
    }
    return failure_ == SumFailure::none && partial_.has_value();
}

std::optional<Value> RunningSum::total(SumFailure& failure) {
    if (!addUp()) {
        if (failure_ != SumFailure::none) failure = failure_;
        return std::nullopt;
    }
    if (!total_) total_ = partial_->total();
    return total_;
}

RunningSum::Settled RunningSum::settled() {
    addUp();
    return {partial_, failure_};
}

LineContext::LineContext(ProgramBudget::ClockSource clock)
    : ownBudget_(std::in_place, std::move(clock)), budget(*ownBudget_) {}

LineContext::LineContext(ProgramBudget& budget) : budget(budget) {}

void LineContext::reset(Surroundings* surroundings) {
    surroundings_ = surroundings;
    previous = std::nullopt;
    block.reset();
    all.reset();
    sumFailure = SumFailure::none;
    // A map grown large once would cost its buckets at every clear.
    if (functions.bucket_count() > 64)
        functions = {};
    else
        functions.clear();
    if (names_.bucket_count() > 64)
        names_ = {};
    else
        names_.clear();
    locals.clear();
    byLine_.clear();
    lines_.clear();
    ownLinesRead_.clear();
}

void LineContext::takeWritten(Written& written) {
    // The lists are swapped, so that both keep their room for the next lines run.
    std::swap(written.names, names_);
    names_.clear();
    written.previous = previous.value();
    written.clearedBlock = block.cleared();
    written.blockCount = block.values().size();
    written.sheet = all.takeValues();
    std::swap(written.lines, lines_);
    lines_.clear();
    for (std::size_t line = 1; line < byLine_.size(); ++line)
        if (byLine_[line])
            written.lines.emplace_back(static_cast<std::int64_t>(line), std::move(*byLine_[line]));
    byLine_.clear();
    std::swap(written.functions, functions);
    functions.clear();
    std::swap(written.ownLinesRead, ownLinesRead_);
    ownLinesRead_.clear();
}

std::optional<Value> LineContext::lookupName(std::string_view name) {
    return withCanonical(name, [this](std::string_view canonical) { return lookupCanonical(canonical); });
}

std::optional<Value> LineContext::lookupCanonical(std::string_view name) {
    if (!locals.empty())
        if (const Value* local = findInScope(locals.back(), name)) return *local;
    if (const auto role = LanguageWords::specialRole(name)) {
        switch (*role) {
        case LanguageWords::SpecialRole::previousAnswer:
            return previousValue();
        case LanguageWords::SpecialRole::blockSum:
            return runningSum(block, false);
        case LanguageWords::SpecialRole::sheetTotal:
            return runningSum(all, true);
        }
    }
    if (names_.empty() && !surroundings_) return std::nullopt;
    const HashedName hashed{name, NameHash{}(name)};
    if (!names_.empty())
        if (const auto found = names_.find(hashed); found != names_.end()) return found->second;
    if (surroundings_) return surroundings_->name(hashed);
    return std::nullopt;
}

LineContext::NameKey LineContext::nameKey(std::string_view name) {
    return withCanonical(name, [](std::string_view canonical) {
        return NameKey{std::string(canonical), NameHash{}(canonical), LanguageWords::specialRole(canonical)};
    });
}

bool LineContext::hasPrevious() {
    if (previous.given()) return true;
    return surroundings_ && surroundings_->previous().has_value();
}

std::optional<Value> LineContext::previousValue() {
    if (previous.given() || !surroundings_) return previous.value();
    return surroundings_->previous();
}

std::optional<Value> LineContext::runningSum(RunningSum& sum, bool sheet) {
    // The sum goes on from the lines above, unless these lines began it again.
    if (surroundings_ && !sum.cleared() && !sum.based())
        sum.rebase(sheet ? surroundings_->sheetSum() : surroundings_->blockSum());
    SumFailure failure = SumFailure::none;
    std::optional<Value> total = sum.total(failure);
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
        assignCanonical(canonical, std::move(value));
        return 0;
    });
}

void LineContext::assignCanonical(std::string_view name, Value value) {
    if (const auto found = names_.find(name); found != names_.end()) {
        found->second = std::move(value);
        return;
    }
    names_.emplace(std::string(name), std::move(value));
}

void LineContext::reserveLines(std::size_t count) {
    if (byLine_.size() < count + 1) byLine_.resize(count + 1);
    all.reserve(count);
}

void LineContext::recordLine(std::int64_t line, Value value) {
    if (line < 1) return;
    const auto at = static_cast<std::size_t>(line);
    if (at < byLine_.size()) {
        byLine_[at] = std::move(value);
        return;
    }
    for (auto& [number, stored] : lines_)
        if (number == line) {
            stored = std::move(value);
            return;
        }
    lines_.emplace_back(line, std::move(value));
}

std::optional<Value> LineContext::lineValue(std::int64_t line) {
    if (line < 1) return std::nullopt;
    const auto at = static_cast<std::size_t>(line);
    const auto own = [&](const Value& value) {
        // Which line a number names moves with the lines: the surroundings are told even so.
        if (surroundings_ && (ownLinesRead_.empty() || ownLinesRead_.back() != line))
            ownLinesRead_.push_back(line);
        return std::optional<Value>(value);
    };
    if (at < byLine_.size() && byLine_[at]) return own(*byLine_[at]);
    for (const auto& [number, stored] : lines_)
        if (number == line) return own(stored);
    if (surroundings_) return surroundings_->line(line);
    return std::nullopt;
}

const ProgramFunction* LineContext::sheetFunction(std::string_view name) {
    if (!functions.empty())
        if (const auto found = functions.find(name); found != functions.end()) return &found->second;
    if (!surroundings_) return nullptr;
    return surroundings_->function(HashedName{name, NameHash{}(name)});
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
    if (!function) function = sheetFunction(name);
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
