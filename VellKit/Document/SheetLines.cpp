#include "Document/SheetLines.h"

#include "Document/LineDiff.h"
#include "Document/Sheet.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <random>
#include <unordered_map>
#include <unordered_set>

namespace vell {

using Dot = SheetLines::Dot;

namespace {

constexpr std::string_view formVersion = "1";
constexpr std::int64_t secondsPerDay = 86'400;

// A writer's last activity is kept to the day: enough to forget it after its lifetime.
std::int64_t dayOf(std::int64_t seconds) {
    return seconds >= 0 ? seconds / secondsPerDay : -((-seconds + secondsPerDay - 1) / secondsPerDay);
}

bool isRoot(const Dot& dot) {
    return dot.writer == SheetLines::root;
}

// A line made to hold one version on its own, named after that version's dot: every computer that moves
// the version makes the same line.
constexpr std::uint64_t splitFlag = std::uint64_t{1} << 62;

Dot splitOf(const Dot& version) {
    return Dot{version.writer, version.count | splitFlag};
}

bool isSplit(const Dot& id) {
    return (id.count & splitFlag) != 0;
}

Dot versionOfSplit(const Dot& id) {
    return Dot{id.writer, id.count & ~splitFlag};
}

// Later by what was seen: the higher count, then the later writer, the same on every computer.
bool later(const Dot& a, const Dot& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.writer > b.writer;
}

std::uint64_t hashOfLocks(const std::vector<std::int64_t>& locks) {
    std::string text;
    for (const std::int64_t lock : locks) {
        text += std::to_string(lock);
        text += ',';
    }
    return stableHash(text);
}

// What a stored form vouches for: the sheet's name, text and locks as they were when it was written.
std::uint64_t contentHash(const Sheet& sheet) {
    std::uint64_t hash = stableHash(sheet.name, 1);
    hash = stableHash(sheet.text, hash);
    return hashOfLocks(sheet.lockedLines) ^ (hash * 0x9E3779B97F4A7C15ULL);
}

std::string base62(std::uint64_t value, std::size_t width) {
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string out(width, '0');
    for (std::size_t i = width; i-- > 0;) {
        out[i] = digits[value % 62];
        value /= 62;
    }
    return out;
}

bool validWriterName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~';
    });
}

// The lines a text shows as versions: an empty text none, so that a sheet emptied on one computer keeps
// no empty line of its own beside what another wrote meanwhile.
std::vector<std::string_view> shownLinesOf(std::string_view text) {
    if (text.empty()) return {};
    return linesOf(text);
}

std::vector<std::uint64_t> hashesOf(std::string_view text) {
    const std::vector<std::string_view> lines = shownLinesOf(text);
    std::vector<std::uint64_t> hashes;
    hashes.reserve(lines.size());
    for (const std::string_view line : lines)
        hashes.push_back(stableHash(line));
    return hashes;
}

// Dots to values, by open addressing: the identities of tens of thousands of lines are looked up at every
// save and merge.
template <typename Value>
class DotMap {
public:
    explicit DotMap(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }
    // The value at that dot, and whether it was put there now.
    std::pair<Value*, bool> emplace(const Dot& dot, Value value) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (std::size_t at = hashOf(dot) & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (!slot.used) {
                slot = {dot, std::move(value), true};
                ++size_;
                return {&slot.value, true};
            }
            if (slot.dot == dot) return {&slot.value, false};
        }
    }
    Value* find(const Dot& dot) {
        for (std::size_t at = hashOf(dot) & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (!slot.used) return nullptr;
            if (slot.dot == dot) return &slot.value;
        }
    }
    bool contains(const Dot& dot) { return find(dot) != nullptr; }
    template <typename Visit>
    void forEach(Visit&& visit) {
        for (Slot& slot : slots_)
            if (slot.used) visit(slot.dot, slot.value);
    }

private:
    struct Slot {
        Dot dot;
        Value value{};
        bool used = false;
    };
    static std::size_t hashOf(const Dot& dot) {
        std::uint64_t h =
            dot.count * 0x9E3779B97F4A7C15ULL ^ (std::uint64_t{dot.writer} * 0xC2B2AE3D27D4EB4FULL);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (Slot& slot : old)
            if (slot.used) emplace(slot.dot, std::move(slot.value));
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// The versions of one line while it is built: nearly always one, kept in place.
template <typename Version>
class VersionList {
public:
    void push_back(const Version& version) {
        if (!spilled_ && size_ < inline_.size()) {
            inline_[size_++] = version;
            return;
        }
        if (!spilled_) {
            spill_.assign(inline_.begin(), inline_.begin() + size_);
            spilled_ = true;
        }
        spill_.push_back(version);
        ++size_;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    Version* begin() { return spilled_ ? spill_.data() : inline_.data(); }
    Version* end() { return begin() + size_; }
    const Version* begin() const { return spilled_ ? spill_.data() : inline_.data(); }
    const Version* end() const { return begin() + size_; }

private:
    std::array<Version, 2> inline_{};
    std::uint32_t size_ = 0;
    bool spilled_ = false;
    std::vector<Version> spill_;
};

} // namespace

// A sheet's identities while they are built: lines in any order, writers in the order of their names.
struct SheetLinesWork {
    struct Version {
        Dot dot;
        std::string_view text;
        // The text's hash, when the one who put it here knew it.
        std::optional<std::uint64_t> hash = std::nullopt;
    };
    struct Line {
        Dot id;
        Dot parent;
        bool leftChild = false;
        VersionList<Version> versions;
        std::optional<Dot> lockDot;
        bool locked = false;
    };

    std::string lineage;
    std::vector<SheetLines::Writer> writers;
    std::vector<Line> lines;
    Dot nameDot;
    Dot dateDot;

    // Forgets the writers gone quiet for longer than their lifetime whose dots no longer stand anywhere.
    void expireWriters(std::int64_t nowSeconds) {
        std::vector<char> held(writers.size(), 0);
        const auto hold = [&held](const Dot& dot) {
            if (!isRoot(dot)) held[dot.writer] = 1;
        };
        for (const Line& line : lines) {
            hold(line.id);
            hold(line.parent);
            for (const Version& version : line.versions)
                hold(version.dot);
            if (line.lockDot) hold(*line.lockDot);
        }
        hold(nameDot);
        hold(dateDot);
        std::vector<std::uint32_t> remap(writers.size());
        std::vector<SheetLines::Writer> kept;
        for (std::size_t w = 0; w < writers.size(); ++w) {
            // The writer of derived identities stays: a copy of the earlier form derives them again.
            const bool expired = !held[w] && writers[w].name != lineage &&
                                 writers[w].activeAt < nowSeconds - SheetLines::writerLifetime;
            if (expired) continue;
            remap[w] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(std::move(writers[w]));
        }
        if (kept.size() == writers.size()) {
            writers = std::move(kept);
            return;
        }
        writers = std::move(kept);
        remapDots(remap);
    }

    void remapDots(const std::vector<std::uint32_t>& remap) {
        const auto move = [&remap](Dot& dot) {
            if (!isRoot(dot)) dot.writer = remap[dot.writer];
        };
        for (Line& line : lines) {
            move(line.id);
            move(line.parent);
            for (Version& version : line.versions)
                move(version.dot);
            if (line.lockDot) move(*line.lockDot);
        }
        move(nameDot);
        move(dateDot);
    }

    // The lines that hold a version, and those above them, in the tree's order, with the text they show.
    std::shared_ptr<SheetLines> finish(std::string* text, std::vector<std::int64_t>* lockedLines) {
        const std::size_t count = lines.size();
        DotMap<std::size_t> index(count);
        for (std::size_t i = 0; i < count; ++i)
            index.emplace(lines[i].id, i);
        std::vector<std::size_t> parents(count, noLine);
        for (std::size_t i = 0; i < count; ++i)
            if (!isRoot(lines[i].parent))
                if (const std::size_t* found = index.find(lines[i].parent)) parents[i] = *found;
        std::vector<char> needed(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            if (lines[i].versions.empty()) continue;
            // Up to the root, or to a line marked already; a circle stops where it began.
            std::size_t at = i;
            std::size_t steps = 0;
            while (at != noLine && !needed[at] && steps++ <= count) {
                needed[at] = 1;
                at = parents[at];
            }
        }
        // Children by side, each side's in one run of an array; a line whose parent is missing hangs at
        // the root.
        const std::size_t rootSlot = count;
        std::vector<std::size_t> slotOf(count, rootSlot);
        std::vector<char> toLeft(count, 0);
        std::vector<std::uint32_t> leftStart(count + 2, 0), rightStart(count + 2, 0);
        for (std::size_t i = 0; i < count; ++i) {
            if (!needed[i]) continue;
            const std::size_t parent = parents[i];
            slotOf[i] = parent == noLine || !needed[parent] ? rootSlot : parent;
            toLeft[i] = slotOf[i] != rootSlot && lines[i].leftChild;
            ++(toLeft[i] ? leftStart : rightStart)[slotOf[i] + 1];
        }
        for (std::size_t slot = 0; slot <= count; ++slot) {
            leftStart[slot + 1] += leftStart[slot];
            rightStart[slot + 1] += rightStart[slot];
        }
        std::vector<std::uint32_t> leftKids(leftStart[count + 1]), rightKids(rightStart[count + 1]);
        {
            std::vector<std::uint32_t> leftFill(leftStart.begin(), leftStart.end() - 1);
            std::vector<std::uint32_t> rightFill(rightStart.begin(), rightStart.end() - 1);
            for (std::size_t i = 0; i < count; ++i) {
                if (!needed[i]) continue;
                if (toLeft[i])
                    leftKids[leftFill[slotOf[i]]++] = static_cast<std::uint32_t>(i);
                else
                    rightKids[rightFill[slotOf[i]]++] = static_cast<std::uint32_t>(i);
            }
        }
        const auto bySibling = [&](std::size_t a, std::size_t b) { return lines[a].id < lines[b].id; };
        for (std::size_t slot = 0; slot <= count; ++slot) {
            if (leftStart[slot + 1] - leftStart[slot] > 1)
                std::sort(leftKids.begin() + leftStart[slot], leftKids.begin() + leftStart[slot + 1],
                          bySibling);
            if (rightStart[slot + 1] - rightStart[slot] > 1)
                std::sort(rightKids.begin() + rightStart[slot], rightKids.begin() + rightStart[slot + 1],
                          bySibling);
        }
        std::vector<std::size_t> order;
        order.reserve(count);
        std::vector<char> visited(count + 1, 0);
        const auto traverse = [&](std::size_t start) {
            // Each frame: the node and how far through its children it came (left ones, itself, right).
            struct Frame {
                std::size_t node;
                std::size_t step;
            };
            std::vector<Frame> stack{{start, 0}};
            visited[start] = 1;
            while (!stack.empty()) {
                Frame& top = stack.back();
                const std::size_t node = top.node;
                const std::size_t lefts = leftStart[node + 1] - leftStart[node];
                const std::size_t rights = rightStart[node + 1] - rightStart[node];
                if (top.step < lefts) {
                    const std::size_t child = leftKids[leftStart[node] + top.step++];
                    if (!visited[child]) {
                        visited[child] = 1;
                        stack.push_back({child, 0});
                    }
                } else if (top.step == lefts) {
                    ++top.step;
                    if (node != rootSlot) order.push_back(node);
                } else if (top.step - lefts - 1 < rights) {
                    const std::size_t child = rightKids[rightStart[node] + top.step++ - lefts - 1];
                    if (!visited[child]) {
                        visited[child] = 1;
                        stack.push_back({child, 0});
                    }
                } else {
                    stack.pop_back();
                }
            }
        };
        traverse(rootSlot);
        // Lines in a circle of parents, which no valid form holds: at the end, in the order of their ids.
        std::vector<std::size_t> stray;
        for (std::size_t i = 0; i < count; ++i)
            if (needed[i] && !visited[i]) stray.push_back(i);
        std::sort(stray.begin(), stray.end(), bySibling);
        for (const std::size_t i : stray)
            if (!visited[i]) {
                lines[i].parent = Dot{SheetLines::root, 0};
                lines[i].leftChild = false;
                traverse(i);
            }

        auto out = std::make_shared<SheetLines>();
        out->lineage_ = std::move(lineage);
        out->writers_ = std::move(writers);
        out->nameDot_ = nameDot;
        out->dateDot_ = dateDot;
        out->lines_.reserve(order.size());
        std::size_t shown = 0;
        for (const std::size_t i : order)
            shown += lines[i].versions.size();
        out->versions_.reserve(shown);
        out->lineHashes_.reserve(shown);
        if (text) text->clear();
        if (lockedLines) lockedLines->clear();
        bool first = true;
        for (const std::size_t i : order) {
            Line& line = lines[i];
            std::sort(line.versions.begin(), line.versions.end(),
                      [](const Version& a, const Version& b) { return a.dot < b.dot; });
            SheetLines::Line stored{line.id,
                                    line.parent,
                                    line.leftChild,
                                    static_cast<std::uint32_t>(out->versions_.size()),
                                    static_cast<std::uint32_t>(line.versions.size()),
                                    line.lockDot,
                                    line.locked};
            if (isRoot(stored.parent)) stored.parent = Dot{SheetLines::root, 0};
            out->lines_.push_back(stored);
            for (const Version& version : line.versions) {
                if (line.locked && lockedLines)
                    lockedLines->push_back(static_cast<std::int64_t>(out->versions_.size()));
                out->versions_.push_back(version.dot);
                out->lineHashes_.push_back(version.hash ? *version.hash : stableHash(version.text));
                if (text) {
                    if (!first) text->push_back('\n');
                    text->append(version.text);
                }
                first = false;
            }
        }
        return out;
    }
};

namespace {

// The writers of `into` and of `from` together, sorted by name, with each side's index mapped.
struct WriterUnion {
    std::vector<SheetLines::Writer> writers;
    std::vector<std::uint32_t> fromA;
    std::vector<std::uint32_t> fromB;
};

WriterUnion uniteWriters(const std::vector<SheetLines::Writer>& a, const std::vector<SheetLines::Writer>& b) {
    WriterUnion out;
    out.fromA.resize(a.size());
    out.fromB.resize(b.size());
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const auto index = static_cast<std::uint32_t>(out.writers.size());
        if (j == b.size() || (i < a.size() && a[i].name < b[j].name)) {
            out.fromA[i] = index;
            out.writers.push_back(a[i++]);
        } else if (i == a.size() || b[j].name < a[i].name) {
            out.fromB[j] = index;
            out.writers.push_back(b[j++]);
        } else {
            SheetLines::Writer both = a[i];
            both.seen = std::max(a[i].seen, b[j].seen);
            both.activeAt = std::max(a[i].activeAt, b[j].activeAt);
            out.fromA[i++] = index;
            out.fromB[j++] = index;
            out.writers.push_back(std::move(both));
        }
    }
    return out;
}

Dot mapped(const Dot& dot, const std::vector<std::uint32_t>& remap) {
    return isRoot(dot) ? dot : Dot{remap[dot.writer], dot.count};
}

bool covers(const std::vector<std::uint64_t>& seen, const Dot& dot) {
    return dot.count <= seen[dot.writer];
}

// Whether every dot `b` has seen `a` has seen too, writer by writer.
bool seenAllOf(const std::vector<SheetLines::Writer>& a, const std::vector<SheetLines::Writer>& b) {
    std::size_t i = 0;
    for (const SheetLines::Writer& writer : b) {
        while (i < a.size() && a[i].name < writer.name)
            ++i;
        if (i == a.size() || a[i].name != writer.name || a[i].seen < writer.seen) return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const SheetLines> SheetLines::derive(const Sheet& sheet) {
    SheetLinesWork work;
    work.lineage = "~" + base62(contentHash(sheet), 11);
    const std::vector<std::string_view> texts = shownLinesOf(sheet.text);
    work.writers.push_back({work.lineage, texts.size(), 0});
    std::vector<char> locked(texts.size(), 0);
    for (const std::int64_t line : sheet.lockedLines)
        if (line >= 0 && static_cast<std::size_t>(line) < texts.size())
            locked[static_cast<std::size_t>(line)] = 1;
    work.lines.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SheetLinesWork::Line line;
        line.id = Dot{0, i + 1};
        line.parent = i == 0 ? Dot{root, 0} : Dot{0, i};
        line.versions.push_back({line.id, texts[i]});
        if (locked[i]) {
            line.lockDot = Dot{0, 0};
            line.locked = true;
        }
        work.lines.push_back(std::move(line));
    }
    work.nameDot = Dot{0, 0};
    work.dateDot = Dot{0, 0};
    auto out = work.finish(nullptr, nullptr);
    out->nameHash_ = stableHash(sheet.name);
    return out;
}

bool SheetLines::describes(const Sheet& sheet) const {
    return stableHash(sheet.name) == nameHash_ && hashesOf(sheet.text) == lineHashes_;
}

std::map<std::string, std::uint64_t> SheetLines::seen() const {
    std::map<std::string, std::uint64_t> out;
    for (const Writer& writer : writers_)
        out.emplace(writer.name, writer.seen);
    return out;
}

std::shared_ptr<const SheetLines> SheetLines::commit(const std::shared_ptr<const SheetLines>& previous,
                                                     const Sheet& sheet, std::string_view writerName,
                                                     Date now) {
    const SheetLines& old = *previous;
    const std::vector<std::string_view> texts = shownLinesOf(sheet.text);
    std::vector<std::uint64_t> hashes;
    hashes.reserve(texts.size());
    for (const std::string_view text : texts)
        hashes.push_back(stableHash(text));
    std::vector<char> lockedNow(texts.size(), 0);
    for (const std::int64_t line : sheet.lockedLines)
        if (line >= 0 && static_cast<std::size_t>(line) < texts.size())
            lockedNow[static_cast<std::size_t>(line)] = 1;
    const std::uint64_t nameHash = stableHash(sheet.name);

    // Which old line each shown line belongs to.
    std::vector<std::uint32_t> lineOfShown(old.versions_.size());
    for (std::size_t li = 0; li < old.lines_.size(); ++li)
        for (std::uint32_t k = 0; k < old.lines_[li].versionCount; ++k)
            lineOfShown[old.lines_[li].firstVersion + k] = static_cast<std::uint32_t>(li);

    if (hashes == old.lineHashes_ && nameHash == old.nameHash_) {
        bool locksStand = true;
        for (std::size_t k = 0; k < hashes.size() && locksStand; ++k)
            locksStand = static_cast<bool>(lockedNow[k]) == old.lines_[lineOfShown[k]].locked;
        if (locksStand) return previous;
    }

    // The writers, this one among them, in the order of their names; old dots mapped to them.
    SheetLinesWork work;
    work.lineage = old.lineage_;
    work.writers = old.writers_;
    std::vector<std::uint32_t> remap(old.writers_.size());
    const auto place = std::lower_bound(work.writers.begin(), work.writers.end(), writerName,
                                        [](const Writer& w, std::string_view name) { return w.name < name; });
    const auto me = static_cast<std::uint32_t>(place - work.writers.begin());
    const bool joins = place == work.writers.end() || place->name != writerName;
    if (joins) work.writers.insert(place, Writer{std::string(writerName), 0, 0});
    for (std::size_t w = 0; w < old.writers_.size(); ++w)
        remap[w] = static_cast<std::uint32_t>(joins && w >= me ? w + 1 : w);
    std::uint64_t counter = 0;
    for (const Writer& writer : work.writers)
        counter = std::max(counter, writer.seen);
    const auto newDot = [&] { return Dot{me, ++counter}; };

    // Each new line: the old shown line it is (unchanged or written over), or none (new).
    const std::vector<std::size_t> same = matchLines(old.lineHashes_, hashes);
    std::vector<std::size_t> from = same;
    std::vector<char> changed(texts.size(), 0);
    {
        // Between lines that stayed, the lines that went and came are paired in order: a line typed
        // into keeps its identity, and the lines a Return splits off after it are new.
        std::size_t oldAt = 0;
        std::size_t j = 0;
        while (j <= texts.size()) {
            std::size_t k = j;
            while (k < texts.size() && same[k] == noLine)
                ++k;
            const std::size_t oldEnd = k < texts.size() ? same[k] : old.lineHashes_.size();
            for (std::size_t n = j; n < k && oldAt < oldEnd; ++n, ++oldAt) {
                from[n] = oldAt;
                changed[n] = 1;
            }
            if (k == texts.size()) break;
            oldAt = same[k] + 1;
            j = k + 1;
        }
    }

    // A line's versions show one below the other, in the order of their dots and with nothing between
    // them. A line that stayed but can no longer stand among them (text was put in above it, or the
    // version above it was written over with a later dot) moves to a line of its own that every computer
    // makes alike: made from its dot, holding that very version, so that a later edit of it elsewhere
    // still replaces it and two computers that move it make one line. A line written over that cannot
    // stand among them becomes a new line.
    enum class Kind : char {
        kept,
        written,
        moved,
        added
    };
    std::vector<Kind> kind(texts.size(), Kind::added);
    {
        std::size_t last = noLine;
        Dot lastKey;
        bool broken = false;
        std::uint64_t ahead = counter;
        for (std::size_t j = 0; j < texts.size(); ++j) {
            if (from[j] == noLine) {
                broken = true;
                continue;
            }
            const std::size_t li = lineOfShown[from[j]];
            const Dot key = changed[j] ? Dot{me, ahead + 1} : mapped(old.versions_[from[j]], remap);
            if (li != last || (!broken && lastKey < key)) {
                kind[j] = changed[j] ? Kind::written : Kind::kept;
                if (changed[j]) ++ahead;
                last = li;
                lastKey = key;
                broken = false;
                continue;
            }
            kind[j] = changed[j] ? Kind::added : Kind::moved;
            broken = true;
        }
    }

    // The old lines with the versions that stay and those written over them, and the lines added or
    // moved, each placed as Fugue places a line typed after the one above it.
    work.lines.reserve(old.lines_.size() + texts.size());
    for (const Line& line : old.lines_) {
        SheetLinesWork::Line moved;
        moved.id = mapped(line.id, remap);
        moved.parent = mapped(line.parent, remap);
        moved.leftChild = line.leftChild;
        moved.lockDot = line.lockDot ? std::optional<Dot>(mapped(*line.lockDot, remap)) : std::nullopt;
        moved.locked = line.locked;
        work.lines.push_back(std::move(moved));
    }
    // Which old lines have right children: the line right after such a line, in the tree's order, is the
    // leftmost below its first right child.
    const std::size_t oldCount = work.lines.size();
    std::vector<char> hasRight(oldCount, 0);
    DotMap<std::size_t> oldIds(oldCount);
    for (std::size_t i = 0; i < oldCount; ++i)
        oldIds.emplace(work.lines[i].id, i);
    for (const SheetLinesWork::Line& line : work.lines)
        if (!line.leftChild && !isRoot(line.parent))
            if (const std::size_t* parent = oldIds.find(line.parent)) hasRight[*parent] = 1;
    const std::size_t rootSlot = static_cast<std::size_t>(-2);
    // Puts line i right after `after` (the root for the top): as its right child when it has none, else
    // as the left child of the line that follows it, which has none. Each line is put after another once,
    // so a line put in here has no child when the next is put after it.
    const auto placeAfter = [&](std::size_t i, std::size_t after) {
        SheetLinesWork::Line& line = work.lines[i];
        const bool atTop = after == rootSlot;
        const bool rightTaken = atTop ? oldCount > 0 : after < oldCount && hasRight[after];
        if (!rightTaken) {
            line.parent = atTop ? Dot{root, 0} : work.lines[after].id;
            line.leftChild = false;
        } else {
            line.parent = work.lines[atTop ? 0 : after + 1].id;
            line.leftChild = true;
        }
    };

    std::vector<char> lockWanted(work.lines.size(), 0);
    std::size_t previousLine = rootSlot; // the work line of the text line above, the root at the top
    for (std::size_t j = 0; j < texts.size(); ++j) {
        switch (kind[j]) {
        case Kind::kept:
        case Kind::written: {
            const std::size_t li = lineOfShown[from[j]];
            const Dot dot = kind[j] == Kind::written ? newDot() : mapped(old.versions_[from[j]], remap);
            work.lines[li].versions.push_back({dot, texts[j], hashes[j]});
            if (lockedNow[j]) lockWanted[li] = 1;
            previousLine = li;
            continue;
        }
        case Kind::moved:
        case Kind::added: {
            SheetLinesWork::Line line;
            if (kind[j] == Kind::moved && oldIds.contains(splitOf(mapped(old.versions_[from[j]], remap))))
                kind[j] = Kind::added; // moved before and back among others: a new line after all
            if (kind[j] == Kind::moved) {
                const Dot version = mapped(old.versions_[from[j]], remap);
                line.id = splitOf(version);
                line.versions.push_back({version, texts[j], hashes[j]});
                // Its lock goes with it.
                const SheetLinesWork::Line& source = work.lines[lineOfShown[from[j]]];
                line.lockDot = source.lockDot;
                line.locked = source.locked;
            } else {
                line.id = newDot();
                line.versions.push_back({line.id, texts[j], hashes[j]});
            }
            work.lines.push_back(std::move(line));
            lockWanted.push_back(lockedNow[j]);
            const std::size_t i = work.lines.size() - 1;
            placeAfter(i, previousLine);
            previousLine = i;
            continue;
        }
        }
    }
    for (std::size_t li = 0; li < work.lines.size(); ++li) {
        SheetLinesWork::Line& line = work.lines[li];
        if (line.versions.empty()) continue;
        if (static_cast<bool>(lockWanted[li]) != line.locked || (lockWanted[li] && !line.lockDot)) {
            line.lockDot = newDot();
            line.locked = lockWanted[li];
        }
    }
    work.nameDot = nameHash == old.nameHash_ ? mapped(old.nameDot_, remap) : newDot();
    work.dateDot = newDot();
    work.writers[me].seen = counter;
    const std::int64_t nowSeconds = now.microsecondsSince1970() / 1'000'000;
    work.writers[me].activeAt = dayOf(nowSeconds) * secondsPerDay;
    work.expireWriters(nowSeconds);
    auto out = work.finish(nullptr, nullptr);
    out->nameHash_ = nameHash;
    return out;
}

std::shared_ptr<const SheetLines> SheetLines::commit(const std::shared_ptr<const SheetLines>& previous,
                                                     const Sheet& sheet, std::string_view writer, Date now,
                                                     LinesTyped typed) {
    if (auto committed = commitTyped(previous, sheet, writer, now, typed)) return committed;
    return commit(previous, sheet, writer, now);
}

std::shared_ptr<const SheetLines> SheetLines::commitTyped(const std::shared_ptr<const SheetLines>& previous,
                                                          const Sheet& sheet, std::string_view writerName,
                                                          Date now, LinesTyped typed) {
    const SheetLines& old = *previous;
    const std::string_view text = sheet.text;
    const bool shaped = (typed.before == 1 && typed.after <= 2) || (typed.before == 2 && typed.after == 1);
    if (!shaped || text.empty() || typed.line + typed.before > old.lineHashes_.size() ||
        typed.start > text.size() || (typed.start > 0 && text[typed.start - 1] != '\n'))
        return nullptr;
    if (!sheet.lockedLines.empty() || stableHash(sheet.name) != old.nameHash_) return nullptr;
    std::uint64_t now0 = 0, now1 = 0;
    {
        std::size_t end = std::min(text.find('\n', typed.start), text.size());
        now0 = stableHash(text.substr(typed.start, end - typed.start));
        if (typed.after == 2) {
            if (end == text.size()) return nullptr;
            const std::size_t next = end + 1;
            end = std::min(text.find('\n', next), text.size());
            now1 = stableHash(text.substr(next, end - next));
        }
    }
    // The line that shows a text line.
    const auto shownBy = [&old](std::size_t shown) {
        return static_cast<std::size_t>(
            std::partition_point(
                old.lines_.begin(), old.lines_.end(),
                [shown](const Line& line) { return line.firstVersion + line.versionCount <= shown; }) -
            old.lines_.begin());
    };
    // The lines that show the run's old lines, each alone: versions written apart order among themselves.
    const auto holderOf = [&old, &shownBy](std::size_t shown) -> std::optional<std::size_t> {
        const std::size_t at = shownBy(shown);
        if (at == old.lines_.size()) return std::nullopt;
        const Line& line = old.lines_[at];
        if (line.versionCount != 1 || line.firstVersion != shown || line.locked) return std::nullopt;
        return at;
    };
    const std::optional<std::size_t> first = holderOf(typed.line);
    const std::optional<std::size_t> second =
        typed.before == 2 ? holderOf(typed.line + 1) : std::optional<std::size_t>(0);
    if (!first || !second) return nullptr;
    const auto me = std::lower_bound(old.writers_.begin(), old.writers_.end(), writerName,
                                     [](const Writer& w, std::string_view name) { return w.name < name; });
    if (me == old.writers_.end() || me->name != writerName) return nullptr;
    const std::int64_t nowSeconds = now.microsecondsSince1970() / 1'000'000;
    std::uint64_t counter = 0;
    for (const Writer& writer : old.writers_) {
        // A writer due to be forgotten goes only where the sheet holds none of its dots: the whole
        // commit tells.
        if (&writer != &*me && writer.name != old.lineage_ && writer.activeAt < nowSeconds - writerLifetime)
            return nullptr;
        counter = std::max(counter, writer.seen);
    }
    const auto writer = static_cast<std::uint32_t>(me - old.writers_.begin());
    const auto newDot = [&] { return Dot{writer, ++counter}; };

    if (typed.before == 1 && typed.after == 1 && now0 == old.lineHashes_[typed.line]) return previous;
    auto out = std::make_shared<SheetLines>(old);
    // A line that stays, as the whole sheet's commit finds it: by its text, else the first of the run.
    const auto writeOver = [&](std::size_t shown, std::uint64_t hash) {
        if (out->lineHashes_[shown] == hash) return;
        out->versions_[shown] = newDot();
        out->lineHashes_[shown] = hash;
    };
    if (typed.before == 1 && typed.after == 1) {
        writeOver(typed.line, now0);
    } else if (typed.after == 2) {
        // A line put in: above the old one when that one comes next unchanged, else below it.
        const bool above = now0 != old.lineHashes_[typed.line] && now1 == old.lineHashes_[typed.line];
        const std::size_t shown = above ? typed.line : typed.line + 1;
        if (!above) writeOver(typed.line, now0);
        // Placed as a line typed after the one above it: the right child of that line when it has none,
        // else the left child of the line that follows it; either way next to it in the list.
        const std::optional<std::size_t> after =
            shown == 0 ? std::nullopt : std::optional<std::size_t>(above ? shownBy(shown - 1) : *first);
        Line line;
        line.id = newDot();
        line.firstVersion = static_cast<std::uint32_t>(shown);
        line.versionCount = 1;
        std::size_t place = 0;
        if (!after) {
            line.parent = old.lines_.empty() ? Dot{root, 0} : old.lines_.front().id;
            line.leftChild = !old.lines_.empty();
        } else {
            const Dot parent = old.lines_[*after].id;
            const bool rightTaken =
                std::any_of(old.lines_.begin(), old.lines_.end(),
                            [&parent](const Line& l) { return !l.leftChild && l.parent == parent; });
            line.parent = rightTaken ? old.lines_[*after + 1].id : parent;
            line.leftChild = rightTaken;
            place = *after + 1;
        }
        for (std::size_t i = place; i < out->lines_.size(); ++i)
            ++out->lines_[i].firstVersion;
        out->lines_.insert(out->lines_.begin() + static_cast<std::ptrdiff_t>(place), line);
        out->versions_.insert(out->versions_.begin() + static_cast<std::ptrdiff_t>(shown), line.id);
        out->lineHashes_.insert(out->lineHashes_.begin() + static_cast<std::ptrdiff_t>(shown),
                                above ? now0 : now1);
    } else {
        // A line taken out: the second one when the first stays as it was or takes the new text.
        const bool firstGoes = now0 != old.lineHashes_[typed.line] && now0 == old.lineHashes_[typed.line + 1];
        const std::size_t gone = firstGoes ? typed.line : typed.line + 1;
        if (!firstGoes) writeOver(typed.line, now0);
        std::size_t holder = firstGoes ? *first : *second;
        out->versions_.erase(out->versions_.begin() + static_cast<std::ptrdiff_t>(gone));
        out->lineHashes_.erase(out->lineHashes_.begin() + static_cast<std::ptrdiff_t>(gone));
        out->lines_[holder].versionCount = 0;
        for (std::size_t i = holder + 1; i < out->lines_.size(); ++i)
            --out->lines_[i].firstVersion;
        // A line without a version stays only while a line hangs below it; so do those above it.
        for (;;) {
            const Line& line = out->lines_[holder];
            if (line.versionCount != 0) break;
            const Dot id = line.id;
            if (std::any_of(out->lines_.begin(), out->lines_.end(),
                            [&id](const Line& l) { return l.parent == id; }))
                break;
            const Dot parent = line.parent;
            out->lines_.erase(out->lines_.begin() + static_cast<std::ptrdiff_t>(holder));
            if (isRoot(parent)) break;
            const auto up = std::find_if(out->lines_.begin(), out->lines_.end(),
                                         [&parent](const Line& l) { return l.id == parent; });
            if (up == out->lines_.end()) break;
            holder = static_cast<std::size_t>(up - out->lines_.begin());
        }
    }
    out->dateDot_ = newDot();
    out->writers_[writer].seen = counter;
    out->writers_[writer].activeAt = dayOf(nowSeconds) * secondsPerDay;
    return out;
}

bool SheetLines::holds(const SheetLines& other) const {
    return seenAllOf(writers_, other.writers_);
}

SheetLines::Merged SheetLines::merge(const Sheet& sheetA, const Sheet& sheetB) {
    return merge(sheetA, sheetA.lines, sheetB, sheetB.lines);
}

SheetLines::Merged SheetLines::merge(const Sheet& sheetA, const std::shared_ptr<const SheetLines>& linesA,
                                     const Sheet& sheetB, const std::shared_ptr<const SheetLines>& linesB) {
    const SheetLines& a = *linesA;
    const SheetLines& b = *linesB;
    Merged merged;
    // One side has seen everything of the other: it holds the merge already.
    const bool aHoldsB = a.holds(b);
    const bool bHoldsA = b.holds(a);
    if (aHoldsB && (!bHoldsA || a == b)) {
        merged.lines = linesA;
        merged.text = sheetA.text;
        merged.lockedLines = sheetA.lockedLines;
        // The same identities: a locked line's lock may show on the version locked or on all its versions.
        // Both take every lock either shows, so that they agree.
        if (bHoldsA && sheetA.lockedLines != sheetB.lockedLines) {
            merged.lockedLines.insert(merged.lockedLines.end(), sheetB.lockedLines.begin(),
                                      sheetB.lockedLines.end());
            std::sort(merged.lockedLines.begin(), merged.lockedLines.end());
            merged.lockedLines.erase(std::unique(merged.lockedLines.begin(), merged.lockedLines.end()),
                                     merged.lockedLines.end());
        }
        return merged;
    }
    if (bHoldsA && !aHoldsB) {
        merged.lines = linesB;
        merged.text = sheetB.text;
        merged.lockedLines = sheetB.lockedLines;
        merged.nameFromB = merged.dateFromB = true;
        merged.linesDropped = a.versions_.size();
        return merged;
    }

    const WriterUnion writers = uniteWriters(a.writers_, b.writers_);
    std::vector<std::uint64_t> seenA(writers.writers.size(), 0), seenB(writers.writers.size(), 0);
    for (std::size_t w = 0; w < a.writers_.size(); ++w)
        seenA[writers.fromA[w]] = a.writers_[w].seen;
    for (std::size_t w = 0; w < b.writers_.size(); ++w)
        seenB[writers.fromB[w]] = b.writers_[w].seen;

    SheetLinesWork work;
    work.lineage = a.lineage_;
    work.writers = writers.writers;
    const std::vector<std::string_view> textsA = shownLinesOf(sheetA.text);
    const std::vector<std::string_view> textsB = shownLinesOf(sheetB.text);
    DotMap<std::size_t> index(a.lines_.size() + b.lines_.size());
    work.lines.reserve(a.lines_.size() + b.lines_.size());

    struct Held {
        Dot dot;
        std::string_view text;
        std::uint64_t hash = 0;
        bool inA = false;
        bool inB = false;
    };
    // Per work line, the versions either side holds there; and the lines that hold a moved version.
    std::vector<VersionList<Held>> held;
    held.reserve(a.lines_.size() + b.lines_.size());
    std::vector<std::size_t> movedLines;
    const auto take = [&](const SheetLines& side, const std::vector<std::string_view>& texts,
                          const std::vector<std::uint32_t>& remap, bool isA) {
        for (const Line& line : side.lines_) {
            const Dot id = mapped(line.id, remap);
            const Dot parent = mapped(line.parent, remap);
            const std::optional<Dot> lockDot =
                line.lockDot ? std::optional<Dot>(mapped(*line.lockDot, remap)) : std::nullopt;
            auto [found, inserted] = index.emplace(id, work.lines.size());
            if (inserted) {
                SheetLinesWork::Line added;
                added.id = id;
                added.parent = parent;
                added.leftChild = line.leftChild;
                added.lockDot = lockDot;
                added.locked = line.locked;
                work.lines.push_back(std::move(added));
                held.emplace_back();
                if (isSplit(id)) movedLines.push_back(*found);
            } else {
                SheetLinesWork::Line& known = work.lines[*found];
                // Two forms that place one line apart (moved alike on two computers, or written by
                // hand): the same choice from either side.
                if (std::pair(parent, line.leftChild) < std::pair(known.parent, known.leftChild)) {
                    known.parent = parent;
                    known.leftChild = line.leftChild;
                }
                if (lockDot && (!known.lockDot || later(*lockDot, *known.lockDot) ||
                                (*lockDot == *known.lockDot && line.locked && !known.locked))) {
                    known.lockDot = lockDot;
                    known.locked = line.locked;
                }
            }
            VersionList<Held>& versions = held[*found];
            for (std::uint32_t k = 0; k < line.versionCount; ++k) {
                const Dot dot = mapped(side.versions_[line.firstVersion + k], remap);
                const std::string_view text = texts[line.firstVersion + k];
                const std::uint64_t hash = side.lineHashes_[line.firstVersion + k];
                Held* same = std::find_if(versions.begin(), versions.end(),
                                          [&](const Held& v) { return v.dot == dot; });
                if (same == versions.end()) {
                    versions.push_back({dot, text, hash, isA, !isA});
                    continue;
                }
                (isA ? same->inA : same->inB) = true;
                // One dot, two texts (a form written by hand): the same text on every computer.
                if (same->text < text) {
                    same->text = text;
                    same->hash = hash;
                }
            }
        }
    };
    take(a, textsA, writers.fromA, true);
    take(b, textsB, writers.fromB, false);
    // A version one side moved to a line of its own shows there, whatever the other side holds: it goes
    // from the line it was written in, which may be a line a version moved to itself. Rare, so looked
    // for only when a line holds one.
    if (!movedLines.empty()) {
        DotMap<std::size_t> homes(a.versions_.size() + b.versions_.size());
        for (std::size_t i = 0; i < held.size(); ++i)
            for (const Held& version : held[i])
                if (work.lines[i].id != splitOf(version.dot)) homes.emplace(version.dot, i);
        for (const std::size_t moved : movedLines) {
            const Dot version = versionOfSplit(work.lines[moved].id);
            const std::size_t* origin = homes.find(version);
            if (!origin) continue;
            VersionList<Held> kept;
            for (const Held& each : held[*origin]) {
                if (each.dot != version) {
                    kept.push_back(each);
                    continue;
                }
                Held* there = std::find_if(held[moved].begin(), held[moved].end(),
                                           [&](const Held& v) { return v.dot == version; });
                if (there == held[moved].end()) {
                    held[moved].push_back(each);
                } else {
                    there->inA = there->inA || each.inA;
                    there->inB = there->inB || each.inB;
                }
            }
            held[*origin] = std::move(kept);
        }
    }

    // A version one side holds stays unless the other side saw it and no longer holds it.
    std::size_t keptOfA = 0;
    for (std::size_t i = 0; i < held.size(); ++i)
        for (const Held& version : held[i]) {
            const bool keep = (version.inA && version.inB) || (version.inA && !covers(seenB, version.dot)) ||
                              (version.inB && !covers(seenA, version.dot));
            if (!keep) continue;
            work.lines[i].versions.push_back({version.dot, version.text, version.hash});
            if (version.inA) ++keptOfA;
        }
    merged.linesDropped = a.versions_.size() - std::min(a.versions_.size(), keptOfA);

    const Dot nameA = mapped(a.nameDot_, writers.fromA), nameB = mapped(b.nameDot_, writers.fromB);
    const Dot dateA = mapped(a.dateDot_, writers.fromA), dateB = mapped(b.dateDot_, writers.fromB);
    // One dot with two values (the same sheet of the earlier form, dated apart): the same choice from
    // either side.
    merged.nameFromB = nameB == nameA ? sheetA.name < sheetB.name : later(nameB, nameA);
    merged.dateFromB = dateB == dateA ? sheetA.updatedAt < sheetB.updatedAt : later(dateB, dateA);
    work.nameDot = merged.nameFromB ? nameB : nameA;
    work.dateDot = merged.dateFromB ? dateB : dateA;
    for (std::size_t w = 0; w < work.writers.size(); ++w)
        work.writers[w].seen = std::max(seenA[w], seenB[w]);

    auto lines = work.finish(&merged.text, &merged.lockedLines);
    lines->nameHash_ = stableHash(merged.nameFromB ? sheetB.name : sheetA.name);
    merged.lines = std::move(lines);
    return merged;
}

std::optional<SheetLines::Merged> SheetLines::afterDeletion(const Sheet& sheet,
                                                            const std::map<std::string, std::uint64_t>& seen,
                                                            Date deletedAt) const {
    std::vector<std::uint64_t> deleterSaw(writers_.size(), 0);
    bool sawAll = true;
    for (std::size_t w = 0; w < writers_.size(); ++w) {
        const auto found = seen.find(writers_[w].name);
        deleterSaw[w] = found == seen.end() ? 0 : found->second;
        if (deleterSaw[w] < writers_[w].seen) sawAll = false;
    }
    if (sawAll) return std::nullopt;
    const std::vector<std::string_view> texts = shownLinesOf(sheet.text);
    SheetLinesWork work;
    work.lineage = lineage_;
    work.writers = writers_;
    work.nameDot = nameDot_;
    work.dateDot = dateDot_;
    bool anyLeft = false;
    for (const Line& line : lines_) {
        SheetLinesWork::Line moved{line.id, line.parent, line.leftChild, {}, line.lockDot, line.locked};
        for (std::uint32_t k = 0; k < line.versionCount; ++k) {
            const Dot dot = versions_[line.firstVersion + k];
            if (dot.count <= deleterSaw[dot.writer]) continue;
            moved.versions.push_back({dot, texts[line.firstVersion + k]});
            anyLeft = true;
        }
        work.lines.push_back(std::move(moved));
    }
    if (!anyLeft) return std::nullopt;
    // What the deleter saw is seen here too, also of writers this version never met.
    for (const auto& [name, count] : seen) {
        if (!validWriterName(name)) continue;
        const auto place = std::lower_bound(work.writers.begin(), work.writers.end(), name,
                                            [](const Writer& w, const std::string& n) { return w.name < n; });
        if (place != work.writers.end() && place->name == name) {
            place->seen = std::max(place->seen, count);
            continue;
        }
        // Known from the deletion alone: active then, as far as can be told, and forgotten its lifetime
        // after.
        const auto at = static_cast<std::uint32_t>(place - work.writers.begin());
        work.writers.insert(
            place, Writer{name, count, dayOf(deletedAt.microsecondsSince1970() / 1'000'000) * secondsPerDay});
        std::vector<std::uint32_t> remap(work.writers.size() - 1);
        for (std::uint32_t w = 0; w < remap.size(); ++w)
            remap[w] = w < at ? w : w + 1;
        work.remapDots(remap);
    }
    Merged merged;
    auto lines = work.finish(&merged.text, &merged.lockedLines);
    lines->nameHash_ = nameHash_;
    merged.lines = std::move(lines);
    merged.linesDropped = versions_.size() - merged.lines->versions_.size();
    return merged;
}

std::string SheetLines::seenForm(const std::map<std::string, std::uint64_t>& seen) {
    std::string out;
    for (const auto& [name, count] : seen) {
        if (!out.empty()) out += ',';
        out += name;
        out += ':';
        out += std::to_string(count);
    }
    return out;
}

std::optional<std::map<std::string, std::uint64_t>> SheetLines::seenFromForm(std::string_view form) {
    std::map<std::string, std::uint64_t> seen;
    std::size_t at = 0;
    while (at < form.size()) {
        const std::size_t end = std::min(form.find(',', at), form.size());
        const std::string_view entry = form.substr(at, end - at);
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos || !validWriterName(entry.substr(0, colon))) return std::nullopt;
        std::uint64_t count = 0;
        const std::string_view digits = entry.substr(colon + 1);
        const auto [next, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        if (error != std::errc() || next != digits.data() + digits.size() || digits.empty())
            return std::nullopt;
        if (!seen.emplace(std::string(entry.substr(0, colon)), count).second) return std::nullopt;
        at = end + 1;
    }
    return seen;
}

bool operator==(const SheetLines& a, const SheetLines& b) {
    return a.lineage_ == b.lineage_ && a.writers_ == b.writers_ && a.lines_ == b.lines_ &&
           a.versions_ == b.versions_ && a.nameDot_ == b.nameDot_ && a.dateDot_ == b.dateDot_;
}

std::string SheetLines::newWriterName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // Two draws, so that the name does not hang on one seed's 64 bits alone.
    return base62(random() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 21), 10);
}

// --- The stored form ------------------------------------------------------------------------------------
//
//   1;<lineage>;<writer>:<seen>:<day>,...;<lines>;n<dot> d<dot>;<hash>
//
// A writer is named by its name ("~" for the writer of derived identities, named as the lineage is), what
// it has seen, and the day of its last commit. A dot is "<writer index>.<count>". Each line of the list is
// one token:
//   <id>[>|<[<parent>]][=<dot>,...|-][!<dot>|?<dot>][*<n>]
// A line hangs to the right of the line before it unless it says otherwise (">" or "<" alone: the root);
// its one version is its own id unless listed ("-": none); "!" or "?" gives its last lock or unlock; "*n"
// adds n - 1 lines after it, each the right child of the one before, counting on.

namespace {

void putDot(std::string& out, const Dot& dot) {
    if (isSplit(dot)) out += 's';
    out += std::to_string(dot.writer);
    out += '.';
    out += std::to_string(dot.count & ~splitFlag);
}

class FormReader {
public:
    explicit FormReader(std::string_view text) : text_(text) {}
    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    std::optional<std::uint64_t> number() {
        std::uint64_t value = 0;
        const char* begin = text_.data() + at_;
        const char* end = text_.data() + text_.size();
        const auto [next, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || next == begin) return std::nullopt;
        at_ += static_cast<std::size_t>(next - begin);
        if (value > (std::uint64_t{1} << 53)) return std::nullopt;
        return value;
    }
    std::optional<std::int64_t> signedNumber() {
        const bool negative = take('-');
        const auto value = number();
        if (!value) return std::nullopt;
        return negative ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
    }
    // A line's id may name a moved version ("s" before it).
    std::optional<Dot> lineId() {
        const bool split = take('s');
        const auto read = dot();
        if (!read) return std::nullopt;
        return split ? splitOf(*read) : *read;
    }
    std::optional<Dot> dot() {
        const auto writer = number();
        if (!writer || !take('.')) return std::nullopt;
        const auto count = number();
        if (!count || *writer >= SheetLines::root) return std::nullopt;
        return Dot{static_cast<std::uint32_t>(*writer), *count};
    }
    std::string_view until(char c) {
        const std::size_t end = std::min(text_.find(c, at_), text_.size());
        const std::string_view part = text_.substr(at_, end - at_);
        at_ = end;
        return part;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::string SheetLines::form(const Sheet& sheet) const {
    std::string out;
    out.reserve(64 + lines_.size() * 4);
    out += formVersion;
    out += ';';
    out += lineage_;
    out += ';';
    for (std::size_t w = 0; w < writers_.size(); ++w) {
        if (w > 0) out += ',';
        // The writer of derived identities is named as the lineage is.
        out += writers_[w].name == lineage_ ? std::string_view("~") : std::string_view(writers_[w].name);
        out += ':';
        out += std::to_string(writers_[w].seen);
        out += ':';
        out += std::to_string(dayOf(writers_[w].activeAt));
    }
    out += ';';
    const auto plain = [&](std::size_t i) {
        const Line& line = lines_[i];
        return line.versionCount == 1 && versions_[line.firstVersion] == line.id && !line.lockDot &&
               !line.leftChild;
    };
    for (std::size_t i = 0; i < lines_.size();) {
        const Line& line = lines_[i];
        if (i > 0) out += ' ';
        putDot(out, line.id);
        const Dot defaultParent = i == 0 ? Dot{root, 0} : lines_[i - 1].id;
        if (line.parent != defaultParent || line.leftChild) {
            out += line.leftChild ? '<' : '>';
            if (!isRoot(line.parent)) putDot(out, line.parent);
        }
        if (line.versionCount == 0) {
            out += '-';
        } else if (line.versionCount != 1 || versions_[line.firstVersion] != line.id) {
            out += '=';
            for (std::uint32_t k = 0; k < line.versionCount; ++k) {
                if (k > 0) out += ',';
                putDot(out, versions_[line.firstVersion + k]);
            }
        }
        if (line.lockDot) {
            out += line.locked ? '!' : '?';
            putDot(out, *line.lockDot);
        }
        std::size_t run = 1;
        while (i + run < lines_.size() && plain(i + run) &&
               lines_[i + run].parent == lines_[i + run - 1].id &&
               lines_[i + run].id.writer == line.id.writer && lines_[i + run].id.count == line.id.count + run)
            ++run;
        if (run > 1) {
            out += '*';
            out += std::to_string(run);
        }
        i += run;
    }
    out += ";n";
    putDot(out, nameDot_);
    out += " d";
    putDot(out, dateDot_);
    out += ';';
    out += base62(contentHash(sheet), 11);
    return out;
}

std::shared_ptr<const SheetLines> SheetLines::fromForm(std::string_view form, const Sheet& sheet,
                                                       std::string* problem) {
    const auto fail = [problem](const char* why) -> std::shared_ptr<const SheetLines> {
        if (problem) *problem = why;
        return nullptr;
    };
    FormReader reader(form);
    if (reader.until(';') != formVersion || !reader.take(';')) return fail("an unknown form");
    SheetLinesWork work;
    work.lineage = std::string(reader.until(';'));
    if (!reader.take(';') || (!work.lineage.empty() && !validWriterName(work.lineage)))
        return fail("an invalid lineage");
    while (reader.peek() != ';') {
        std::string_view name = reader.until(':');
        if (name == "~") name = work.lineage;
        if (!validWriterName(name) || !reader.take(':')) return fail("an invalid writer");
        const auto seen = reader.number();
        if (!seen || !reader.take(':')) return fail("an invalid writer");
        const auto day = reader.signedNumber();
        if (!day || *day < -1'000'000 || *day > 1'000'000) return fail("an invalid writer");
        if (!work.writers.empty() && !(work.writers.back().name < name)) return fail("writers out of order");
        work.writers.push_back({std::string(name), *seen, *day * secondsPerDay});
        if (!reader.take(',') && reader.peek() != ';') return fail("an invalid writer");
    }
    reader.take(';');
    if (work.writers.size() >= root) return fail("too many writers");
    const auto known = [&](const Dot& dot) {
        return dot.writer < work.writers.size() && (dot.count & ~splitFlag) <= work.writers[dot.writer].seen;
    };

    const std::size_t textLines =
        static_cast<std::size_t>(std::count(sheet.text.begin(), sheet.text.end(), '\n')) + 1;
    const std::size_t maxLines = textLines * 8 + 100'000;
    std::size_t versionCount = 0;
    DotMap<char> ids(textLines);
    DotMap<char> versionDots(textLines);
    const std::vector<std::string_view> texts = shownLinesOf(sheet.text);
    std::vector<std::size_t> versionLine; // per listed version, its work line
    while (reader.peek() != ';') {
        if (reader.atEnd()) return fail("a cut form");
        const auto id = reader.lineId();
        if (!id || !known(*id) || versionOfSplit(*id).count == 0) return fail("an invalid line");
        SheetLinesWork::Line line;
        line.id = *id;
        line.parent = work.lines.empty() ? Dot{root, 0} : work.lines.back().id;
        if (reader.peek() == '>' || reader.peek() == '<') {
            line.leftChild = reader.take('<') || !reader.take('>');
            if (std::isdigit(static_cast<unsigned char>(reader.peek())) || reader.peek() == 's') {
                const auto parent = reader.lineId();
                if (!parent || !known(*parent)) return fail("an invalid parent");
                line.parent = *parent;
            } else {
                line.parent = Dot{root, 0};
            }
        }
        bool ownVersion = true;
        std::vector<Dot> versions;
        if (reader.take('-')) {
            ownVersion = false;
        } else if (reader.take('=')) {
            ownVersion = false;
            do {
                const auto version = reader.dot();
                if (!version || !known(*version) || version->count == 0) return fail("an invalid version");
                versions.push_back(*version);
            } while (reader.take(','));
        }
        if (ownVersion) versions.push_back(line.id);
        if (reader.peek() == '!' || reader.peek() == '?') {
            line.locked = reader.take('!') || !reader.take('?');
            const auto lock = reader.dot();
            if (!lock || !known(*lock)) return fail("an invalid lock");
            line.lockDot = lock;
        }
        // A moved version's line lists its versions: later edits of it are versions of that line.
        if (isSplit(line.id) && ownVersion) return fail("an invalid moved line");
        std::uint64_t run = 1;
        if (reader.take('*')) {
            const auto count = reader.number();
            if (!count || *count < 2 || *count > maxLines || isSplit(line.id)) return fail("an invalid run");
            run = *count;
        }
        if (!reader.take(' ') && reader.peek() != ';') return fail("an invalid line");
        for (std::uint64_t r = 0; r < run; ++r) {
            if (work.lines.size() >= maxLines) return fail("too many lines");
            SheetLinesWork::Line each;
            if (r == 0) {
                each = line;
            } else {
                each.id = Dot{line.id.writer, line.id.count + r};
                each.parent = work.lines.back().id;
                versions.assign(1, each.id);
                if (!known(each.id)) return fail("an invalid run");
            }
            if (!ids.emplace(each.id, 1).second) return fail("a line listed twice");
            for (const Dot& version : versions) {
                if (!versionDots.emplace(version, 1).second) return fail("a version listed twice");
                if (versionCount >= texts.size()) return fail("more lines than the text has");
                each.versions.push_back({version, texts[versionCount++]});
            }
            work.lines.push_back(std::move(each));
        }
    }
    reader.take(';');
    if (versionCount != texts.size()) return fail("fewer lines than the text has");
    for (const SheetLinesWork::Line& line : work.lines)
        if (!isRoot(line.parent) && !ids.contains(line.parent)) return fail("a line under a line not listed");
    if (!reader.take('n')) return fail("no name");
    const auto nameDot = reader.dot();
    if (!nameDot || !known(*nameDot) || !reader.take(' ') || !reader.take('d')) return fail("no date");
    const auto dateDot = reader.dot();
    if (!dateDot || !known(*dateDot) || !reader.take(';')) return fail("no date");
    work.nameDot = *nameDot;
    work.dateDot = *dateDot;
    if (reader.until('\0') != base62(contentHash(sheet), 11)) return fail("made for another text");

    // Listed as the tree orders them, and only lines that hold a version or stand above one.
    std::vector<Dot> listed;
    std::vector<std::vector<Dot>> listedVersions;
    listed.reserve(work.lines.size());
    for (const SheetLinesWork::Line& line : work.lines) {
        listed.push_back(line.id);
        std::vector<Dot> dots;
        for (const auto& version : line.versions)
            dots.push_back(version.dot);
        listedVersions.push_back(std::move(dots));
    }
    auto out = work.finish(nullptr, nullptr);
    if (out->lines_.size() != listed.size()) return fail("lines that hold nothing");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Line& line = out->lines_[i];
        if (line.id != listed[i]) return fail("lines out of the tree's order");
        if (!std::equal(listedVersions[i].begin(), listedVersions[i].end(),
                        out->versions_.begin() + line.firstVersion,
                        out->versions_.begin() + line.firstVersion + line.versionCount))
            return fail("versions out of order");
    }
    out->nameHash_ = stableHash(sheet.name);
    return out;
}

} // namespace vell
