#include "LineRules/TextChange.h"

#include "Document/LineDiff.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vell {

namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes `a` and `b` share at their beginnings, and then at their ends (within what is left), both
// ending between characters.
struct Common {
    std::size_t prefix = 0;
    std::size_t suffix = 0;
};

Common commonEnds(std::string_view a, std::string_view b) {
    Common common;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (common.prefix < shorter && a[common.prefix] == b[common.prefix])
        ++common.prefix;
    while (common.prefix > 0 && ((common.prefix < a.size() && continuesCharacter(a[common.prefix])) ||
                                 (common.prefix < b.size() && continuesCharacter(b[common.prefix]))))
        --common.prefix;
    const std::size_t room = shorter - common.prefix;
    while (common.suffix < room && a[a.size() - 1 - common.suffix] == b[b.size() - 1 - common.suffix])
        ++common.suffix;
    while (common.suffix > 0 && continuesCharacter(a[a.size() - common.suffix]))
        --common.suffix;
    return common;
}

// The span from `a` to `b` at `at`, none when they are equal.
void addDifference(std::vector<TextSpan>& spans, std::size_t at, std::string_view a, std::string_view b) {
    if (a == b) return;
    const Common common = commonEnds(a, b);
    spans.push_back({at + common.prefix, a.size() - common.prefix - common.suffix,
                     b.size() - common.prefix - common.suffix});
}

} // namespace

TextChange TextChange::span(std::size_t at, std::size_t removed, std::size_t inserted) {
    TextChange change;
    if (removed != 0 || inserted != 0) change.spans.push_back({at, removed, inserted});
    return change;
}

TextChange TextChange::between(std::string_view before, std::string_view after) {
    TextChange change;
    if (before == after) return change;
    const Common common = commonEnds(before, after);
    std::string_view was = before.substr(common.prefix, before.size() - common.prefix - common.suffix);
    std::string_view is = after.substr(common.prefix, after.size() - common.prefix - common.suffix);
    if (std::count(was.begin(), was.end(), '\n') != std::count(is.begin(), is.end(), '\n')) {
        change.spans.push_back({common.prefix, was.size(), is.size()});
        return change;
    }
    // As many lines on either side: line by line, each line's own change.
    std::size_t at = common.prefix;
    while (true) {
        const std::size_t wasEnd = std::min(was.find('\n'), was.size());
        const std::size_t isEnd = std::min(is.find('\n'), is.size());
        addDifference(change.spans, at, was.substr(0, wasEnd), is.substr(0, isEnd));
        if (wasEnd == was.size()) break;
        at += wasEnd + 1;
        was.remove_prefix(wasEnd + 1);
        is.remove_prefix(isEnd + 1);
    }
    return change;
}

TextChange TextChange::betweenLines(std::string_view before, std::string_view after) {
    TextChange change;
    if (before == after) return change;
    // Every line with its line break: a line break is put after the last line of each text, and taken off
    // a span again that would reach past the text.
    const std::string withBreakBefore = std::string(before) + '\n';
    const std::string withBreakAfter = std::string(after) + '\n';
    const std::vector<std::string_view> oldLines = linesOf(before), newLines = linesOf(after);
    std::vector<std::uint64_t> oldHashes, newHashes;
    std::vector<std::size_t> oldStarts, newStarts;
    const auto index = [](const std::vector<std::string_view>& lines, std::string_view text,
                          std::vector<std::uint64_t>& hashes, std::vector<std::size_t>& starts) {
        hashes.reserve(lines.size());
        starts.reserve(lines.size() + 1);
        for (const std::string_view line : lines) {
            hashes.push_back(stableHash(line));
            starts.push_back(static_cast<std::size_t>(line.data() - text.data()));
        }
        starts.push_back(text.size() + 1);
    };
    index(oldLines, before, oldHashes, oldStarts);
    index(newLines, after, newHashes, newStarts);
    const std::vector<std::size_t> match = matchLines(oldHashes, newHashes);
    const auto hunk = [&](std::size_t oldFrom, std::size_t oldTo, std::size_t newFrom, std::size_t newTo) {
        if (oldFrom == oldTo && newFrom == newTo) return;
        const std::size_t first = change.spans.size();
        if (oldTo - oldFrom == newTo - newFrom) {
            // As many lines on either side: each line's own change.
            for (std::size_t k = 0; k < oldTo - oldFrom; ++k)
                addDifference(change.spans, oldStarts[oldFrom + k], oldLines[oldFrom + k],
                              newLines[newFrom + k]);
        } else {
            const std::string_view was =
                std::string_view(withBreakBefore)
                    .substr(oldStarts[oldFrom], oldStarts[oldTo] - oldStarts[oldFrom]);
            const std::string_view is =
                std::string_view(withBreakAfter)
                    .substr(newStarts[newFrom], newStarts[newTo] - newStarts[newFrom]);
            addDifference(change.spans, oldStarts[oldFrom], was, is);
        }
        for (std::size_t k = first; k < change.spans.size(); ++k) {
            TextSpan& span = change.spans[k];
            if (span.at + span.removed > before.size()) --span.at;
        }
    };
    std::size_t oldAt = 0, newAt = 0;
    for (std::size_t j = 0; j < match.size(); ++j) {
        if (match[j] == noLine) continue;
        hunk(oldAt, match[j], newAt, j);
        oldAt = match[j] + 1;
        newAt = j + 1;
    }
    hunk(oldAt, oldLines.size(), newAt, newLines.size());
    // Whole lines put in: a place at the start of a line below them keeps to its line.
    std::ptrdiff_t shift = 0;
    for (TextSpan& span : change.spans) {
        const auto end =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.at) + shift) + span.inserted;
        span.insertedEndsLine = span.inserted > 0 && end > 0 && end <= after.size() && after[end - 1] == '\n';
        shift += static_cast<std::ptrdiff_t>(span.inserted) - static_cast<std::ptrdiff_t>(span.removed);
    }
    return change;
}

std::ptrdiff_t TextChange::growth() const {
    std::ptrdiff_t grown = 0;
    for (const TextSpan& each : spans)
        grown += static_cast<std::ptrdiff_t>(each.inserted) - static_cast<std::ptrdiff_t>(each.removed);
    return grown;
}

std::size_t TextChange::follow(std::size_t place, bool beginsLine) const {
    std::ptrdiff_t shift = 0;
    const auto moved = [&shift](std::size_t at) { return static_cast<std::size_t>(at + shift); };
    for (const TextSpan& each : spans) {
        if (place < each.at) break;
        if (place == each.at) {
            const bool keepsToLine = each.removed == 0 && beginsLine && each.insertedEndsLine;
            return moved(each.at) + (keepsToLine ? each.inserted : 0);
        }
        if (place < each.at + each.removed) return moved(each.at) + each.inserted;
        shift += static_cast<std::ptrdiff_t>(each.inserted) - static_cast<std::ptrdiff_t>(each.removed);
    }
    return moved(place);
}

} // namespace vell
