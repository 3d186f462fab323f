#include "LineRules/TextChange.h"

#include <algorithm>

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
            const bool keepsToLine = each.removed == 0 && beginsLine;
            return moved(each.at) + (keepsToLine ? each.inserted : 0);
        }
        if (place < each.at + each.removed) return moved(each.at) + each.inserted;
        shift += static_cast<std::ptrdiff_t>(each.inserted) - static_cast<std::ptrdiff_t>(each.removed);
    }
    return moved(place);
}

} // namespace vell
