/*
 * Runs a sheet's program either whole through run() or one top-level part at a time through
 * runPart(), turning each line into a LineResult. Control passes from executeTopLevel or execute
 * into executeNode, which sends plain lines through runLine, runRead and runStatement and blocks
 * to the if, for, while, def and return handlers, charging the budget at each node. Every result
 * goes through setResult, which fills results_ by sheet line for a whole run or keeps one entry
 * per line in partResults_ for a part. While a run lasts, the context's runFunction and
 * findFunction hooks point back at callFunction and findFunction, whose partStack_ and homeStack_
 * decide how line indices map to sheet lines and which sheet's functions are visible. Line
 * readings are cached by node, by part and in a shared pool.
 */
#include "Sheet/ProgramRunner.h"

#include "Engine/CalcError.h"
#include "Engine/Comparison.h"
#include "Engine/Evaluator.h"
#include "Engine/L10n.h"
#include "Engine/LanguageWords.h"
#include "Engine/Lexer.h"
#include "Engine/UnexpectedErrors.h"
#include "Sheet/PlotBuilder.h"
#include "Sheet/Program.h"
#include "Sheet/SheetLineRules.h"
#include "Sheet/SheetText.h"
#include "Unicode/Unicode.h"

#include <algorithm>
#include <cmath>

namespace vell {

namespace {

// Message for a line that fails without a message of its own: a reading that is neither a
// statement nor an error, an escaped break or continue, or an unexpected exception.
std::string cantCalculate() {
    return L10n::text("計算できません", "Can’t calculate this");
}

// A failed outcome with no name attached, so the line defines nothing.
LineResult failure(std::string message) {
    return {LineOutcome::failure(std::move(message)), std::nullopt};
}

// Case-insensitive test against Evaluator::builtinNames. An ASCII name is lowered into a stack
// buffer so the common case builds no string. An ASCII name longer than the 16-byte buffer is
// reported as not built-in without searching.
bool isBuiltinName(std::string_view name) {
    // Asked at every call of a function the sheet does not define: an ASCII name is lowered in place.
    if (unicode::isAscii(name)) {
        char lower[16];
        if (name.size() > sizeof lower) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            lower[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        return std::find(Evaluator::builtinNames.begin(), Evaluator::builtinNames.end(),
                         std::string_view(lower, name.size())) != Evaluator::builtinNames.end();
    }
    // A non-ASCII name goes through unicode::toLower, which builds a new string.
    const std::string lower = unicode::toLower(name);
    return std::find(Evaluator::builtinNames.begin(), Evaluator::builtinNames.end(), lower) !=
           Evaluator::builtinNames.end();
}

// The address of the stored function, or null when the table has no entry of that name.
const ProgramFunction* findIn(const NameMap<ProgramFunction>& table, std::string_view name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

ProgramRunner::ProgramRunner(std::vector<std::string_view> lines, std::span<const SharedSheet> others,
                             ProgramBudget::ClockSource clock)
    : lines_(std::move(lines)), context_(std::move(clock)), visited_(lines_.size()), others_(others) {
    // Most lines get their result in line order, each made in its place.
    results_.reserve(lines_.size());
    // Space for one recorded line value per sheet line.
    context_.reserveLines(lines_.size());
    partStack_.emplace_back(nullptr, 0);
}

// Part runner: lines_ stays empty and visited_ uses only its in-place word; runPart sets
// partStack_, the part and the caches before each run.
ProgramRunner::ProgramRunner(std::span<const SharedSheet> others, ProgramBudget::ClockSource clock)
    : parts_(true), context_(std::move(clock)), visited_(0), others_(others) {}

// The hooks capture this and are installed before evaluation because the evaluator calls back
// through them for every user function. They are cleared afterwards so the context keeps no
// pointer into the runner.
std::vector<LineResult> ProgramRunner::run() {
    context_.runFunction = [this](const ProgramFunction& function) { return callFunction(function); };
    context_.findFunction = [this](std::string_view name) { return findFunction(name); };
    // The blocks read stay for the whole evaluation: bodies are known by their nodes.
    Program::Reader reader(lines_, 0, lines_.size());
    try {
        // A break or continue outside every loop ends the evaluation without a mark.
        executeTopLevel(reader);
    } catch (const CalcError& error) {
        // A CalcError that escapes the top level, such as one rethrown by a loop, gives its
        // message to every non-blank line that got no result.
        failUnvisitedLines(error.message());
    } catch (const std::exception&) {
        // Anything else ends the evaluation silently; the lines not reached stay blank.
        UnexpectedErrors::handle();
    }
    context_.runFunction = nullptr;
    context_.findFunction = nullptr;
    // Lines after the last one reached get default results, so there is one result for each line.
    results_.resize(lines_.size());
    return std::move(results_);
}

// The runner is reused part after part, so every piece of per-part state is reset here first. Part
// results are collected in partResults_ and swapped into run.results at the end, leaving
// partResults_ with the old list to reuse.
void ProgramRunner::runPart(const Part& part, LineContext::Surroundings& surroundings, LineReadings& readings,
                            ReadingPool& pool, PartRun& run) {
    part_ = part;
    readings_ = &readings;
    pool_ = &pool;
    context_.reset(&surroundings);
    context_.runFunction = [this](const ProgramFunction& function) { return callFunction(function); };
    context_.findFunction = [this](std::string_view name) { return findFunction(name); };
    // The part's own indices count from its first line in the sheet.
    partStack_.assign(1, {part.unit, part.firstLine});
    homeStack_.clear();
    partResults_.clear();
    // One empty slot for each of the part's lines, so each line's first result is appended and
    // later ones replace it.
    ownSlots_.assign(part.lineCount, 0);
    otherSlots_.clear();
    lineUnsure_ = false;
    readOthers_ = false;
    timeMessage_.clear();
    // When the part carries a step count from the parts above, the budget continues from that
    // count instead of starting again.
    if (part.stepsAbove) context_.budget.resumeSteps(*part.stepsAbove);
    // Taken after the resume, so run.steps counts only this part's own steps.
    const std::int64_t stepsBefore = context_.budget.steps();

    run.end = SheetPartRun::End::done;
    run.message.clear();
    try {
        std::optional<ProgramFlow> flow;
        // A block part runs as nodes; a single line, blank or comment is handled as
        // executeTopLevel handles a plain item, with its one step.
        if (part.nodes) {
            flow = execute(*part.nodes, true);
        } else {
            context_.budget.step();
            if (part.kind == ProgramNode::Case::line)
                runLine(0, part.text, true);
            else if (part.kind == ProgramNode::Case::blank)
                runBlank(0, true);
            else
                runComment(0);
        }
        // A break or continue outside every loop ends the evaluation without a mark.
        if (flow) run.end = SheetPartRun::End::stopped;
    } catch (const CalcError& error) {
        // Records the time limit's message if the budget ran out, before the failure is reported.
        noteFailure(error);
        run.end = SheetPartRun::End::failed;
        run.message = error.message();
    } catch (const std::exception&) {
        // An unexpected exception stops the part and marks it unsure, so its results are not kept.
        UnexpectedErrors::handle();
        run.end = SheetPartRun::End::stopped;
        lineUnsure_ = true;
    }
    context_.runFunction = nullptr;
    context_.findFunction = nullptr;
    // A part that ran out of time is unsure too, since a larger budget could give a different
    // result.
    run.unsure = lineUnsure_ || context_.budget.outOfTime();
    run.readOtherSheets = readOthers_;
    // nestedShared_ is not cleared between parts, so this stays true once any part has defined a
    // function inside another sheet's function.
    run.definedForOtherSheets = !nestedShared_.empty();
    run.steps = context_.budget.steps() - stepsBefore;
    run.timeMessage = std::move(timeMessage_);
    context_.takeWritten(run.written);
    // The caller's old list moves into partResults_ and is cleared for the next part, which reuses
    // its room.
    std::swap(run.results, partResults_);
    partResults_.clear();
    // Detaches the surroundings, which belong to the caller and serve only this part.
    context_.reset(nullptr);
}

std::size_t ProgramRunner::lineAt(std::size_t index) {
    return partStack_.back().second + index;
}

void ProgramRunner::setResult(std::size_t index, LineResult&& result) {
    // While another sheet's function runs, its lines belong to that sheet and nothing is stored.
    if (!homeStack_.empty()) return;
    const std::size_t line = lineAt(index);
    if (line >= lineCount()) return;
    if (parts_) {
        // One result a line, as a whole run keeps: a line run many times replaces its own.
        std::size_t& slot =
            line - part_.firstLine < ownSlots_.size() ? ownSlots_[line - part_.firstLine] : otherSlots_[line];
        // A slot holds the result's position plus one: the first result appended gets slot 1 and
        // is stored at partResults_[0].
        if (slot == 0) {
            partResults_.emplace_back(line, std::move(result));
            slot = partResults_.size();
        } else {
            partResults_[slot - 1].second = std::move(result);
        }
        return;
    }
    // Recorded so failUnvisitedLines skips lines that already have a result.
    visited_.set(line);
    // Top-level lines usually arrive in order, so most results are simply appended.
    if (line == results_.size()) {
        results_.push_back(std::move(result));
        return;
    }
    // Lines left without a result on the way stay blank.
    if (line > results_.size()) results_.resize(line);
    if (line == results_.size())
        results_.push_back(std::move(result));
    else
        results_[line] = std::move(result);
}

// Blank or whitespace-only lines keep their empty results.
void ProgramRunner::failUnvisitedLines(const std::string& message) {
    results_.resize(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!visited_[i] && !SheetText::trimmed(lines_[i]).empty()) results_[i] = failure(message);
}

void ProgramRunner::runLine(std::size_t index, std::string_view text, bool topLevel) {
    // Cleared so failLine reports a sum failure only if this line's own evaluation set it.
    context_.sumFailure = SumFailure::none;
    // Checked before any preparing or parsing, so an overlong line is never tokenised.
    if (text.size() > SheetLineRules::maxLineBytes) {
        failLine(index, text, SheetLineRules::lineTooLongMessage());
        return;
    }
    // Whether there is a previous answer is asked only of a line that would continue it: run in parts,
    // asking is reading it.
    const bool afterAnswer = SheetLineRules::mayContinue(text) && context_.hasPrevious();
    const std::string prepared = SheetLineRules::prepareLine(text, afterAnswer);
    // A whole sheet's top-level lines run once each: their readings are not kept.
    if (!readings_) {
        runRead(index, text, read(prepared), topLevel);
        return;
    }
    // The shared pointer keeps the reading alive while runRead uses it, even if the caches drop
    // it.
    const std::shared_ptr<const TextReading> line = reading(prepared);
    runRead(index, text, line->reading, topLevel);
}

// Looks first among the part's own readings, then in the pool (keeping the pool's copy for the
// part), and only then parses.
std::shared_ptr<const TextReading> ProgramRunner::reading(std::string_view prepared) {
    if (readings_)
        if (auto kept = readings_->find(prepared)) return kept;
    if (pool_)
        if (auto shared = pool_->find(prepared)) {
            readings_->keep(shared);
            return shared;
        }
    auto line = std::make_shared<const TextReading>(TextReading{std::string(prepared), read(prepared)});
    // A reading that failed unexpectedly (out of memory, say) is tried again next time.
    if (readings_ && (line->reading.statement || line->reading.error)) {
        readings_->keep(line);
        if (pool_) pool_->keep(line);
    }
    return line;
}

// Static and thread-safe by its thread_local spare list, so any thread may read lines.
LineReading ProgramRunner::read(std::string_view prepared) {
    // Every line is tokenised into the same list, which keeps the room of a short line's tokens.
    constexpr std::size_t keptTokens = 64;
    thread_local std::vector<Token> spare;
    LineReading line;
    try {
        std::vector<Token> tokens = std::move(spare);
        Lexer::tokenize(prepared, tokens);
        Parser parser(std::move(tokens));
        Parser::Reading reading = parser.readStatement();
        // The parser hands its token list back so its room can be reused.
        tokens = std::move(parser).releaseTokens();
        // Only a list of at most 64 tokens' room is kept, so one long line does not leave a large
        // buffer on the thread.
        if (tokens.capacity() <= keptTokens) {
            // Only the room is kept, not the texts of this line.
            tokens.clear();
            spare = std::move(tokens);
        }
        // The parser gives either a statement or a message text.
        if (auto* statement = std::get_if<Statement>(&reading))
            line.statement = std::move(*statement);
        else
            line.error = std::move(std::get<std::string>(reading));
    } catch (const CalcError& error) {
        // A CalcError from lexing or parsing becomes the line's message.
        line.error = error.message();
    } catch (const std::exception&) {
        // Neither a statement nor a message: the line cannot be calculated.
        UnexpectedErrors::handle();
    }
    return line;
}

// Cached by the node's address. The afterAnswer test matches runLine's, because the previous
// answer can change how a line is prepared.
const LineReading& ProgramRunner::readCached(const ProgramNode::Line& line) {
    ReadLines& cached = readLines_[&line];
    const bool afterAnswer = SheetLineRules::mayContinue(line.source) && context_.hasPrevious();
    std::shared_ptr<const TextReading>& slot = afterAnswer ? cached.withPrevious : cached.withoutPrevious;
    // An overlong body line gets a fixed reading holding only the message, so it is never parsed.
    if (!slot && line.source.size() > SheetLineRules::maxLineBytes)
        slot = std::make_shared<const TextReading>(
            TextReading{{}, LineReading{std::nullopt, SheetLineRules::lineTooLongMessage()}});
    // Other lines go through reading(), so part and pool caches serve body lines too.
    if (!slot) slot = reading(SheetLineRules::prepareLine(line.source, afterAnswer));
    return slot->reading;
}

// Every failure ends in a result here, so a line never throws to its caller except a CalcError's
// loop-ending rethrow from inside runStatement's loops.
void ProgramRunner::runRead(std::size_t index, std::string_view text, const LineReading& read,
                            bool topLevel) {
    if (!read.statement) {
        if (read.error) {
            failLine(index, text, *read.error);
        } else {
            // No statement and no message means reading failed unexpectedly: the result is marked
            // unsure so it is not kept.
            lineUnsure_ = true;
            setResult(index, failure(cantCalculate()));
        }
        return;
    }
    try {
        runStatement(index, text, *read.statement, topLevel);
    } catch (const CalcError& error) {
        noteFailure(error);
        failLine(index, text, error.message());
    } catch (const EscapedLoopSignal&) {
        setResult(index, failure(cantCalculate()));
    } catch (const std::exception&) {
        lineUnsure_ = true;
        UnexpectedErrors::handle();
        setResult(index, failure(cantCalculate()));
    }
}

// Order matters: reserved names, then plots, then the cheap prose and missing-line checks, and
// only then evaluation.
void ProgramRunner::runStatement(std::size_t index, std::string_view text, const Statement& statement,
                                 bool topLevel) {
    if (statement.name && SheetLineRules::isReservedWord(*statement.name)) {
        const std::string& name = *statement.name;
        setResult(index,
                  failure(L10n::text("「" + name + "」はもともとある言葉なので名前に使えません",
                                     "“" + name + "” is a built-in word and can’t be used as a name")));
        return;
    }
    if (runPlot(index, text, statement)) return;

    const Evaluator evaluator(context_);
    // Prose fails on its first word and becomes a note; finding that out by throwing costs more
    // than evaluating a whole line of figures. (A line with a digit needs the evaluator's message;
    // loop and function bodies, run many times, seldom hold prose.)
    if (topLevel && SheetLineRules::hasNoDigits(text) && evaluator.beginsWithUndefinedName(*statement.expr)) {
        failLine(index, text, {});
        return;
    }
    // So does a line that begins with a number of a line without a value, as many do once an edit above
    // them moved the lines they number.
    if (topLevel && text.find('#') != std::string_view::npos)
        if (auto message = evaluator.missingFirstLine(*statement.expr)) {
            failLine(index, text, *message);
            return;
        }
    Value value = evaluator.evaluate(*statement.expr);
    // Only a line of this sheet's own has a line value: not one of another sheet's functions.
    if (homeStack_.empty()) context_.recordLine(static_cast<std::int64_t>(lineAt(index)) + 1, value);
    // Only top-level numbers count toward sums, not values in loop or function bodies.
    if (topLevel && value.isNumber()) context_.addToSums(value);
    if (statement.name) context_.assign(*statement.name, value);
    setResult(index, {LineOutcome::value(value), statement.name});
    // Set last, so the line's own evaluation still saw the answer before it.
    context_.previous = std::move(value);
}

// runStatement passes an empty message for prose, relying on the no-digit rule here to turn it
// into a note. Sum failures come first because their message explains the failure better than the
// evaluator's.
void ProgramRunner::failLine(std::size_t index, std::string_view text, const std::string& message) {
    if (context_.sumFailure == SumFailure::mixedUnits)
        setResult(index, failure(L10n::text("種類の違う単位が混ざっていて合計できません",
                                            "Units of different kinds are mixed, so they can’t be summed")));
    else if (context_.sumFailure == SumFailure::outOfRange)
        setResult(index, failure(L10n::text("計算できません", "Can't calculate this")));
    else if (SheetLineRules::hasNoDigits(text))
        setResult(index, {LineOutcome::comment(), std::nullopt});
    else
        setResult(index, failure(message));
}

// The line's text becomes the plot's title.
bool ProgramRunner::runPlot(std::size_t index, std::string_view title, const Statement& statement) {
    const Expr::Call* call = PlotBuilder::plotCall(*statement.expr);
    if (!call) return false;
    // A builder's message stands as it is: the mixed-units and digit rules do not apply.
    try {
        setResult(index, {LineOutcome::plot(PlotBuilder::build(*call, context_, title)), statement.name});
    } catch (const CalcError& error) {
        noteFailure(error);
        setResult(index, failure(error.message()));
    }
    return true;
}

// Stops at the first node that returns a flow, so the rest of the block is skipped.
std::optional<ProgramFlow> ProgramRunner::execute(const ProgramNodes& nodes, bool topLevel) {
    for (const ProgramNode& node : nodes)
        if (auto flow = executeNode(node, topLevel)) return flow;
    return std::nullopt;
}

// The reader yields a node for each block and a plain item otherwise; a plain item is charged one
// step just as executeNode charges a node.
std::optional<ProgramFlow> ProgramRunner::executeTopLevel(Program::Reader& reader) {
    Program::Reader::Item item;
    while (reader.next(item)) {
        if (item.node) {
            if (auto flow = executeNode(*item.node, true)) return flow;
            continue;
        }
        context_.budget.step();
        if (item.kind == ProgramNode::Case::line)
            runLine(item.index, item.source, true);
        else if (item.kind == ProgramNode::Case::blank)
            runBlank(item.index, true);
        else
            runComment(item.index);
    }
    return std::nullopt;
}

std::optional<ProgramFlow> ProgramRunner::executeNode(const ProgramNode& node, bool topLevel) {
    // Charged before each node, so a loop body's nodes are charged again on every pass.
    context_.budget.step();
    switch (node.kind()) {
    case ProgramNode::Case::line: {
        const auto& line = *node.as<ProgramNode::Line>();
        if (topLevel) {
            runLine(line.index, line.source, topLevel);
        } else {
            // Body lines run many times: their reading is kept.
            context_.sumFailure = SumFailure::none;
            runRead(line.index, line.source, readCached(line), topLevel);
        }
        break;
    }
    case ProgramNode::Case::blank:
        runBlank(node.as<ProgramNode::Blank>()->index, topLevel);
        break;
    case ProgramNode::Case::comment:
        runComment(node.as<ProgramNode::Comment>()->index);
        break;
    // A node the program parse could not make sense of carries its own message.
    case ProgramNode::Case::invalid: {
        const auto& invalid = *node.as<ProgramNode::Invalid>();
        setResult(invalid.index, failure(invalid.message));
        break;
    }
    case ProgramNode::Case::ifChain:
        if (auto flow = runIfChain(node.as<ProgramNode::IfChain>()->branches, topLevel)) return flow;
        break;
    case ProgramNode::Case::forLoop:
        if (auto flow = runFor(*node.as<ProgramNode::ForLoop>())) return flow;
        break;
    case ProgramNode::Case::whileLoop:
        if (auto flow = runWhile(*node.as<ProgramNode::WhileLoop>())) return flow;
        break;
    case ProgramNode::Case::define:
        define(*node.as<ProgramNode::Define>());
        break;
    case ProgramNode::Case::ret:
        if (auto flow = runReturn(*node.as<ProgramNode::Ret>())) return flow;
        break;
    case ProgramNode::Case::breakLoop:
        // The line gets an empty result; the signal travels up through execute to the nearest
        // loop.
        setResult(node.as<ProgramNode::BreakLoop>()->index, {});
        return ProgramFlow::breakLoop();
    case ProgramNode::Case::continueLoop:
        setResult(node.as<ProgramNode::ContinueLoop>()->index, {});
        return ProgramFlow::continueLoop();
    }
    return std::nullopt;
}

void ProgramRunner::runBlank(std::size_t index, bool topLevel) {
    // A blank top-level line clears the context's block; blanks inside bodies leave it.
    if (topLevel) context_.block.clear();
    setResult(index, {});
}

void ProgramRunner::runComment(std::size_t index) {
    setResult(index, {LineOutcome::comment(), std::nullopt});
}

// For loop and branch headers and return values, so an escaped loop signal fails like any other
// failure of the expression.
Value ProgramRunner::evaluate(const Expr& expression) {
    try {
        return Evaluator(context_).evaluate(expression);
    } catch (const EscapedLoopSignal&) {
        throw CalcError(cantCalculate());
    }
}

std::optional<ProgramFlow> ProgramRunner::runIfChain(const std::vector<ProgramNode::Branch>& branches,
                                                     bool topLevel) {
    // Each header gets an empty result as it is tested. A branch without a condition is the final
    // else and runs unconditionally.
    for (const ProgramNode::Branch& branch : branches) {
        setResult(branch.index, {});
        if (!branch.condition) return execute(*branch.body, topLevel);
        bool taken = false;
        try {
            taken = Comparison::isTruthy(evaluate(*branch.condition));
        } catch (const CalcError& error) {
            setResult(branch.index, failure(error.message()));
            return std::nullopt;
        }
        if (taken) return execute(*branch.body, topLevel);
    }
    return std::nullopt;
}

// A failure in the iterable marks the header and skips the loop. A failure in the body marks the
// header and is rethrown, so the enclosing run fails as well.
std::optional<ProgramFlow> ProgramRunner::runFor(const ProgramNode::ForLoop& loop) {
    setResult(loop.index, {});
    LoopItems items;
    try {
        items = loopItems(*loop.iterable);
    } catch (const CalcError& error) {
        setResult(loop.index, failure(error.message()));
        return std::nullopt;
    }

    // One iteration; true when the loop goes on.
    std::optional<ProgramFlow> returned;
    // A normal end or continue goes on, break stops, and a return is kept so it can travel up past
    // the loop.
    const auto iterate = [&](Value item) {
        context_.budget.step();
        context_.assign(loop.name, std::move(item));
        auto flow = execute(*loop.body, false);
        if (!flow || flow->kind == ProgramFlow::Kind::continueLoop) return true;
        if (flow->kind == ProgramFlow::Kind::ret) returned = std::move(flow);
        return false;
    };
    try {
        if (const auto& range = items.range) {
            // Written so that a NaN anywhere makes the range empty.
            for (double k = 0;; ++k) {
                const double item = range->start + k * range->step;
                // The tests are negated so that a NaN, for which every comparison is false, ends
                // the loop.
                if (range->step > 0 ? !(item <= range->bound) : !(item >= range->bound)) break;
                if (!iterate(rangeItem(item))) break;
            }
        } else {
            for (Value& item : items.values)
                if (!iterate(std::move(item))) break;
        }
    } catch (const CalcError& error) {
        noteFailure(error);
        setResult(loop.index, failure(error.message()));
        throw;
    }
    return returned;
}

// The condition is charged one step before each test, so an endless loop still runs into the
// budget. Unlike an if condition, a failing condition is rethrown.
std::optional<ProgramFlow> ProgramRunner::runWhile(const ProgramNode::WhileLoop& loop) {
    setResult(loop.index, {});
    try {
        for (;;) {
            context_.budget.step();
            if (!Comparison::isTruthy(evaluate(*loop.condition))) break;
            auto flow = execute(*loop.body, false);
            if (!flow || flow->kind == ProgramFlow::Kind::continueLoop) continue;
            if (flow->kind == ProgramFlow::Kind::ret) return flow;
            break;
        }
    } catch (const CalcError& error) {
        noteFailure(error);
        setResult(loop.index, failure(error.message()));
        throw;
    }
    return std::nullopt;
}

// A range call is recognised by name before evaluation, so its items are counted and never built
// as a list. A text loops once for each grapheme, not for each byte.
ProgramRunner::LoopItems ProgramRunner::loopItems(const Expr& iterable) {
    LoopItems items;
    if (const auto* call = iterable.as<Expr::Call>();
        call && unicode::toLower(call->name) == LanguageWords::rangeWord) {
        items.range = rangeStride(*call);
        return items;
    }
    Value value = evaluate(iterable);
    if (value.isList()) {
        items.values = value.items();
    } else if (value.isText()) {
        const std::string& text = value.textValue();
        const auto characters = unicode::graphemes(text);
        items.values.reserve(characters.size());
        for (const std::string_view character : characters)
            items.values.push_back(Value::text(std::string(character)));
    } else {
        throw CalcError(L10n::text("for で回せるのは range(…) と表 [1, 2, 3] と文字です",
                                   "for can loop over range(…), a list [1, 2, 3], or text"));
    }
    return items;
}

// Each argument is resolved from percent, must be a number without a unit, and is rounded. The
// bound is inclusive: end - 1 for a positive step, end + 1 for a negative one. Example: range(5)
// gives 0 to 4; range(5, 0, -2) has bound 1, giving 5, 3 and 1.
ProgramRunner::LoopItems::Range ProgramRunner::rangeStride(const Expr::Call& call) {
    const std::size_t count = call.arguments.size();
    if (count < 1 || count > 3)
        throw CalcError(L10n::text("range(終わり) / range(始め, 終わり) / range(始め, 終わり, 刻み)",
                                   "Use range(end), range(start, end), or range(start, end, step)"));
    // Defaults for missing arguments: start 0, step 1.
    double numbers[3] = {0, 0, 1};
    for (std::size_t i = 0; i < count; ++i) {
        const Value value = evaluate(*call.arguments[i]).percentResolved();
        if (!value.isNumber()) {
            const std::string noun = value.kindName();
            throw CalcError(L10n::text("range に" + noun + "は使えません", "range can’t take " + noun));
        }
        if (value.unit) throw CalcError(L10n::text("range に単位は使えません", "range can’t take a unit"));
        numbers[i] = std::round(value.number);
    }
    double start = 0;
    double end = numbers[0];
    double step = 1;
    if (count >= 2) {
        start = numbers[0];
        end = numbers[1];
    }
    if (count == 3) {
        step = numbers[2];
        if (step == 0)
            throw CalcError(L10n::text("range の刻みに 0 は使えません", "The range step can’t be 0"));
    }
    return {start, step > 0 ? end - 1 : end + 1, step};
}

// A later def of the same name replaces the earlier one. The function remembers the part on top of
// partStack_, so its body's indices can later be mapped to sheet lines.
void ProgramRunner::define(const ProgramNode::Define& node) {
    if (auto problem = SheetLineRules::functionNameProblem(node.name)) {
        setResult(node.index, failure(std::move(*problem)));
        return;
    }
    ProgramFunction function{node.name, node.params, node.body, std::nullopt, partStack_.back().first};
    // A def inside another sheet's function belongs to that sheet: it is kept under the sheet's
    // name and has no part of this sheet.
    if (!homeStack_.empty()) {
        const std::string& home = homeStack_.back();
        function.home = home;
        function.part = nullptr;
        nestedShared_[home].insert_or_assign(node.name, std::move(function));
    } else {
        context_.functions.insert_or_assign(node.name, std::move(function));
    }
    setResult(node.index, {});
}

std::optional<ProgramFlow> ProgramRunner::runReturn(const ProgramNode::Ret& node) {
    // No locals means no function is running, so return has nothing to leave.
    if (context_.locals.empty()) {
        setResult(node.index, failure(L10n::text("return は def の中だけで使えます",
                                                 "return can only be used inside def")));
        return std::nullopt;
    }
    if (!node.value) {
        setResult(node.index, {});
        // A bare return ends the call, and callFunction turns it into zero.
        return ProgramFlow::ret(std::nullopt);
    }
    Value value;
    try {
        value = evaluate(*node.value);
    } catch (const CalcError& error) {
        setResult(node.index, failure(error.message()));
        throw;
    }
    setResult(node.index, {LineOutcome::value(value), std::nullopt});
    return ProgramFlow::ret(std::move(value));
}

// Search order: functions defined while the running sheet's function ran, then that sheet's own,
// then this sheet's, then every other sheet in order, the first match winning. readOthers_ records
// that the result depends on other sheets.
const ProgramFunction* ProgramRunner::findFunction(std::string_view name) {
    // Outside shared functions and without other sheets only the sheet's own functions are left,
    // which the context searches itself when none is found here. A function this sheet lacks would
    // be looked for among the other sheets, had it any: the line reads them either way.
    if (homeStack_.empty() && others_.empty()) {
        if (parts_ && !context_.sheetFunction(name) && !isBuiltinName(name)) readOthers_ = true;
        return nullptr;
    }
    if (!homeStack_.empty()) {
        readOthers_ = true;
        const std::string& home = homeStack_.back();
        if (const auto nested = nestedShared_.find(home); nested != nestedShared_.end())
            if (const ProgramFunction* function = findIn(nested->second, name)) return function;
        // Only the home sheet's table is searched here; the loop stops at it.
        for (const auto& [sheet, table] : sharedFunctions())
            if (sheet == home) {
                if (const ProgramFunction* function = findIn(table, name)) return function;
                break;
            }
    }
    if (const ProgramFunction* function = context_.sheetFunction(name)) return function;
    // The other sheets are not asked for a built-in name.
    if (isBuiltinName(name)) return nullptr;
    readOthers_ = true;
    if (others_.empty()) return nullptr;
    for (const auto& [sheet, table] : sharedFunctions())
        if (const ProgramFunction* function = findIn(table, name)) return function;
    return nullptr;
}

// Each other sheet is split, parsed and stripped of functions whose names define would reject, so
// both kinds of definition follow the same rule.
const ProgramRunner::SharedFunctions& ProgramRunner::sharedFunctions() {
    if (sharedCache_) return *sharedCache_;
    SharedFunctions shared;
    shared.reserve(others_.size());
    for (const SharedSheet& sheet : others_) {
        const auto lines = SheetLineRules::splitLines(sheet.text);
        NameMap<ProgramFunction> table = Program::functions(Program::parse(lines), sheet.name);
        std::erase_if(table, [](const auto& entry) {
            return SheetLineRules::functionNameProblem(entry.first).has_value();
        });
        shared.emplace_back(sheet.name, std::move(table));
    }
    sharedCache_ = std::move(shared);
    return *sharedCache_;
}

// Pushes the function's home and part while its body runs. The Restore guard pops them and brings
// back the caller's previous answer even when the body throws, so a call never changes the
// caller's previous answer.
Value ProgramRunner::callFunction(const ProgramFunction& function) {
    // The body may redefine the function while it runs: hold on to what runs.
    const ProgramBody body = function.body;
    const std::optional<std::string> home = function.home;
    const SheetUnit* part = function.part;
    if (home) homeStack_.push_back(*home);
    // A function of this sheet read from a part of it counts its lines from that part's first line.
    const std::size_t firstLine =
        part && context_.surroundings() ? context_.surroundings()->firstLineOf(part) : 0;
    partStack_.emplace_back(part, firstLine);
    struct Restore {
        ProgramRunner& runner;
        bool home;
        PreviousAnswer previous;
        ~Restore() {
            runner.context_.previous = std::move(previous);
            runner.partStack_.pop_back();
            if (home && !runner.homeStack_.empty()) runner.homeStack_.pop_back();
        }
    } restore{*this, home.has_value(), context_.previous};

    const auto flow = execute(*body, false);
    // A body that ends without return gives zero, as a bare return does.
    if (!flow) return Value(0.0);
    if (flow->kind == ProgramFlow::Kind::ret) return flow->value ? *flow->value : Value(0.0);
    // A break or continue outside every loop of the body: the calling line fails, and no loop of
    // the caller may take the signal.
    throw EscapedLoopSignal();
}

} // namespace vell
