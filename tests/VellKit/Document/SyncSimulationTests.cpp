// Several computers editing one document at once and exchanging versions through a sync folder that delivers
// them late, twice, out of order and as conflict files; after the exchanges settle, every computer must hold
// the same document and nothing typed may be lost, glued or multiplied.

#include "Document/CopyFold.h"
#include "Document/LineDiff.h"
#include "Document/SheetLines.h"
#include "Document/SheetOrder.h"
#include "Document/VellDocument.h"
#include "DocumentTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unordered_map>

namespace vell {
namespace {

using namespace testsupport;

// Every line a computer types is new text, so that where a line of the result came from is known.
struct Oracle {
    std::set<std::string> typed;
    // Texts changed or deleted by a computer that held them, and which computers did.
    std::map<std::string, std::set<char>> retired;

    void retire(const std::string& text, char by) { retired[text].insert(by); }
    // Texts an undo brought back: written anew, they may come back where they were taken away, and go
    // again where a version from before the undo arrives.
    std::set<std::string> restored;

    // An undo brings a text back on the computer that had taken it away.
    void restore(const std::string& text, char by) {
        restored.insert(text);
        const auto found = retired.find(text);
        if (found == retired.end()) return;
        found->second.erase(by);
        if (found->second.empty()) retired.erase(found);
    }
};

struct Computer {
    char letter = 'a';
    std::string writer;
    std::int64_t skew = 0; // seconds its clock is off
    VellDocument document;
    // The sheets changed since the last commit, with the lines a key changed where that is all, as the
    // store tells the commit.
    std::map<Uuid, std::optional<SheetLines::LinesTyped>> changed;
    // Each sheet's earlier texts, for undo; dropped when a merge changes the sheet.
    std::unordered_map<Uuid, std::vector<Sheet>> history;
    std::set<std::size_t> received;
};

bool tracing() {
    return std::getenv("VELL_SIMULATION_TRACE") != nullptr;
}

class World {
public:
    World(std::uint64_t seed, int computers) : random_(seed) {
        VellDocument start;
        for (int s = 0; s < 3; ++s) {
            Sheet sheet{randomId(), "Sheet " + std::to_string(s), "", Date::fromSeconds(1'700'000'000), {}};
            std::string text;
            for (int l = 0; l < 4; ++l)
                text += (l ? "\n" : "") + std::string("start ") + std::to_string(s) + "." + std::to_string(l);
            sheet.text = text;
            for (int l = 0; l < 4; ++l)
                oracle_.typed.insert("start " + std::to_string(s) + "." + std::to_string(l));
            start.sheets.push_back(std::move(sheet));
        }
        start.selectedSheetID = start.sheets.front().id;
        // The document every computer starts from is of the earlier form, as before an upgrade.
        const std::string bytes = start.encode();
        for (int c = 0; c < computers; ++c) {
            Computer computer;
            computer.letter = static_cast<char>('a' + c);
            computer.writer = newWriter();
            // One computer's clock runs two hours ahead, another's a minute behind.
            computer.skew = c == 1 ? 7200 : c == 2 ? -60 : 0;
            computer.document = VellDocument::decode(bytes);
            computers_.push_back(std::move(computer));
        }
    }

    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            time_ += 1 + static_cast<std::int64_t>(random_() % 3);
            Computer& computer = computers_[random_() % computers_.size()];
            const unsigned action = random_() % 100;
            if (tracing()) {
                std::cerr << "step " << step << " " << computer.letter << " action " << action << "\n";
                for (const Sheet& sheet : computer.document.sheets) {
                    std::string flat = sheet.text;
                    std::replace(flat.begin(), flat.end(), '\n', '|');
                    std::cerr << "   [" << sheet.name << "] " << flat << "\n";
                }
            }
            if (action < 55) {
                edit(computer);
            } else if (action < 75) {
                saveAndPush(computer);
            } else if (action < 97) {
                fetch(computer, false);
            } else {
                restart(computer);
            }
        }
        settle();
    }

    std::string check() const {
        std::ostringstream problems;
        problems << problems_;
        // The selected sheet is each computer's own.
        const std::string first = VellDocument::withoutSelection(computers_.front().document.encode());
        for (const Computer& computer : computers_)
            if (VellDocument::withoutSelection(computer.document.encode()) != first)
                problems << computer.letter << " holds another document\n";
        const VellDocument& result = computers_.front().document;
        std::map<std::string, int> seen;
        std::int64_t latestClock = 0;
        for (const Computer& computer : computers_)
            latestClock = std::max(latestClock, time_ + computer.skew);
        const Date latest = Date::fromSeconds(latestClock);
        for (const Sheet& sheet : result.sheets) {
            if (sheet.name.find("conflicting copy") != std::string::npos)
                problems << "a conflicting copy: " << sheet.name << "\n";
            if (sheet.updatedAt > latest) problems << sheet.name << " is dated past every clock\n";
            if (!sheet.text.empty())
                for (const std::string_view line : linesOf(sheet.text)) {
                    const std::string text(line);
                    if (!oracle_.typed.contains(text))
                        problems << "a line nobody typed: \"" << text << "\"\n";
                    // Two undos on two computers may each bring one text back.
                    if (++seen[text] == 2 && !oracle_.restored.contains(text))
                        problems << "a line twice: \"" << text << "\"\n";
                }
        }
        for (const auto& [id, date] : result.deletedSheets)
            if (date > latest) problems << "a deletion dated past every clock\n";
        if (result.sheetOrderUpdatedAt && *result.sheetOrderUpdatedAt > latest)
            problems << "the order dated past every clock\n";
        for (const std::string& text : oracle_.typed)
            if (!oracle_.retired.contains(text) && !seen.contains(text))
                problems << "lost: \"" << text << "\"\n";
        if (std::getenv("VELL_SIMULATION_DUMP") && !problems.str().empty())
            for (const Computer& computer : computers_)
                problems << computer.letter << ":\n" << computer.document.encode() << "\n";
        return problems.str();
    }

private:
    Uuid randomId() {
        Uuid::Bytes bytes;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(random_());
        return Uuid(bytes);
    }
    std::string newWriter() {
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string name;
        for (int i = 0; i < 10; ++i)
            name += letters[random_() % 62];
        return name;
    }
    Date clockOf(const Computer& computer) const { return Date::fromSeconds(time_ + computer.skew); }
    std::string fresh(const Computer& computer) {
        return std::string(1, computer.letter) + std::to_string(++counter_);
    }
    std::string freshLine(const Computer& computer) {
        std::string text = fresh(computer);
        oracle_.typed.insert(text);
        return text;
    }

    // The computer's own change of one sheet, as the store makes it: a sheet of the earlier form first
    // takes its identities, the undo history keeps the text before.
    Sheet& changeSheet(Computer& computer, std::size_t index) {
        Sheet& sheet = computer.document.sheets[index];
        sheet.identifyLines();
        computer.history[sheet.id].push_back(sheet);
        computer.changed.insert_or_assign(sheet.id, std::nullopt);
        sheet.updatedAt = clockOf(computer);
        return sheet;
    }

    void retireAll(const Sheet& sheet, char by) {
        if (sheet.text.empty()) return;
        for (const std::string_view line : linesOf(sheet.text))
            oracle_.retire(std::string(line), by);
    }

    void edit(Computer& computer) {
        VellDocument& document = computer.document;
        const unsigned kind = random_() % 100;
        if (kind < 4) {
            Sheet sheet{randomId(), "Sheet " + fresh(computer), freshLine(computer), clockOf(computer), {}};
            sheet.identifyLines();
            computer.changed.insert_or_assign(sheet.id, std::nullopt);
            document.sheets.push_back(std::move(sheet));
            sheet_order::placeAt(document.sheets, document.sheets.size() - 1, computer.writer);
            return;
        }
        if (kind < 7 && document.sheets.size() > 1) {
            const std::size_t index = random_() % document.sheets.size();
            Sheet& sheet = document.sheets[index];
            sheet.identifyLines();
            sheet.commitLines(computer.writer, clockOf(computer));
            retireAll(sheet, computer.letter);
            document.recordDeletion(sheet, clockOf(computer), computer.writer);

            computer.changed.erase(sheet.id);
            computer.history.erase(sheet.id);
            document.sheets.erase(document.sheets.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
        if (document.sheets.empty()) return;
        const std::size_t index = random_() % document.sheets.size();
        if (kind < 10) {
            Sheet& sheet = changeSheet(computer, index);
            sheet.name = "Sheet " + fresh(computer);
            return;
        }
        if (kind < 15) {
            // Undo: the text before this computer's last change of the sheet, unless a merge changed it.
            auto found = computer.history.find(document.sheets[index].id);
            if (found == computer.history.end() || found->second.empty()) return;
            Sheet before = found->second.back();
            found->second.pop_back();
            Sheet& sheet = document.sheets[index];
            std::set<std::string> now;
            if (!sheet.text.empty())
                for (const std::string_view line : linesOf(sheet.text))
                    now.emplace(line);
            std::set<std::string> back;
            if (!before.text.empty())
                for (const std::string_view line : linesOf(before.text))
                    back.emplace(line);
            for (const std::string& line : now)
                if (!back.contains(line)) oracle_.retire(line, computer.letter);
            for (const std::string& line : back)
                if (!now.contains(line)) oracle_.restore(line, computer.letter);
            sheet.text = before.text;
            sheet.lockedLines = before.lockedLines;
            sheet.name = before.name;
            sheet.updatedAt = clockOf(computer);
            computer.changed.insert_or_assign(sheet.id, std::nullopt);
            return;
        }
        const bool firstChange = !computer.changed.contains(document.sheets[index].id);
        Sheet& sheet = changeSheet(computer, index);
        std::vector<std::string> lines;
        if (!sheet.text.empty())
            for (const std::string_view line : linesOf(sheet.text))
                lines.emplace_back(line);
        const std::size_t at = lines.empty() ? 0 : random_() % (lines.size() + 1);
        // The lines the keys changed, when the store can tell them: from `line` on, `before` became `after`.
        std::optional<SheetLines::LinesTyped> told;
        const auto tell = [&told](std::size_t line, std::size_t before, std::size_t after) {
            told = SheetLines::LinesTyped{line, 0, before, after};
        };
        if (kind < 40 || lines.empty()) {
            // A line typed (a Return, then keys).
            if (!lines.empty()) tell(at == 0 ? 0 : at - 1, 1, 2);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), freshLine(computer));
        } else if (kind < 70) {
            // Keys typed into a line.
            tell(at % lines.size(), 1, 1);
            std::string& line = lines[at % lines.size()];
            oracle_.retire(line, computer.letter);
            line += "/" + fresh(computer);
            oracle_.typed.insert(line);
        } else if (kind < 80) {
            // A Return in the middle of a line: both halves are new text.
            std::string& line = lines[at % lines.size()];
            oracle_.retire(line, computer.letter);
            const std::string first = line + "<" + fresh(computer);
            const std::string second = ">" + fresh(computer);
            oracle_.typed.insert(first);
            oracle_.typed.insert(second);
            tell(at % lines.size(), 1, 2);
            line = first;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at % lines.size()) + 1, second);
        } else if (kind < 90) {
            // Lines deleted.
            const std::size_t from = at % lines.size();
            const std::size_t count = std::min<std::size_t>(1 + random_() % 2, lines.size() - from);
            if (count == 1 && lines.size() > 1) tell(from == 0 ? 0 : from - 1, 2, 1);
            for (std::size_t k = 0; k < count; ++k)
                oracle_.retire(lines[from + k], computer.letter);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                        lines.begin() + static_cast<std::ptrdiff_t>(from + count));
        } else if (kind < 96) {
            // Lines pasted.
            const std::size_t count = 1 + random_() % 4;
            for (std::size_t k = 0; k < count; ++k)
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at + k), freshLine(computer));
        } else {
            // A lock toggled.
            const auto line = static_cast<std::int64_t>(at % lines.size());
            auto& locks = sheet.lockedLines;
            const auto found = std::find(locks.begin(), locks.end(), line);
            if (found == locks.end()) {
                locks.push_back(line);
                std::sort(locks.begin(), locks.end());
            } else {
                locks.erase(found);
            }
        }
        std::string text;
        for (std::size_t k = 0; k < lines.size(); ++k)
            text += (k ? "\n" : "") + lines[k];
        if (text != sheet.text) {
            std::erase_if(sheet.lockedLines,
                          [&](std::int64_t l) { return l >= static_cast<std::int64_t>(lines.size()); });
            sheet.text = text;
        }
        if (firstChange && told && !text.empty()) {
            for (std::size_t k = 0; k < told->line; ++k)
                told->start += lines[k].size() + 1;
            computer.changed[sheet.id] = told;
        }
    }

    // What the store does before a save, a push or a merge: what changed takes its dots.
    void commit(Computer& computer) {
        for (Sheet& sheet : computer.document.sheets) {
            const auto found = computer.changed.find(sheet.id);
            if (found == computer.changed.end()) continue;
            if (found->second && sheet.lines)
                sheet.lines = SheetLines::commit(sheet.lines, sheet, computer.writer, clockOf(computer),
                                                 *found->second);
            else
                sheet.commitLines(computer.writer, clockOf(computer));
        }
        computer.changed.clear();
    }

    void saveAndPush(Computer& computer) {
        commit(computer);
        const std::string bytes = computer.document.encode();
        // Read back as a restart would read it: the identities come back whole.
        DocumentRepairs repairs;
        computer.document = VellDocument::read(bytes, repairs);
        for (const DocumentRepair& repair : repairs)
            problems_ += "read back with a repair: " + repair.path + ": " + repair.what + "\n";
        versions_.push_back(bytes);
        // Each version is read once, as another computer reads it; the readers share it.
        DocumentRepairs theirRepairs;
        decoded_.push_back(VellDocument::read(bytes, theirRepairs));
        computer.received.insert(versions_.size() - 1);
    }

    void restart(Computer& computer) {
        saveAndPush(computer);
        computer.writer = newWriter();
        computer.history.clear();
    }

    // Versions arrive late (some not yet), twice, out of order, and some as the sync tool's conflict files
    // beside the shared copy: all of them are folded in at once.
    // Whether the computer's document changed.
    bool fetch(Computer& computer, bool everything) {
        std::vector<std::size_t> arriving;
        for (std::size_t v = 0; v < versions_.size(); ++v) {
            const bool isNew = !computer.received.contains(v);
            if (everything ? isNew : (isNew ? random_() % 3 != 0 : random_() % 12 == 0))
                arriving.push_back(v);
        }
        if (arriving.empty()) return false;
        std::shuffle(arriving.begin(), arriving.end(), random_);
        if (!everything && arriving.size() > 1 && random_() % 4 == 0) arriving.push_back(arriving.front());
        commit(computer);
        std::vector<const VellDocument*> remote;
        for (const std::size_t v : arriving) {
            remote.push_back(&decoded_[v]);
            computer.received.insert(v);
        }
        const CopyFold fold = foldCopies(computer.document, false, remote, {}, clockOf(computer));
        if (!fold.document) return false;
        // Every merge on the way, not only the last: no line that nobody took away goes, and no line this
        // computer took away comes back.
        const std::set<std::string> before = linesOfDocument(computer.document);
        const std::set<std::string> after = linesOfDocument(*fold.document);
        for (const std::string& line : before)
            if (!after.contains(line) && !oracle_.retired.contains(line) && !oracle_.restored.contains(line))
                problems_ += std::string("a merge on ") + computer.letter + " dropped \"" + line + "\"\n";
        for (const std::string& line : after) {
            const auto retired = oracle_.retired.find(line);
            if (!before.contains(line) && retired != oracle_.retired.end() &&
                retired->second.contains(computer.letter) && !oracle_.restored.contains(line))
                problems_ +=
                    std::string("a merge on ") + computer.letter + " brought back \"" + line + "\"\n";
        }
        for (const Sheet& sheet : fold.document->sheets) {
            const auto before = std::find_if(computer.document.sheets.begin(), computer.document.sheets.end(),
                                             [&](const Sheet& s) { return s.id == sheet.id; });
            if (before == computer.document.sheets.end() || before->text != sheet.text)
                computer.history.erase(sheet.id);
        }
        computer.document = *fold.document;
        return true;
    }

    static std::set<std::string> linesOfDocument(const VellDocument& document) {
        std::set<std::string> lines;
        for (const Sheet& sheet : document.sheets)
            if (!sheet.text.empty())
                for (const std::string_view line : linesOf(sheet.text))
                    lines.emplace(line);
        return lines;
    }

    void settle() {
        for (Computer& computer : computers_)
            saveAndPush(computer);
        for (int round = 0; round < 40; ++round) {
            bool changed = false;
            for (Computer& computer : computers_) {
                if (fetch(computer, true)) {
                    changed = true;
                    saveAndPush(computer);
                }
            }
            if (!changed) return;
        }
    }

    std::mt19937_64 random_;
    std::int64_t time_ = 1'765'000'000;
    std::vector<Computer> computers_;
    std::vector<std::string> versions_;
    std::deque<VellDocument> decoded_;
    Oracle oracle_;
    int counter_ = 0;
    std::string problems_;
};

int seedsToRun() {
    const char* wanted = std::getenv("VELL_SIMULATION_SEEDS");
    return wanted ? std::max(1, std::atoi(wanted)) : 500;
}

TEST(SyncSimulation, ComputersTypingIntoOneDocumentAtOnceSettleOnOneDocumentAndLoseNothing) {
    EngineSettingsScope scope(AppLanguage::english);
    // VELL_SIMULATION_SEED runs that one seed alone, to look into it.
    const char* one = std::getenv("VELL_SIMULATION_SEED");
    const int first = one ? std::atoi(one) : 1;
    const int last = one ? first : seedsToRun();
    for (const int computers : {3, 5}) {
        for (int seed = first; seed <= last; ++seed) {
            World world(static_cast<std::uint64_t>(seed) * 7919 + static_cast<std::uint64_t>(computers),
                        computers);
            world.run(120);
            const std::string problems = world.check();
            ASSERT_EQ(problems, "") << computers << " computers, seed " << seed;
        }
    }
}

} // namespace
} // namespace vell
