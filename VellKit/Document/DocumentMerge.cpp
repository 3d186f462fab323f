// Bringing copies of the document together: the duplicate clean-up and the sheet-by-sheet merge.

#include "Document/SheetLines.h"
#include "Document/SheetOrder.h"
#include "Document/VellDocument.h"
#include "Engine/L10n.h"
#include "Unicode/Unicode.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace vell {

namespace {

// Name and text as one key; NFC so that canonically equivalent sheets meet.
std::string duplicateKey(const Sheet& sheet) {
    std::string key = unicode::nfc(sheet.name);
    key.push_back('\0');
    key += unicode::nfc(sheet.text);
    return key;
}

// The hash of duplicateKey.
std::size_t duplicateHash(const Sheet& sheet) {
    const auto part = [](const std::string& text) {
        return unicode::isAscii(text) ? std::hash<std::string_view>{}(text)
                                      : std::hash<std::string>{}(unicode::nfc(text));
    };
    return part(sheet.name) * 1'000'003u ^ part(sheet.text);
}

// The second a date falls in: what the file keeps of it, and so what every computer compares.
Date wholeSecond(Date date) {
    std::int64_t seconds = date.microsecondsSince1970() / 1'000'000;
    if (date.microsecondsSince1970() % 1'000'000 < 0) --seconds;
    return Date::fromSeconds(seconds);
}

// Of two versions of one sheet, the one changed in a later second; within one second the one whose
// encoding sorts later, so that every computer settles a tie the same way and the copies stop differing.
bool replaces(const Sheet& candidate, const Sheet& held) {
    const Date candidateSecond = wholeSecond(candidate.updatedAt), heldSecond = wholeSecond(held.updatedAt);
    if (candidateSecond != heldSecond) return candidateSecond > heldSecond;
    return candidate.toJson().dump() > held.toJson().dump();
}

std::vector<Uuid> idsOf(const std::vector<Sheet>& sheets) {
    std::vector<Uuid> ids;
    ids.reserve(sheets.size());
    for (const Sheet& sheet : sheets)
        ids.push_back(sheet.id);
    return ids;
}

// Whether the candidate's order wins over the held one's: the one moved in a later second; within one
// second (also when neither was ever moved) the longer list of sheets, then the later list of ids. The
// same from either side, and a merged order, which holds every sheet of the order it came from, keeps
// winning over both its sources, so the copies stop differing.
bool laterOrder(const VellDocument& candidate, Date candidateDate, const VellDocument& held, Date heldDate) {
    const Date candidateSecond = wholeSecond(candidateDate), heldSecond = wholeSecond(heldDate);
    if (candidateSecond != heldSecond) return candidateSecond > heldSecond;
    if (candidate.sheets.size() != held.sheets.size()) return candidate.sheets.size() > held.sheets.size();
    return idsOf(candidate.sheets) > idsOf(held.sheets);
}

// The line of `text` that starts at `start`, and where the next one starts (npos after the last).
std::string_view lineAt(std::string_view text, std::size_t start, std::size_t& next) {
    const std::size_t end = text.find('\n', start);
    next = end == std::string_view::npos ? std::string_view::npos : end + 1;
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Two lines that read the same: the same bytes, or the same once composed.
bool sameLine(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (unicode::isAscii(a) && unicode::isAscii(b)) return false;
    return unicode::nfc(a) == unicode::nfc(b);
}

// Every line of `part` is also in `whole`, in the same order: nothing of `part` is lost when `whole`
// stands in its place. Lines are taken in order, the first of `whole` that reads as the next of `part`
// each time; the lines both begin with are passed over at once, since a text that took lines in or at its
// end starts as the other (both may be very large).
bool linesWithin(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    if (whole.empty()) return false;
    std::size_t common = 0;
    const std::size_t shorter = std::min(part.size(), whole.size());
    while (common < shorter && part[common] == whole[common]) {
        const std::size_t block = std::min<std::size_t>(4096, shorter - common);
        if (std::memcmp(part.data() + common, whole.data() + common, block) != 0) break;
        common += block;
    }
    while (common < shorter && part[common] == whole[common])
        ++common;
    // Back to the start of the line the texts part in (or of the last line, when one ends there).
    std::size_t start = part.rfind('\n', common == 0 ? 0 : common - 1);
    start = start == std::string_view::npos || common == 0 ? 0 : start + 1;
    if (common == part.size() && common == whole.size()) return true;
    std::size_t nextPart = start;
    std::size_t nextWhole = start;
    std::size_t following = 0;
    std::string_view wanted = lineAt(part, nextPart, following);
    nextPart = following;
    while (nextWhole != std::string_view::npos) {
        const std::string_view line = lineAt(whole, nextWhole, nextWhole);
        if (!sameLine(line, wanted)) continue;
        if (nextPart == std::string_view::npos) return true;
        wanted = lineAt(part, nextPart, following);
        nextPart = following;
    }
    return false;
}

// Whether a version that lost, with a text other than the winner's, would take something the user typed
// with it: a text changed since the base that is not all in the winner's, or a name given since the base
// that the winner does not carry. Without a base version of the sheet, anything counts as changed.
bool holdsTextOfItsOwn(const Sheet& loser, const Sheet& winner, const std::vector<const Sheet*>& base) {
    if (unicode::canonicallyEqual(loser.text, winner.text)) return false;
    const bool textAsBase = std::any_of(base.begin(), base.end(), [&](const Sheet* version) {
        return unicode::canonicallyEqual(loser.text, version->text);
    });
    const bool nameAsBase = std::any_of(base.begin(), base.end(), [&](const Sheet* version) {
        return unicode::canonicallyEqual(loser.name, version->name);
    });
    const bool nameLost = !nameAsBase && !unicode::canonicallyEqual(loser.name, winner.name);
    const bool textLost = !textAsBase && !linesWithin(loser.text, winner.text);
    return nameLost || textLost;
}

// Of a version whose lines carry identities and one of the earlier form (a computer still running an
// earlier version), whether the second, `candidate`, takes the place: the one changed since the copies
// last agreed, when the other was not; else the one with identities, made by this version of the program,
// which keeps what is being typed into it in place. None unless exactly one carries identities.
std::optional<bool> lineagesPart(const Sheet& held, const Sheet& candidate,
                                 const std::vector<const Sheet*>& base) {
    if ((held.lines != nullptr) == (candidate.lines != nullptr)) return std::nullopt;
    const auto agreed = [&](const Sheet& version) {
        return std::any_of(base.begin(), base.end(), [&](const Sheet* each) {
            return unicode::canonicallyEqual(version.text, each->text) &&
                   unicode::canonicallyEqual(version.name, each->name);
        });
    };
    const bool heldAgreed = agreed(held), candidateAgreed = agreed(candidate);
    if (heldAgreed != candidateAgreed) return heldAgreed;
    return candidate.lines != nullptr;
}

// Whether a version was edited since the copies last agreed: a base holds the sheet, and in none of them
// does it read and carry the name as it does now. Without a base version nothing tells an edit from a
// version the deleting side saw, and the deletion stands.
bool editedSinceBase(const Sheet& version, const std::vector<const Sheet*>& base) {
    if (base.empty()) return false;
    return std::none_of(base.begin(), base.end(), [&](const Sheet* agreed) {
        return unicode::canonicallyEqual(version.text, agreed->text) &&
               unicode::canonicallyEqual(version.name, agreed->name);
    });
}

// Two versions of a sheet whose lines carry identities of one lineage (a sheet of the earlier form takes
// those every computer derives alike) merge line by line, and neither loses. Two of the earlier form merge
// as they always did.
struct LineByLine {
    std::shared_ptr<const SheetLines> a;
    std::shared_ptr<const SheetLines> b;
};

std::optional<LineByLine> lineByLine(const Sheet& a, const Sheet& b) {
    if (!a.lines && !b.lines) return std::nullopt;
    LineByLine lines{a.lines ? a.lines : SheetLines::derive(a), b.lines ? b.lines : SheetLines::derive(b)};
    if (!SheetLines::sameLineage(*lines.a, *lines.b)) return std::nullopt;
    return lines;
}

Sheet mergedLineByLine(const Sheet& a, const Sheet& b, const LineByLine& lines) {
    SheetLines::Merged merged = SheetLines::merge(a, lines.a, b, lines.b);
    Sheet out{a.id, merged.nameFromB ? b.name : a.name, std::move(merged.text),
              merged.dateFromB ? b.updatedAt : a.updatedAt, std::move(merged.lockedLines)};
    out.unknownMembers = a.unknownMembers;
    out.unknownMembers.insert(b.unknownMembers.begin(), b.unknownMembers.end());
    out.lines = std::move(merged.lines);
    return out;
}

// The writer of the deletions every computer makes alike when it removes a duplicate sheet.
constexpr std::string_view duplicateRemover = "~duplicate";

const Uuid& conflictingCopySpace() {
    static const Uuid space = Uuid::nameBased(Uuid(), "vell: conflicting copy");
    return space;
}

const Uuid& repeatedIdSpace() {
    static const Uuid space = Uuid::nameBased(Uuid(), "vell: repeated id");
    return space;
}

// A conflicting copy's name: the name of the sheet it came from, then the suffix in one of the two
// languages, numbered from the second copy of a name on ("Rent (conflicting copy 2)").
struct CopyName {
    std::string base;
    bool japanese = false;
    int number = 1;
};

constexpr std::string_view englishOpening = " (conflicting copy", englishClosing = ")";
constexpr std::string_view japaneseOpening = "（競合したコピー", japaneseClosing = "）";

std::string nameOf(const CopyName& name) {
    std::string text = name.base;
    text += name.japanese ? japaneseOpening : englishOpening;
    if (name.number > 1) text += ' ' + std::to_string(name.number);
    text += name.japanese ? japaneseClosing : englishClosing;
    return text;
}

// The parts of a name that reads as a conflicting copy's, in either language; none for any other name.
std::optional<CopyName> copyNameOf(std::string_view name) {
    for (const bool japanese : {false, true}) {
        const std::string_view opening = japanese ? japaneseOpening : englishOpening;
        const std::string_view closing = japanese ? japaneseClosing : englishClosing;
        if (!name.ends_with(closing)) continue;
        std::string_view rest = name.substr(0, name.size() - closing.size());
        int number = 1;
        // A number from 2 on, with no leading zero: "copy 2", not "copy 02" nor "copy 1".
        const std::size_t digits =
            rest.size() - std::min(rest.size(), rest.find_last_not_of("0123456789") + 1);
        if (digits > 0) {
            const std::string_view figures = rest.substr(rest.size() - digits);
            if (digits > 9 || figures.front() == '0' || rest.size() < digits + 1 ||
                rest[rest.size() - digits - 1] != ' ')
                continue;
            number = std::stoi(std::string(figures));
            if (number < 2) continue;
            rest.remove_suffix(digits + 1);
        }
        if (!rest.ends_with(opening)) continue;
        rest.remove_suffix(opening.size());
        return CopyName{std::string(rest), japanese, number};
    }
    return std::nullopt;
}

// The name of the sheet a version came from: without the suffixes of copies made of copies.
std::string baseNameOf(const std::string& name) {
    std::string base = unicode::nfc(name);
    while (const auto copy = copyNameOf(base))
        base = copy->base;
    return base;
}

// The version kept beside the one that won. Its id depends only on the sheet and the version's content,
// so every computer that meets the two versions makes the same sheet. A copy of a copy takes the name of
// the sheet the first one came from; the copies of one name are told apart once the merge is done.
Sheet conflictingCopy(const Sheet& loser) {
    Sheet copy = loser;
    copy.id = Uuid::nameBased(conflictingCopySpace(), loser.id.uuidString() + '\0' + duplicateKey(loser));
    copy.name = nameOf({baseNameOf(loser.name), !L10n::isEnglish()});
    return copy;
}

// Gives each conflicting copy that shares its name with another sheet a name of its own: the lowest number
// no sheet has, in the copy's language. Of the sheets that share a name, one that came with either copy
// keeps it before one this merge made, then the one with the smaller id. So the names depend only on the
// merged sheets and on what the two copies held, never on the order in which a computer met them, and
// computers that exchange their copies end with the same names. Returns the ids of the sheets renamed.
std::vector<Uuid> tellCopiesApart(std::vector<Sheet>& sheets, const std::unordered_set<Uuid>& madeHere) {
    std::unordered_map<std::string, std::vector<std::size_t>> holders;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        holders[unicode::nfc(sheets[i].name)].push_back(i);
    const auto keepsFirst = [&](std::size_t a, std::size_t b) {
        const bool aMade = madeHere.contains(sheets[a].id), bMade = madeHere.contains(sheets[b].id);
        if (aMade != bMade) return bMade;
        return sheets[a].id < sheets[b].id;
    };
    std::vector<std::size_t> toRename;
    for (auto& [name, members] : holders) {
        if (members.size() < 2 || !copyNameOf(name)) continue;
        std::sort(members.begin(), members.end(), keepsFirst);
        toRename.insert(toRename.end(), members.begin() + 1, members.end());
    }
    std::sort(toRename.begin(), toRename.end(), keepsFirst);
    std::vector<Uuid> renamed;
    for (const std::size_t i : toRename) {
        // Also a name with the suffix twice, which an earlier version made, comes out with it once.
        CopyName name = *copyNameOf(unicode::nfc(sheets[i].name));
        name.base = baseNameOf(name.base);
        name.number = 1;
        while (holders.contains(unicode::nfc(nameOf(name))))
            ++name.number;
        sheets[i].name = nameOf(name);
        holders[unicode::nfc(sheets[i].name)].push_back(i);
        renamed.push_back(sheets[i].id);
    }
    return renamed;
}

// Every computer must keep the same member of a duplicate group, or each would tombstone the other's.
bool survivesBefore(const Sheet& a, const Sheet& b) {
    const Date aSecond = wholeSecond(a.updatedAt), bSecond = wholeSecond(b.updatedAt);
    if (aSecond != bSecond) return aSecond < bSecond;
    return a.id < b.id;
}

} // namespace

void VellDocument::recordDeletion(const Sheet& sheet, Date now, std::string_view writer) {
    const std::string key = sheet.id.uuidString();
    deletedSheets[key] = now;
    std::map<std::string, std::uint64_t> seen =
        (sheet.lines ? sheet.lines : SheetLines::derive(sheet))->seen();
    // The deletion is a change of its own, with a dot past everything seen: a version that has seen all the
    // others had but not the deletion is not taken for one that holds it.
    std::uint64_t counter = 0;
    for (const auto& [name, count] : seen)
        counter = std::max(counter, count);
    seen[std::string(writer)] = counter + 1;
    deletedSheetsSeen[key] = std::move(seen);
}

std::vector<Uuid> VellDocument::removeDuplicateSheets(Date now) {
    // Grouped first by a hash of the key, which is made without a copy of an ASCII text, then by the key
    // itself where sheets share a hash: a document of large sheets is not copied whole.
    std::unordered_map<std::size_t, std::vector<std::size_t>> byHash;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        byHash[duplicateHash(sheets[i])].push_back(i);
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    for (const auto& [hash, members] : byHash)
        if (members.size() > 1)
            for (const std::size_t member : members)
                groups[duplicateKey(sheets[member])].push_back(member);

    // Removal goes by position: two sheets may carry one id (a hand-edited file, a foreign merge).
    constexpr std::size_t kept = static_cast<std::size_t>(-1);
    std::vector<std::size_t> survivorOf(sheets.size(), kept);
    bool removedAny = false;
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::size_t survivor = members.front();
        for (const std::size_t member : members)
            if (survivesBefore(sheets[member], sheets[survivor])) survivor = member;
        for (const std::size_t member : members) {
            if (member == survivor) continue;
            survivorOf[member] = survivor;
            removedAny = true;
        }
    }
    if (!removedAny) return {};

    std::unordered_set<Uuid> remainingIds;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (survivorOf[i] == kept) remainingIds.insert(sheets[i].id);

    std::vector<Uuid> removedIds;
    std::unordered_set<Uuid> listed;
    std::optional<Uuid> newSelection;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (survivorOf[i] == kept) continue;
        const Uuid& id = sheets[i].id;
        if (listed.insert(id).second) removedIds.push_back(id);
        if (!remainingIds.contains(id)) {
            // A sheet whose lines carry identities is deleted as far as this computer has seen it; the date
            // decides only for one of the earlier form.
            if (sheets[i].lines) {
                recordDeletion(sheets[i], now, duplicateRemover);
            } else {
                deletedSheets[id.uuidString()] =
                    std::max(now, wholeSecond(sheets[i].updatedAt).addingSeconds(1));
            }
            if (selectedSheetID == id && !newSelection) newSelection = sheets[survivorOf[i]].id;
        }
    }

    std::vector<Sheet> remaining;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (survivorOf[i] == kept) remaining.push_back(std::move(sheets[i]));
    sheets = std::move(remaining);
    if (newSelection) selectedSheetID = newSelection;
    return removedIds;
}

std::vector<std::pair<Uuid, Uuid>> VellDocument::separateRepeatedIds() {
    std::vector<std::pair<Uuid, Uuid>> renewed;
    std::unordered_map<Uuid, std::size_t> first;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto [it, inserted] = first.emplace(sheets[i].id, i);
        if (inserted || duplicateKey(sheets[i]) == duplicateKey(sheets[it->second])) continue;
        std::string name = sheets[i].id.uuidString() + '\0' + duplicateKey(sheets[i]);
        Uuid fresh = Uuid::nameBased(repeatedIdSpace(), name);
        while (first.contains(fresh)) {
            name += '\0';
            fresh = Uuid::nameBased(repeatedIdSpace(), name);
        }
        renewed.emplace_back(sheets[i].id, fresh);
        sheets[i].id = fresh;
        first.emplace(fresh, i);
    }
    return renewed;
}

namespace {

// How a merge treats a version that loses: dropped, or kept as a conflicting copy when it holds text of
// its own.
struct ConflictRule {
    bool keep = false;
    std::vector<const VellDocument*> bases;
    std::vector<ConflictingCopy>* made = nullptr;
};

// Each sheet's place as one copy gives it: its own, or for a sheet of the earlier form the one every
// computer gives it from where it stands in that copy (SheetOrder::placeAll).
struct Place {
    std::uint64_t stamp = 0;
    std::string key;
    bool operator<(const Place& other) const {
        return std::tie(stamp, key) < std::tie(other.stamp, other.key);
    }
};

void collectPlaces(const std::vector<Sheet>& sheets, std::unordered_map<Uuid, Place>& places) {
    const bool anyPlaced = sheet_order::anyPlaced(sheets);
    std::string_view before;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Place place{sheets[i].positionStamp, sheets[i].position};
        if (place.key.empty()) {
            if (!anyPlaced) {
                place.key = sheet_order::keyAt(i);
            } else {
                std::string_view after;
                for (std::size_t j = i + 1; j < sheets.size() && after.empty(); ++j)
                    after = sheets[j].position;
                place.key = sheet_order::keyBetween(before, after);
            }
        }
        const auto [held, inserted] = places.emplace(sheets[i].id, place);
        if (!inserted && held->second < place) held->second = place;
        before = sheets[i].position.empty() ? std::string_view(held->second.key) : sheets[i].position;
    }
}

// The merged sheets in the order of their places: each sheet's place is the later of the two copies'
// (by the moves each had seen, then by key), so the order is the same from any order of merges. A
// conflicting copy made here stands right after the sheet it came from.
void orderByPlace(std::vector<Sheet>& sheets, const std::vector<Sheet>& ours,
                  const std::vector<Sheet>& theirs) {
    std::unordered_map<Uuid, Place> places;
    collectPlaces(ours, places);
    collectPlaces(theirs, places);
    std::string previous;
    for (Sheet& sheet : sheets) {
        const auto place = places.find(sheet.id);
        if (place != places.end()) {
            sheet.position = place->second.key;
            sheet.positionStamp = place->second.stamp;
        } else {
            sheet.position = previous + "V";
            sheet.positionStamp = 0;
        }
        previous = sheet.position;
    }
    sheet_order::sortByPlace(sheets);
}

VellDocument mergeCopies(const VellDocument& ours, const VellDocument& theirs, Date now,
                         const ConflictRule& rule) {
    VellDocument result;

    result.deletedSheets = ours.deletedSheets;
    for (const auto& [key, date] : theirs.deletedSheets) {
        const auto [it, inserted] = result.deletedSheets.emplace(key, date);
        if (!inserted && date > it->second) it->second = date;
    }
    result.deletedSheetsSeen = ours.deletedSheetsSeen;
    for (const auto& [key, seen] : theirs.deletedSheetsSeen) {
        std::map<std::string, std::uint64_t>& into = result.deletedSheetsSeen[key];
        for (const auto& [writer, count] : seen)
            into[writer] = std::max(into[writer], count);
    }

    const Date ourOrderDate = ours.sheetOrderUpdatedAt.value_or(Date::distantPast);
    const Date theirOrderDate = theirs.sheetOrderUpdatedAt.value_or(Date::distantPast);
    const VellDocument& orderSide = laterOrder(theirs, theirOrderDate, ours, ourOrderDate) ? theirs : ours;
    const VellDocument& secondSide = &orderSide == &ours ? theirs : ours;

    std::unordered_map<Uuid, std::vector<const Sheet*>> baseVersions;
    for (const VellDocument* base : rule.bases)
        for (const Sheet& sheet : base->sheets)
            baseVersions[sheet.id].push_back(&sheet);
    static const std::vector<const Sheet*> noBase;

    // One version per id, listed at the first place the id shows up; a later version replaces an earlier
    // one only when it wins, also between two sheets of one copy that share an id. Held where they are
    // (the copies, or the conflicting copies made here), and copied once, into the result.
    std::vector<const Sheet*> versions;
    std::deque<Sheet> madeCopies;
    std::vector<Uuid> order;
    std::unordered_map<Uuid, std::size_t> versionIndex;
    std::unordered_set<Uuid> placedByOrderSide;
    struct Loser {
        const Sheet* version;
        Uuid winner;
    };
    std::vector<Loser> losers;
    const auto take = [&](const Sheet& sheet, bool mayConflict) {
        const auto [it, inserted] = versionIndex.emplace(sheet.id, versions.size());
        if (inserted) {
            versions.push_back(&sheet);
            order.push_back(sheet.id);
            return;
        }
        const Sheet*& held = versions[it->second];
        if (const std::optional<LineByLine> lines = lineByLine(*held, sheet)) {
            // Neither loses: the version that has seen all of the other's is the merge; else both merge.
            // Two that hold the same lines differ at most in a date set by a change undone before it
            // counted (the later one, the same on every computer) and in the versions of a locked line
            // that show its lock (every lock either shows).
            if (*lines->a == *lines->b) {
                const Date later = std::max(held->updatedAt, sheet.updatedAt);
                if (held->lockedLines != sheet.lockedLines) {
                    held = &madeCopies.emplace_back(mergedLineByLine(*held, sheet, *lines));
                    madeCopies.back().updatedAt = later;
                } else if (held->updatedAt < sheet.updatedAt) {
                    held = &sheet;
                }
                return;
            }
            if (lines->a->holds(*lines->b) && !lines->b->holds(*lines->a)) return;
            if (lines->b->holds(*lines->a) && !lines->a->holds(*lines->b)) {
                held = &sheet;
                return;
            }
            held = &madeCopies.emplace_back(mergedLineByLine(*held, sheet, *lines));
            return;
        }
        const auto base = baseVersions.find(sheet.id);
        const bool wins = lineagesPart(*held, sheet, base == baseVersions.end() ? noBase : base->second)
                              .value_or(replaces(sheet, *held));
        const Sheet& loser = wins ? *held : sheet;
        const Sheet& winner = wins ? sheet : *held;
        if (mayConflict && rule.keep) {
            if (holdsTextOfItsOwn(loser, winner, base == baseVersions.end() ? noBase : base->second))
                losers.push_back({&loser, sheet.id});
        }
        if (wins) held = &sheet;
    };
    for (const Sheet& sheet : orderSide.sheets) {
        take(sheet, true);
        placedByOrderSide.insert(sheet.id);
    }
    for (const Sheet& sheet : secondSide.sheets)
        take(sheet, true);

    const std::size_t madeBefore = rule.made ? rule.made->size() : 0;
    std::unordered_set<Uuid> madeHere;
    // A conflicting copy is made from the version that lost and nothing else, and no later merge changes
    // it: the user's own sheet, whatever its name.
    for (const Loser& loser : losers) {
        Sheet& copy = madeCopies.emplace_back(conflictingCopy(*loser.version));
        const Uuid copyID = copy.id;
        // Made once: a copy made here before, or on the other side, is only brought up to date, and keeps
        // the name it was given. A copy that only the second side holds still goes right after its sheet,
        // as on the side that made it.
        const auto held = versionIndex.find(copyID);
        const bool known = held != versionIndex.end();
        if (known) {
            copy.name = versions[held->second]->name;
        } else {
            madeHere.insert(copyID);
        }
        if (rule.made) {
            const Sheet& winner = *versions[versionIndex.at(loser.winner)];
            rule.made->push_back({loser.winner, winner.name, copyID, copy.name});
        }
        take(copy, false);
        if (known && placedByOrderSide.contains(copyID)) continue;
        order.erase(std::find(order.begin(), order.end(), copyID));
        order.insert(std::find(order.begin(), order.end(), loser.winner) + 1, copyID);
    }

    const auto deletedAfter = [&](const Sheet& sheet) {
        const auto tombstone = result.deletedSheets.find(sheet.id.uuidString());
        return tombstone != result.deletedSheets.end() &&
               wholeSecond(tombstone->second) >= wholeSecond(sheet.updatedAt);
    };
    // A deletion that says what it had seen takes exactly that: lines written elsewhere since live on,
    // the sheet with them, and the deletion goes.
    std::unordered_set<std::string> revived;
    for (const Uuid& id : order) {
        const Sheet& sheet = *versions[versionIndex.at(id)];
        const std::string key = id.uuidString();
        if (const auto seen = result.deletedSheetsSeen.find(key);
            seen != result.deletedSheetsSeen.end() && result.deletedSheets.contains(key)) {
            const std::shared_ptr<const SheetLines> lines =
                sheet.lines ? sheet.lines : SheetLines::derive(sheet);
            std::optional<SheetLines::Merged> left =
                lines->afterDeletion(sheet, seen->second, result.deletedSheets.at(key));
            if (!left) {
                // The deletion stands, and keeps what this version had seen: a version older than it
                // that comes later brings nothing back.
                for (const auto& [writer, count] : lines->seen())
                    seen->second[writer] = std::max(seen->second[writer], count);
                continue;
            }
            revived.insert(key);
            if (!sheet.lines) {
                result.sheets.push_back(sheet);
                continue;
            }
            Sheet kept = sheet;
            kept.text = std::move(left->text);
            kept.lockedLines = std::move(left->lockedLines);
            kept.lines = std::move(left->lines);
            result.sheets.push_back(std::move(kept));
            continue;
        }
        if (!deletedAfter(sheet)) {
            result.sheets.push_back(sheet);
            continue;
        }
        // Deleted on one computer, edited on the other while they were apart: the deletion took the version
        // its side knew, not the edit, which is kept in the sheet's place as a conflicting copy.
        if (!rule.keep) continue;
        const auto base = baseVersions.find(id);
        if (base == baseVersions.end() || !editedSinceBase(sheet, base->second)) continue;
        Sheet copy = conflictingCopy(sheet);
        // Made here or on the other side before: it stands at its own place already.
        if (versionIndex.contains(copy.id) || deletedAfter(copy)) continue;
        if (rule.made) rule.made->push_back({id, sheet.name, copy.id, copy.name, true});
        madeHere.insert(copy.id);
        result.sheets.push_back(std::move(copy));
    }
    if (sheet_order::anyPlaced(ours.sheets) || sheet_order::anyPlaced(theirs.sheets))
        orderByPlace(result.sheets, ours.sheets, theirs.sheets);
    if (rule.keep && !tellCopiesApart(result.sheets, madeHere).empty() && rule.made) {
        std::unordered_map<Uuid, const std::string*> names;
        for (const Sheet& sheet : result.sheets)
            names.emplace(sheet.id, &sheet.name);
        for (std::size_t i = madeBefore; i < rule.made->size(); ++i) {
            ConflictingCopy& made = (*rule.made)[i];
            if (const auto name = names.find(made.copyID); name != names.end()) made.copyName = *name->second;
            if (const auto name = names.find(made.sheetID); name != names.end()) made.name = *name->second;
        }
    }

    std::erase_if(result.deletedSheets, [&](const auto& entry) {
        if (revived.contains(entry.first)) return true;
        if (result.deletedSheetsSeen.contains(entry.first)) return false;
        const auto id = Uuid::fromString(entry.first);
        if (!id) return false;
        const auto version = versionIndex.find(*id);
        return version != versionIndex.end() &&
               wholeSecond(versions[version->second]->updatedAt) > wholeSecond(entry.second);
    });

    const Date expiry = now.addingSeconds(-VellDocument::tombstoneLifetime);
    std::erase_if(result.deletedSheets, [&](const auto& entry) { return entry.second <= expiry; });
    std::erase_if(result.deletedSheetsSeen,
                  [&](const auto& entry) { return !result.deletedSheets.contains(entry.first); });

    const Date ourLayoutSecond = wholeSecond(ours.keyLayoutsUpdatedAt.value_or(Date::distantPast));
    const Date theirLayoutSecond = wholeSecond(theirs.keyLayoutsUpdatedAt.value_or(Date::distantPast));
    const bool theirLayoutsNewer = theirLayoutSecond != ourLayoutSecond ? theirLayoutSecond > ourLayoutSecond
                                                                        : theirs.keyLayouts > ours.keyLayouts;
    const VellDocument& layoutSide = theirLayoutsNewer ? theirs : ours;
    result.keyLayouts = layoutSide.keyLayouts;
    result.keyLayoutsUpdatedAt = layoutSide.keyLayoutsUpdatedAt;

    const Date orderDate = std::max(ourOrderDate, theirOrderDate);
    if (orderDate != Date::distantPast) result.sheetOrderUpdatedAt = orderDate;

    // What a later version keeps beside the sheets travels too; this copy's value wins where both hold one.
    result.unknownMembers = ours.unknownMembers;
    result.unknownMembers.insert(theirs.unknownMembers.begin(), theirs.unknownMembers.end());

    result.selectedSheetID = ours.selectedSheetID;
    if (result.sheets.empty())
        result.sheets.push_back(Sheet{Uuid::random(), L10n::text("新しいシート", "New Sheet"), "", now, {}});
    const bool selectionNamesSheet =
        result.selectedSheetID &&
        std::any_of(result.sheets.begin(), result.sheets.end(),
                    [&](const Sheet& sheet) { return sheet.id == *result.selectedSheetID; });
    if (!selectionNamesSheet) result.selectedSheetID = result.sheets.front().id;
    return result;
}

} // namespace

VellDocument VellDocument::merged(const VellDocument& other, Date now) const {
    return mergeCopies(*this, other, now, {});
}

VellDocument VellDocument::mergedKeepingConflicts(const VellDocument& other,
                                                  const std::vector<const VellDocument*>& bases, Date now,
                                                  std::vector<ConflictingCopy>* conflicts) const {
    return mergeCopies(*this, other, now, {true, bases, conflicts});
}

} // namespace vell
