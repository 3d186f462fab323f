#pragma once

// The identities of a sheet's lines, which travel with the document so that two computers' versions of
// one sheet merge line by line: a replicated list of lines (each line a node of a tree ordered as Fugue
// orders it, so that lines two computers put in at one place stay together), each line's text a register
// that keeps every version written without sight of the others (shown as lines of their own, one below
// the other), and what the sheet's writers have seen (a version vector), which alone decides what is
// newer. No clock decides anything.
//
// Invariants, kept by every operation here and checked when a stored form is read:
// - A writer is one run of the program; a dot (a writer and its count) names one thing only: a line, one
//   version of a line's text, a lock or unlock, a name, or a commit.
// - What the writers have seen (`Writer::seen`) covers every dot held. A dot covered but no longer held
//   was deleted or written over by someone who had seen it, and no merge brings it back.
// - Every change counts at least one new dot (the commit's, which dates the sheet), so a version whose
//   writers have seen no more than another's holds nothing the other lacks.
// - Lines are listed in the tree's order: a line's left children, the line, its right children; children
//   on one side are ordered by writer, then count. Writers are sorted by name, so a writer's index orders
//   as its name does.
// - A line without a version (deleted) is kept only while a line with one hangs below it: it holds its
//   descendants' place and has no text.
// - Each version is one line of the sheet's text, in list order, the versions of one line ordered by
//   writer, then count.

#include "Document/Date.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

struct Sheet;

class SheetLines {
public:
    // A writer's dot: its index in writers() and its count. Counts start at 1; 0 is what a sheet of the
    // earlier form is given for its name, date and locks.
    struct Dot {
        std::uint32_t writer = 0;
        std::uint64_t count = 0;
        friend bool operator==(const Dot&, const Dot&) = default;
        friend auto operator<=>(const Dot&, const Dot&) = default;
    };
    // The writer of the tree's root, the parent of the lines at the top.
    static constexpr std::uint32_t root = UINT32_MAX;

    struct Writer {
        std::string name;
        std::uint64_t seen = 0;    // every dot of this writer up to this count has been seen
        std::int64_t activeAt = 0; // its last commit, in seconds since 1970 on its own clock
        friend bool operator==(const Writer&, const Writer&) = default;
    };
    struct Line {
        Dot id;
        Dot parent;
        bool leftChild = false;
        std::uint32_t firstVersion = 0; // into versions()
        std::uint32_t versionCount = 0; // none: deleted, held for the lines below it
        std::optional<Dot> lockDot;     // the last lock or unlock, when there was one
        bool locked = false;
        friend bool operator==(const Line&, const Line&) = default;
    };

    // Writers that have not written for this long and of which the sheet holds no dot are forgotten, as
    // the tombstones of deleted sheets are.
    static constexpr std::int64_t writerLifetime = 5'184'000; // seconds: 60 days

    // --- Making them

    // The identities every computer gives the same sheet of the earlier form, made from its name, text
    // and locks alone: two computers holding the same sheet derive the same.
    static std::shared_ptr<const SheetLines> derive(const Sheet& sheet);

    // The identities after the sheet's text, locks or name changed from what `lines` described: a line
    // changed keeps its identity with a new version, a new line is a new node where it was typed, a line
    // gone is deleted. New dots are the writer's; `lines` itself when nothing changed.
    static std::shared_ptr<const SheetLines> commit(const std::shared_ptr<const SheetLines>& lines,
                                                    const Sheet& sheet, std::string_view writer, Date now);
    // What a caller that follows the edits may know of the changes since `lines` was committed: only
    // text lines changed, in one run (no lock, no name): `before` lines from the line `line` on, which
    // begins at byte `start`, became `after` lines. A commit told so, of one line typed into, or one line
    // put in or taken out beside it, takes in the run without reading the other lines, and gives what a
    // commit of the whole sheet gives.
    struct LinesTyped {
        std::size_t line = 0;
        std::size_t start = 0;
        std::size_t before = 1;
        std::size_t after = 1;
    };
    static std::shared_ptr<const SheetLines> commit(const std::shared_ptr<const SheetLines>& lines,
                                                    const Sheet& sheet, std::string_view writer, Date now,
                                                    LinesTyped typed);

    // Whether the identities describe that sheet's text and name as they stand.
    bool describes(const Sheet& sheet) const;

    // --- Merging

    // Two versions of a sheet merge line by line only when they come from one origin: the same sheet
    // given identities by the same computer, or derived alike from the same sheet of the earlier form.
    static bool sameLineage(const SheetLines& a, const SheetLines& b) { return a.lineage_ == b.lineage_; }

    // A merge of two versions of a sheet (both with identities of one lineage): deterministic,
    // commutative, associative and idempotent. A line written on both sides since either saw the other's
    // keeps both versions, one below the other.
    struct Merged {
        std::shared_ptr<const SheetLines> lines;
        std::string text;
        std::vector<std::int64_t> lockedLines;
        // Whose name and date are the later ones (by what was seen): b's, else a's.
        bool nameFromB = false;
        bool dateFromB = false;
        // Lines of a that the merge took away (deleted or written over where b had seen them).
        std::size_t linesDropped = 0;
    };
    static Merged merge(const Sheet& a, const Sheet& b);
    // The same with the identities given apart (derived for a sheet of the earlier form).
    static Merged merge(const Sheet& a, const std::shared_ptr<const SheetLines>& linesA, const Sheet& b,
                        const std::shared_ptr<const SheetLines>& linesB);
    // Whether this version has seen every dot of the other: it holds all the other holds, and a merge of
    // the two gives this one.
    bool holds(const SheetLines& other) const;
    // The sheet after a deletion at `deletedAt` by a computer that had seen `seen` (writer name to count):
    // the versions it had seen go. None when nothing is left, so that the deletion stands.
    std::optional<Merged> afterDeletion(const Sheet& sheet, const std::map<std::string, std::uint64_t>& seen,
                                        Date deletedAt) const;

    // --- Reading them

    const std::string& lineage() const { return lineage_; }
    const std::vector<Writer>& writers() const { return writers_; }
    const std::vector<Line>& lines() const { return lines_; }
    // Each version's dot, grouped by line in list order: the text's lines.
    const std::vector<Dot>& versions() const { return versions_; }
    Dot nameDot() const { return nameDot_; }
    Dot dateDot() const { return dateDot_; }
    // What its writers have seen, by name.
    std::map<std::string, std::uint64_t> seen() const;
    // That as text ("name:count,..."), as a deletion keeps it, and back; none for a text that is not one.
    static std::string seenForm(const std::map<std::string, std::uint64_t>& seen);
    static std::optional<std::map<std::string, std::uint64_t>> seenFromForm(std::string_view form);

    // The stored form: one line of printable ASCII ending in a hash of the name, text and locks it
    // describes, so that a change made by a program that does not know it is noticed.
    std::string form(const Sheet& sheet) const;
    // Reads a stored form for that sheet; none, with the reason in `problem`, when it is not one, does not
    // describe the sheet as it stands, or breaks an invariant.
    static std::shared_ptr<const SheetLines> fromForm(std::string_view form, const Sheet& sheet,
                                                      std::string* problem = nullptr);

    friend bool operator==(const SheetLines& a, const SheetLines& b);

    // A new writer's name: ten random letters and digits.
    static std::string newWriterName();

private:
    friend struct SheetLinesWork;

    // The commit told which lines were typed into; none where only a commit of the whole sheet can tell
    // what to do (versions written apart, a writer due to be forgotten, a longer run, ...).
    static std::shared_ptr<const SheetLines> commitTyped(const std::shared_ptr<const SheetLines>& lines,
                                                         const Sheet& sheet, std::string_view writer,
                                                         Date now, LinesTyped typed);

    std::string lineage_;
    std::vector<Writer> writers_; // sorted by name
    std::vector<Line> lines_;     // in tree order, deleted ones too
    std::vector<Dot> versions_;
    Dot nameDot_;
    Dot dateDot_;
    // Not stored: per text line, the hash of the line as these identities last described it, and the
    // hash of the name, so that the next commit tells what changed.
    std::vector<std::uint64_t> lineHashes_;
    std::uint64_t nameHash_ = 0;
};

} // namespace vell
