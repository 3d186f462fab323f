// Edit sessions at random, as a user makes them, on sheets that read across their lines in every way
// the evaluation keeps track of: names assigned and assigned again, the previous answer, the block's
// sum and the sheet's total, lines by number, blocks, loops, functions of this sheet and of others.
// Each state evaluated through the cache is compared with a whole run of the same text, line by line
// and to the bit, and each version of the results with the one before by what it says changed.

#include "Engine/EngineSettings.h"
#include "Sheet/DocumentEvaluator.h"
#include "Sheet/ProgramRunner.h"
#include "Sheet/SheetEvaluationCache.h"
#include "Sheet/SheetLineRules.h"
#include "Sheet/SheetTotal.h"
#include "SheetTestSupport.h"
#include "Support/EngineSettingsScope.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vell::editsession {
namespace {

using testsupport::frozenClock;

class Session {
public:
    explicit Session(std::uint64_t seed) : random_(seed) {
        const std::size_t count = 15 + pick(40);
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::string> made = lines();
            for (const std::string& line : made)
                text_ += (text_.empty() ? "" : "\n") + line;
        }
        others_ = {{"Notes", "a = 100\n1 + 1"},
                   {"Helpers", "def grow(q):\n    return q + a\n\ndef twice(q):\n    return f(q) × 2"}};
    }

    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
    const std::string& text() const { return text_; }
    const std::vector<SharedSheet>& others() const { return others_; }

    // One edit of the text: the bytes [at, at + removed) gave way to `inserted`.
    struct Edit {
        std::string what;
        std::size_t at = 0;
        std::size_t removed = 0;
        std::string inserted;
    };

    // Edits the text (or the other sheets, or the settings) as a user might, and says how.
    Edit step() {
        Edit edit;
        const std::vector<std::size_t> starts = lineStarts();
        const std::size_t line = pick(starts.size());
        const std::size_t start = starts[line];
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text_.size();
        switch (pick(16)) {
        case 0:
        case 1:
        case 2: {
            edit.what = "type";
            static const std::vector<std::string> keys{"0", "1", "2", "5", "9", " ", "+", "-",
                                                       "×", ":", "=", "#", "a", "(", ")", "%"};
            edit.at = end;
            edit.inserted = keys[pick(keys.size())];
            break;
        }
        case 3:
            edit.what = "backspace";
            if (end > start) {
                edit.at = end - 1;
                // Whole characters only.
                while (edit.at > start && (static_cast<unsigned char>(text_[edit.at]) & 0xC0) == 0x80)
                    --edit.at;
                edit.removed = end - edit.at;
            } else {
                edit.at = end;
            }
            break;
        case 4:
        case 5: {
            edit.what = "return";
            std::size_t at = start + pick(end - start + 1);
            while (at < end && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80)
                ++at;
            edit.at = at;
            edit.inserted = "\n";
            break;
        }
        case 6:
            edit.what = "join";
            if (line + 1 < starts.size()) {
                edit.at = end;
                edit.removed = 1;
            }
            break;
        case 7:
            edit.what = "delete line";
            edit.at = start;
            edit.removed = std::min(text_.size(), end + 1) - start;
            break;
        case 8:
        case 9: {
            edit.what = "paste";
            edit.at = start;
            const std::size_t count = 1 + pick(4);
            for (std::size_t i = 0; i < count; ++i)
                for (const std::string& made : lines())
                    edit.inserted += made + "\n";
            break;
        }
        case 10: {
            edit.what = "cut";
            const std::size_t last = std::min(starts.size() - 1, line + pick(4));
            const std::size_t stop = last + 1 < starts.size() ? starts[last + 1] : text_.size();
            edit.at = start;
            edit.removed = stop - start;
            break;
        }
        case 11:
            edit.what = "change";
            edit.at = start;
            edit.removed = end - start;
            edit.inserted = lines().front();
            break;
        case 12:
            edit.what = "indent";
            edit.at = start;
            if (pick(2) == 0 && text_.compare(start, 4, "    ") == 0)
                edit.removed = 4;
            else
                edit.inserted = "    ";
            break;
        case 13: {
            edit.what = "rename";
            // Every "a" of the sheet becomes another name: one edit from the first to the last.
            const std::string from = names()[pick(names().size())];
            const std::string to = names()[pick(names().size())];
            std::string renamed;
            std::size_t first = std::string::npos;
            std::size_t last = 0;
            for (std::size_t i = 0; i < text_.size();) {
                const bool word = text_.compare(i, from.size(), from) == 0 &&
                                  (i == 0 || !std::isalnum(static_cast<unsigned char>(text_[i - 1]))) &&
                                  (i + from.size() >= text_.size() ||
                                   !std::isalnum(static_cast<unsigned char>(text_[i + from.size()])));
                if (word) {
                    if (first == std::string::npos) first = i;
                    last = i + from.size();
                    renamed += to;
                    i += from.size();
                } else {
                    renamed += text_[i++];
                }
            }
            if (first == std::string::npos) break;
            edit.at = first;
            edit.removed = last - first;
            edit.inserted = renamed.substr(first, renamed.size() - (text_.size() - last) - first);
            break;
        }
        case 14:
            edit.what = "other sheets";
            switch (pick(4)) {
            case 0:
                others_[1].text = "def grow(q):\n    return q + a × " + std::to_string(pick(5)) +
                                  "\n\ndef twice(q):\n    return f(q) × 2";
                break;
            case 1:
                others_[0].text = pick(2) ? "def f(q):\n    return q - 1" : "a = 100\n1 + 1";
                break;
            case 2:
                others_.push_back({"More", "def blend(q, r):\n    return q × r + #1"});
                break;
            default:
                if (others_.size() > 2) others_.pop_back();
                break;
            }
            break;
        default: {
            edit.what = "undo";
            // Back to a text of some steps before: one edit over everything between.
            if (history_.empty()) break;
            const std::string& back = history_[pick(history_.size())];
            std::size_t head = 0;
            while (head < back.size() && head < text_.size() && back[head] == text_[head])
                ++head;
            std::size_t tail = 0;
            while (tail < back.size() - head && tail < text_.size() - head &&
                   back[back.size() - 1 - tail] == text_[text_.size() - 1 - tail])
                ++tail;
            edit.at = head;
            edit.removed = text_.size() - head - tail;
            edit.inserted = back.substr(head, back.size() - head - tail);
            break;
        }
        }
        history_.push_back(text_);
        if (history_.size() > 8) history_.erase(history_.begin());
        text_.replace(edit.at, edit.removed, edit.inserted);
        return edit;
    }

private:
    static const std::vector<std::string>& names() {
        static const std::vector<std::string> names{"a", "b", "c", "x", "s", "w", "price"};
        return names;
    }
    std::string name() { return names()[pick(names().size())]; }
    std::string number() { return std::to_string(1 + pick(9)); }

    // A line or a few, of one kind.
    std::vector<std::string> lines() {
        const std::size_t lineCount = std::max<std::size_t>(1, lineStarts().size());
        const auto reference = [&] { return "#" + std::to_string(1 + pick(lineCount + 3)); };
        switch (pick(30)) {
        case 0:
        case 1:
            return {name() + " = " + number()};
        case 2:
            return {name() + " = " + name() + " + " + number()};
        case 3:
            return {name() + " = " + name() + " × " + reference()};
        case 4:
            return {name() + " + " + name()};
        case 5:
            return {"prev × " + number()};
        case 6:
            return {"+ " + number()};
        case 7:
            return {pick(2) ? "- " + number() : "× " + number()};
        case 8:
            return {pick(3) ? "sum" : "subtotal"};
        case 9:
            return {"total"};
        case 10:
            return {reference() + " + " + number()};
        case 11:
            return {reference()};
        case 12:
            return {""};
        case 13:
            return {"// " + name()};
        case 14:
            return {number() + " m", number() + " cm"};
        case 15:
            return {number() + " s"};
        case 16:
            return {number() + "%", "+ " + number() + "%"};
        case 17:
            return {"\"t" + number() + "\"", "[" + number() + ", " + number() + "]"};
        case 18:
            return {"if " + name() + " > " + number() + ":",
                    "    " + name() + " = " + number(),
                    "elif " + name() + " > 1:",
                    "    " + name() + " = " + reference(),
                    "else:",
                    "    sum"};
        case 19:
            return {"for i in range(" + number() + "):", "    s = s + i", "    " + reference() + " + i"};
        case 20:
            // No while loop: edits of its body easily make one that runs to the step limit, which a whole
            // run meets as the cache does (its own tests have that), at great length.
            return {"for i in range(" + number() + "):",
                    "    if i > 3:",
                    "        break",
                    "    if i < 1:",
                    "        continue",
                    "    w = i × " + name()};
        case 21:
            return {"def f(q):", "    r = q × " + name(), "    return r + " + reference()};
        case 22:
            return {"f(" + number() + ")"};
        case 23:
            return {pick(2) ? "grow(" + number() + ")" : "twice(" + name() + ")"};
        case 24:
            return {"blend(" + number() + ", 2)"};
        case 25:
            return {"def k(q):",           "    def inner(z):",   "        return z + q",
                    "    return inner(q)", "k(" + number() + ")", "inner(1)"};
        case 26:
            return {pick(3) == 0 ? "break" : pick(2) ? "return " + number() : "continue"};
        case 27:
            // Plots sample their expression some hundred times: few of them.
            if (pick(4) == 0) return {"plot(" + name() + " × x)"};
            return {name() + " = " + name()};
        case 28:
            return {"sum(" + reference() + ")", "len(prev)"};
        default:
            return {number() + " × " + number()};
        }
    }

    std::vector<std::size_t> lineStarts() const {
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < text_.size(); ++i)
            if (text_[i] == '\n') starts.push_back(i + 1);
        return starts;
    }

    std::mt19937_64 random_;
    std::string text_;
    std::vector<SharedSheet> others_;
    std::vector<std::string> history_;
};

std::vector<LineResult> afresh(std::string_view text, std::span<const SharedSheet> others) {
    ProgramRunner runner(SheetLineRules::splitLines(text), others, frozenClock());
    return runner.run();
}

// Why the cached results differ from those of a whole run; empty when they are the same to the bit.
std::string difference(const SheetResults& cached, const std::vector<LineResult>& fresh) {
    if (cached.size() != fresh.size())
        return std::to_string(cached.size()) + " lines, afresh " + std::to_string(fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (!identical(cached[i], fresh[i]))
            return "line " + std::to_string(i + 1) + ": cached " + cached[i].debugDescription() +
                   ", afresh " + fresh[i].debugDescription();
    std::size_t calculated = 0;
    bool plots = false;
    for (const LineResult& result : fresh) {
        calculated += result.outcome.kind() == LineOutcome::Case::value;
        plots = plots || result.outcome.kind() == LineOutcome::Case::plot;
    }
    if (cached.calculatedCount() != calculated) return "the count of calculated lines";
    if (cached.hasPlots() != plots) return "whether there are plots";
    if (!identical(cached.total(), SheetTotal::of(fresh))) return "the total";
    return {};
}

// Whether the later version says truly what changed since the earlier one: every line it does not
// name is the result the earlier version had for that line, the same one, not a copy.
std::string untold(const SheetResults& earlier, const SheetResults& later) {
    const ResultChanges* changes = later.changesSince(earlier);
    if (!changes) return {};
    if (later.size() + changes->removed != earlier.size() + changes->inserted) return "the line count";
    std::size_t told = 0;
    for (std::size_t line = 0; line < later.size(); ++line) {
        if (told < changes->changed.size() && changes->changed[told] == line) {
            ++told;
            continue;
        }
        const auto was = changes->earlierLine(line);
        if (was && later.entry(line) != earlier.entry(*was))
            return "line " + std::to_string(line + 1) + " changed untold: " + later[line].debugDescription();
    }
    return {};
}

// Sessions of the seeds [first, last]. With a slice, an evaluation that leaves units of a run of all to
// run is followed, now and then, by the next edit at once, and otherwise by evaluations until none
// would get further; only a complete state is compared with a whole run.
void runSessions(std::uint64_t first, std::uint64_t last, SheetEvaluationCache::Slice slice) {
    EngineSettings english;
    english.language = AppLanguage::english;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        const testsupport::EngineSettingsScope scope;
        EngineSettings::set(english);
        Session session(seed);
        SheetEvaluationCache cache(frozenClock(), slice);
        SheetResults before = DocumentEvaluator::evaluateCached(session.text(), session.others(), cache);
        while (cache.wouldGetFurther()) {
            const SheetResults after =
                DocumentEvaluator::evaluateCached(session.text(), session.others(), cache);
            ASSERT_EQ(untold(before, after), "") << "seed " << seed << ", filling in";
            before = after;
        }
        ASSERT_EQ(difference(before, afresh(session.text(), session.others())), "") << "seed " << seed;
        for (int step = 0; step < 150; ++step) {
            const std::string was = session.text();
            const Session::Edit edit = session.step();
            if (session.pick(40) == 0) {
                EngineSettings settings = EngineSettings::current();
                settings.degrees = !settings.degrees;
                EngineSettings::set(settings);
            }
            // Told what changed as the store tells it, sometimes less exactly, and now and then not told.
            std::optional<SheetEvaluationCache::Unchanged> unchanged;
            if (session.pick(8) != 0) {
                const std::size_t loose = session.pick(3) == 0 ? session.pick(6) : 0;
                unchanged = SheetEvaluationCache::Unchanged{edit.at - std::min(edit.at, loose),
                                                            was.size() - edit.at - edit.removed};
            }
            SheetResults after =
                DocumentEvaluator::evaluateCached(session.text(), session.others(), cache, unchanged);
            ASSERT_EQ(untold(before, after), "") << "seed " << seed << ", step " << step << ", " << edit.what;
            if (cache.wouldGetFurther() && session.pick(3) == 0) {
                // The next edit comes before the rest is filled in.
                before = after;
                continue;
            }
            while (cache.wouldGetFurther()) {
                const SheetResults more =
                    DocumentEvaluator::evaluateCached(session.text(), session.others(), cache);
                ASSERT_EQ(untold(after, more), "") << "seed " << seed << ", step " << step << ", filling in";
                after = more;
            }
            const std::string why = difference(after, afresh(session.text(), session.others()));
            ASSERT_EQ(why, "") << "seed " << seed << ", step " << step << ", " << edit.what << "\nbefore:\n"
                               << was << "\nafter:\n"
                               << session.text();
            before = after;
        }
    }
}

TEST(SheetEditSession, EveryStateIsWhatAWholeRunGivesAndEveryVersionTellsWhatChanged) {
    runSessions(1, 40, std::nullopt);
}

// A slice of no time: an evaluation of a run of all runs one unit of it, or none after a key's units.
TEST(SheetEditSession, KeysWhileTheRestFillsInEndInWhatAWholeRunGives) {
    runSessions(41, 60, std::chrono::nanoseconds(0));
}

} // namespace
} // namespace vell::editsession
