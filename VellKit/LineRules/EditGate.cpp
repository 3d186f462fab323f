#include "LineRules/EditGate.h"

#include "Document/SheetSize.h"

#include <algorithm>

namespace vell {

namespace {

// Counts UTF-8 bytes over pieces of text read one after another, as utf8Size counts them whole: a high
// surrogate at the end of a piece waits for the first unit of the next.
class Utf8Count {
public:
    void add(std::u16string_view text) {
        for (const char16_t unit : text) {
            if (highPending_) {
                highPending_ = false;
                if (unit >= 0xDC00 && unit < 0xE000) {
                    bytes_ += 4;
                    continue;
                }
                bytes_ += 3;
            }
            if (unit < 0x80)
                ++bytes_;
            else if (unit < 0x800)
                bytes_ += 2;
            else if (unit >= 0xD800 && unit < 0xDC00)
                highPending_ = true;
            else
                bytes_ += 3;
        }
    }
    std::size_t bytes() const { return bytes_ + (highPending_ ? 3 : 0); }

private:
    std::size_t bytes_ = 0;
    bool highPending_ = false;
};

// No unit takes more than three bytes in UTF-8: a text of that many units fits that many bytes.
constexpr std::size_t unitsThatAlwaysFit(std::size_t bytes) {
    return bytes / 3;
}

// Whether the text, its range replaced by the insertion, stays within SheetSize's limits. The text itself
// is within them, so only the lines the change touches can pass the line's limit; short texts and lines
// are passed without counting their bytes.
// With the text's size known, the size it would have is that and the change's difference.
bool fitsAfter(std::u16string_view text, TextRange range, std::u16string_view insertion,
               std::optional<std::size_t> textBytes) {
    const auto from = static_cast<std::size_t>(range.location);
    const auto to = from + static_cast<std::size_t>(range.length);
    const std::u16string_view before = text.substr(0, from);
    const std::u16string_view after = text.substr(to);
    if (textBytes) {
        const auto bytes =
            static_cast<std::ptrdiff_t>(*textBytes) + EditGate::utf8SizeChange(text, range, insertion);
        if (bytes > static_cast<std::ptrdiff_t>(SheetSize::maxSheetBytes)) return false;
    } else if (before.size() + insertion.size() + after.size() >
                   unitsThatAlwaysFit(SheetSize::maxSheetBytes) &&
               EditGate::utf8Size(before) + EditGate::utf8Size(insertion) + EditGate::utf8Size(after) >
                   SheetSize::maxSheetBytes) {
        return false;
    }

    // The touched lines: from the start of the range's first line to the end of its last one.
    const std::size_t lastBreak = before.rfind(u'\n');
    const std::u16string_view head =
        before.substr(lastBreak == std::u16string_view::npos ? 0 : lastBreak + 1);
    const std::u16string_view tail = after.substr(0, std::min(after.find(u'\n'), after.size()));
    if (head.size() + insertion.size() + tail.size() <= unitsThatAlwaysFit(SheetSize::maxLineBytes))
        return true;
    std::size_t line = EditGate::utf8Size(head);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(insertion.find(u'\n', start), insertion.size());
        line += EditGate::utf8Size(insertion.substr(start, end - start));
        if (end == insertion.size()) break;
        if (line > SheetSize::maxLineBytes) return false;
        line = 0;
        start = end + 1;
    }
    return line + EditGate::utf8Size(tail) <= SheetSize::maxLineBytes;
}

// The decision for a change that touches no locked line, before its size is weighed.
EditGate::Decision decide(std::u16string_view text, TextRange range, std::u16string_view replacement,
                          const EditGate::Options& options) {
    using Decision = EditGate::Decision;
    using Verdict = EditGate::Verdict;
    std::u16string insertion = EditGate::normalizedLineBreaks(replacement);
    bool changed = insertion != replacement;
    if (insertion == u"*") {
        if (auto sign = LineEditor::multiplySignInsertion(text, range.location)) {
            insertion = std::move(*sign);
            changed = true;
        }
    }
    if (options.groupsDigits) {
        if (auto regrouping = LineEditor::digitGrouping(text, range, insertion))
            return Decision{Verdict::replace, regrouping->range, std::move(regrouping->text),
                            regrouping->location};
    }
    if (!changed) return Decision{Verdict::allow, range, {}, range.location};
    const auto caret = range.location + static_cast<std::int64_t>(insertion.size());
    return Decision{Verdict::replace, range, std::move(insertion), caret};
}

} // namespace

std::size_t EditGate::utf8Size(std::u16string_view text) {
    Utf8Count count;
    count.add(text);
    return count.bytes();
}

std::ptrdiff_t EditGate::utf8SizeChange(std::u16string_view text, TextRange range,
                                        std::u16string_view insertion) {
    // A unit's bytes depend on the units beside it (a surrogate pair is counted at its high half), so
    // the unit on either side of the range is counted with it, before and after: what lies further out
    // counts the same in both.
    const auto from = static_cast<std::size_t>(
        std::clamp<std::int64_t>(range.location, 0, static_cast<std::int64_t>(text.size())));
    const auto to = std::clamp<std::size_t>(
        from + static_cast<std::size_t>(std::max<std::int64_t>(range.length, 0)), from, text.size());
    const std::size_t left = from > 0 ? from - 1 : from;
    const std::size_t right = to < text.size() ? to + 1 : to;
    Utf8Count before;
    before.add(text.substr(left, right - left));
    Utf8Count after;
    after.add(text.substr(left, from - left));
    after.add(insertion);
    after.add(text.substr(to, right - to));
    return static_cast<std::ptrdiff_t>(after.bytes()) - static_cast<std::ptrdiff_t>(before.bytes());
}

std::u16string EditGate::normalizedLineBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out.push_back(u'\n');
        } else if (c == u'\u2028' || c == u'\u2029' || c == u'\u0085') {
            out.push_back(u'\n');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

EditGate::Decision EditGate::vet(std::u16string_view text, TextRange range, std::u16string_view replacement,
                                 const Options& options, std::optional<std::size_t> textBytes) {
    if (!options.bypassLockCheck && LineEditor::editTouchesLockedLine(text, range, options.lockedLines))
        return Decision{Verdict::refuse, range, {}, range.location};
    range.location = std::clamp<std::int64_t>(range.location, 0, static_cast<std::int64_t>(text.size()));
    range.length =
        std::clamp<std::int64_t>(range.length, 0, static_cast<std::int64_t>(text.size()) - range.location);
    Decision decision = decide(text, range, replacement, options);
    const bool fits = decision.verdict == Verdict::allow
                          ? fitsAfter(text, range, replacement, textBytes)
                          : fitsAfter(text, decision.range, decision.text, textBytes);
    if (!fits) return Decision{Verdict::tooLarge, range, {}, range.location};
    return decision;
}

} // namespace vell
