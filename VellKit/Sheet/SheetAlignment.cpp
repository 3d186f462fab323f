#include "Sheet/SheetAlignment.h"

#include "Sheet/Program.h"
#include "Sheet/SheetLineRules.h"
#include "Sheet/SheetText.h"

#include <algorithm>

namespace vell {

namespace {
// A line of the units, stepped through one line at a time.
struct LineCursor {
    const SheetUnit* unit = nullptr;
    std::size_t index = 0;

    const std::string& text() const { return unit->lines[index].text; }
    void forward() {
        if (++index == unit->lineCount()) {
            unit = unit->next;
            index = 0;
        }
    }
    void back() {
        if (index == 0) {
            unit = unit->previous;
            index = unit->lineCount();
        }
        --index;
    }
};

// The kind of an item that is a line on its own, read without a node: the same read alone.
std::optional<ProgramNode::Case> simpleKind(const Program::Reader::Item& item) {
    if (item.node) return std::nullopt;
    return item.kind;
}

} // namespace

SheetAlignment::Region SheetAlignment::build(std::string_view text) {
    const std::vector<std::string_view> lines = SheetLineRules::splitLines(text);
    std::vector<std::unique_ptr<SheetUnit>> made;
    Program::Reader reader(lines, 0, lines.size());
    Program::Reader::Item item;
    for (std::size_t start = reader.position(); reader.next(item); start = reader.position())
        made.push_back(makeUnit(lines, start, reader.position(), simpleKind(item)));
    units_.insert(nullptr, std::move(made));
    return {0, 0, units_.lineCount(), units_.first()};
}

std::optional<SheetAlignment::Region>
SheetAlignment::align(std::string_view text, std::optional<Unchanged> unchanged,
                      std::vector<std::unique_ptr<SheetUnit>>& removed) {
    const std::optional<Edit> edit = compare(text, unchanged);
    if (!edit) return std::nullopt;
    return apply(*edit, removed);
}

std::unique_ptr<SheetUnit> SheetAlignment::makeUnit(std::span<const std::string_view> lines,
                                                    std::size_t first, std::size_t end,
                                                    std::optional<ProgramNode::Case> simple) const {
    auto unit = std::make_unique<SheetUnit>();
    unit->lines.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
        SheetLine& line = unit->lines.emplace_back();
        line.text.assign(lines[i]);
        line.unit = unit.get();
        unit->bytes += static_cast<std::uint32_t>(line.text.size() + 1);
    }
    if (simple) {
        unit->kind = *simple;
        return unit;
    }
    // Read again from its own lines, which stay where they are: a node is made of its lines alone.
    std::vector<std::string_view> own;
    own.reserve(end - first);
    for (const SheetLine& line : unit->lines)
        own.push_back(line.text);
    Program::Reader reader(own, 0, own.size());
    Program::Reader::Item item;
    if (!reader.next(item)) return unit;
    unit->kind = item.kind;
    if (!item.node) return unit;
    if (ProgramNodes nodes = Program::parse(own); !nodes.empty())
        unit->nodes = std::make_unique<const ProgramNodes>(std::move(nodes));
    return unit;
}

std::optional<SheetAlignment::Edit> SheetAlignment::compare(std::string_view text,
                                                            std::optional<Unchanged> unchanged) const {
    const std::size_t lineCount = units_.lineCount();
    const std::size_t oldSize = units_.byteCount() - 1;
    if (unchanged) {
        // Told where the text changed: the lines outside come from the units' byte counts.
        const std::size_t shorter = std::min(oldSize, text.size());
        const std::size_t head = std::min(unchanged->head, shorter);
        const std::size_t tail = std::min(unchanged->tail, shorter - head);
        if (oldSize == text.size() && head + tail == oldSize) return std::nullopt;
        Edit edit;
        edit.first = units_.lineOfByte(head);
        const std::size_t keptBelow = lineCount - 1 - units_.lineOfByte(oldSize - tail);
        edit.removed = lineCount - edit.first - keptBelow;
        const std::size_t from = units_.offsetOf(edit.first);
        const std::size_t to =
            keptBelow == 0 ? text.size() : units_.offsetOf(lineCount - keptBelow) - 1 + text.size() - oldSize;
        // What was told must fit the text: a line break before the first line changed and after the last.
        if (from <= to && to <= text.size() && (from == 0 || text[from - 1] == '\n') &&
            (keptBelow == 0 || text[to] == '\n')) {
            edit.lines = SheetLineRules::splitLines(text.substr(from, to - from));
            return trimmed(std::move(edit));
        }
    }
    // Line by line from the top, then from the bottom.
    Edit edit;
    std::size_t offset = 0;
    const SheetUnit* unit = units_.first();
    std::size_t index = 0;
    while (unit && edit.first + 1 < lineCount) {
        const std::string& line = unit->lines[index].text;
        if (offset + line.size() >= text.size() || text.compare(offset, line.size(), line) != 0 ||
            text[offset + line.size()] != '\n')
            break;
        offset += line.size() + 1;
        ++edit.first;
        if (++index == unit->lineCount()) {
            unit = unit->next;
            index = 0;
        }
    }
    if (edit.first + 1 == lineCount && unit) {
        // Only the last line is left: the texts are the same when it is too.
        const std::string& line = unit->lines[index].text;
        if (offset + line.size() == text.size() && text.compare(offset, line.size(), line) == 0)
            return std::nullopt;
    }
    std::size_t end = text.size();
    std::size_t keptBelow = 0;
    unit = units_.last();
    index = unit->lineCount();
    while (edit.first + keptBelow + 1 < lineCount) {
        if (index == 0) {
            unit = unit->previous;
            index = unit->lineCount();
        }
        const std::string& line = unit->lines[index - 1].text;
        // The line, and the line break before it, after the lines kept above.
        if (line.size() + 1 > end || end - line.size() - 1 < offset ||
            text.compare(end - line.size(), line.size(), line) != 0 || text[end - line.size() - 1] != '\n')
            break;
        end -= line.size() + 1;
        ++keptBelow;
        --index;
    }
    edit.removed = lineCount - edit.first - keptBelow;
    edit.lines = SheetLineRules::splitLines(text.substr(offset, end - offset));
    return trimmed(std::move(edit));
}

std::optional<SheetAlignment::Edit> SheetAlignment::trimmed(Edit edit) const {
    // Lines the edit left as they were, at either end of it, stay: a line break typed at the end of a
    // line inserts a line after it and changes none.
    std::size_t same = 0;
    if (edit.removed > 0) {
        const auto [unit, index] = units_.unitAt(edit.first);
        LineCursor old{unit, index};
        while (same < edit.removed && same < edit.lines.size() && old.text() == edit.lines[same]) {
            ++same;
            if (same < edit.removed) old.forward();
        }
    }
    std::size_t sameEnd = 0;
    if (edit.removed > same) {
        const auto [unit, index] = units_.unitAt(edit.first + edit.removed - 1);
        LineCursor old{unit, index};
        while (same + sameEnd < edit.removed && same + sameEnd < edit.lines.size() &&
               old.text() == edit.lines[edit.lines.size() - 1 - sameEnd]) {
            ++sameEnd;
            if (same + sameEnd < edit.removed) old.back();
        }
    }
    edit.first += same;
    edit.removed -= same + sameEnd;
    edit.lines.erase(edit.lines.end() - static_cast<std::ptrdiff_t>(sameEnd), edit.lines.end());
    edit.lines.erase(edit.lines.begin(), edit.lines.begin() + static_cast<std::ptrdiff_t>(same));
    if (edit.removed == 0 && edit.lines.empty()) return std::nullopt;
    return edit;
}

SheetAlignment::Region SheetAlignment::apply(const Edit& edit,
                                             std::vector<std::unique_ptr<SheetUnit>>& removed) {
    const std::size_t first = edit.first;
    const std::size_t oldCount = units_.lineCount();
    const auto shift =
        static_cast<std::ptrdiff_t>(edit.lines.size()) - static_cast<std::ptrdiff_t>(edit.removed);
    const std::size_t newCount = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(oldCount) + shift);
    const std::size_t editEnd = first + edit.lines.size(); // new numbering
    const std::size_t belowFrom = first + edit.removed;    // old numbering
    const auto oldOf = [&](std::size_t line) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line) - shift);
    };

    // Read again from the unit that held the first line changed, or from a line above it that begins a
    // top-level node whatever comes after it (an edit may join the lines below to that line's block).
    std::size_t start = first;
    SheetUnit* from = nullptr;
    if (first < oldCount) {
        from = units_.unitAt(first).first;
        start = units_.firstLine(*from);
    }
    {
        const auto textAt = [&](std::size_t at) -> std::string_view {
            if (at >= first && at < editEnd) return edit.lines[at - first];
            return units_.lineAt(at < first ? at : oldOf(at))->text;
        };
        std::size_t line = std::min(first, newCount - 1);
        while (line > 0 && !Program::startsTopLevelNode(textAt(line)))
            --line;
        if (line < start) {
            start = line;
            from = units_.unitAt(line).first;
        }
    }

    // The lines to read: those above the edit from `start`, the edit's, and as many below as the last
    // node read takes, until a node ends where one ended before the edit.
    std::vector<std::string_view> lines;
    if (from) {
        LineCursor above{from, 0};
        for (std::size_t line = start; line < first; ++line) {
            lines.push_back(above.text());
            above.forward();
        }
    }
    lines.insert(lines.end(), edit.lines.begin(), edit.lines.end());
    LineCursor below;
    if (belowFrom < oldCount) {
        const auto [unit, index] = units_.unitAt(belowFrom);
        below = {unit, index};
    }
    struct Read {
        std::size_t begin, end; // in the new numbering
        std::optional<ProgramNode::Case> simple;
    };
    std::vector<Read> read;
    std::size_t stop = 0;
    for (std::size_t wanted = 16;; wanted *= 4) {
        for (std::size_t taken = 0; taken < wanted && below.unit; ++taken) {
            lines.push_back(below.text());
            below.forward();
        }
        read.clear();
        Program::Reader reader(lines, 0, lines.size());
        Program::Reader::Item item;
        bool found = false;
        for (std::size_t at = reader.position(); reader.next(item); at = reader.position()) {
            const std::size_t end = start + reader.position();
            read.push_back({start + at, end, simpleKind(item)});
            if (end < editEnd) continue;
            // A node ends where one began before the edit (or at the end): the nodes below are those made
            // before, moved. A node that ends with the lines read may take more of them.
            const std::size_t old = oldOf(end);
            if (old == oldCount || (end < start + lines.size() && units_.unitAt(old).second == 0)) {
                stop = end;
                found = true;
                break;
            }
        }
        if (found) break;
        if (!below.unit) {
            stop = start + lines.size();
            break;
        }
    }
    const std::size_t stopOld = oldOf(stop);

    // Units outside the lines changed that read as before stay; the others give way.
    SheetUnit* const above = from ? from->previous : units_.last();
    SheetUnit* anchor = above;
    std::vector<SheetUnit*> replaced;
    for (SheetUnit* unit = from; unit && units_.firstLine(*unit) < stopOld; unit = unit->next)
        replaced.push_back(unit);
    std::vector<std::pair<SheetUnit*, std::unique_ptr<SheetUnit>>> placed; // kept, or made
    for (const auto& [begin, end, simple] : read) {
        if (end > stop) break;
        SheetUnit* kept = nullptr;
        if (end <= first || begin >= editEnd) {
            const auto [unit, index] = units_.unitAt(begin < first ? begin : oldOf(begin));
            if (unit && index == 0 && unit->lineCount() == end - begin) kept = unit;
        }
        if (kept)
            placed.emplace_back(kept, nullptr);
        else
            placed.emplace_back(nullptr, makeUnit(lines, begin - start, end - start, simple));
    }
    for (SheetUnit* unit : replaced) {
        if (std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == unit; }))
            continue;
        graph_.remove(*unit);
        removed.push_back(units_.remove(unit));
    }
    std::vector<std::unique_ptr<SheetUnit>> run;
    std::vector<SheetUnit*> made;
    const auto flush = [&] {
        if (run.empty()) return;
        SheetUnit* last = run.back().get();
        for (auto& unit : run)
            made.push_back(unit.get());
        units_.insert(anchor, std::move(run));
        run.clear();
        anchor = last;
    };
    for (auto& [kept, unit] : placed) {
        if (kept) {
            flush();
            anchor = kept;
            continue;
        }
        run.push_back(std::move(unit));
    }
    flush();
    for (SheetUnit* unit : made)
        graph_.mark(*unit);

    if (shift != 0) graph_.linesMovedFrom(first);
    return {start, stopOld - start, stop - start, above ? above->next : units_.first()};
}

} // namespace vell
