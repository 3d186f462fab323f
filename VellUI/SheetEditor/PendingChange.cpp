#include "SheetEditor/PendingChange.h"

#include "LineRules/EditGate.h"
#include "Settings/QtText.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace vell {

namespace {

// The same as readDocument for [from, to) of the document.
QString readDocumentSpan(QTextDocument& document, int from, int to) {
    QTextCursor span(&document);
    span.setPosition(from);
    span.setPosition(to, QTextCursor::KeepAnchor);
    QString text = span.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

bool PendingChange::note(int position, int removed, int added) {
    if (!pending_) {
        pending_ = true;
        from_ = position;
        span_ = ChangedSpan{position, position + added, added - removed};
        return true;
    }
    from_ = std::min(from_, position);
    if (span_) {
        // The span so far, its end moved by this change, and this change's own.
        ChangedSpan& span = *span_;
        const int end =
            span.to <= position ? span.to : std::max(span.to, position + removed) - removed + added;
        span.from = std::min(span.from, position);
        span.to = std::max(end, position + added);
        span.grown += added - removed;
    }
    return false;
}

std::optional<PendingChange::Replacement> PendingChange::take(QTextDocument& document,
                                                              const QString& committed) {
    pending_ = false;
    // Only the span the document reported changed is read; without one, the whole text.
    std::optional<ChangedSpan> span = std::exchange(span_, std::nullopt);
    const qsizetype documentLength = document.characterCount() - 1;
    // A change may be reported up to the document's closing paragraph, which is not text.
    if (span && span->to > documentLength && documentLength - committed.size() == span->grown)
        span->to = static_cast<int>(documentLength);
    const bool followed = span && span->from >= 0 && span->from <= span->to && span->to <= documentLength &&
                          span->to - span->grown >= span->from &&
                          span->to - span->grown <= committed.size() &&
                          documentLength - committed.size() == span->grown;
    const qsizetype from = followed ? span->from : 0;
    const qsizetype oldEnd = followed ? span->to - span->grown : committed.size();
    const qsizetype newEnd = followed ? span->to : documentLength;
    const QString now = followed ? readDocumentSpan(document, span->from, span->to) : readDocument(document);
    const QStringView was = QStringView(committed).mid(from, oldEnd - from);
    if (now == was) return std::nullopt;
    // The change reported by the document tells where an ambiguous difference lies: Return at the end
    // of "ab" in "ab\ncd" is an insertion at 2, not at 3.
    const qsizetype limit = std::min<qsizetype>({oldEnd, newEnd, std::max<qsizetype>(from_, from)});
    qsizetype prefix = from;
    while (prefix < limit && committed[prefix] == now[prefix - from])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldEnd - prefix && suffix < newEnd - prefix &&
           committed[oldEnd - 1 - suffix] == now[newEnd - from - 1 - suffix])
        ++suffix;
    return Replacement{prefix, oldEnd - prefix - suffix, now.mid(prefix - from, newEnd - prefix - suffix)};
}

QString PendingChange::readDocument(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString PendingChange::normalized(const QString& text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\r' || unit == u'\u2028' || unit == u'\u2029' || unit == u'\u0085')
            return fromU16(EditGate::normalizedLineBreaks(toU16(text)));
    }
    return text;
}

PendingChange::Replacement PendingChange::between(const QString& before, const QString& after) {
    const qsizetype oldLength = before.size();
    const qsizetype newLength = after.size();
    qsizetype prefix = 0;
    while (prefix < oldLength && prefix < newLength && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix &&
           before[oldLength - 1 - suffix] == after[newLength - 1 - suffix])
        ++suffix;
    return {prefix, oldLength - prefix - suffix, after.mid(prefix, newLength - prefix - suffix)};
}

std::optional<std::vector<PendingChange::Replacement>>
PendingChange::inUnitsOf(const QString& shown, const TextChange& change, std::string_view after,
                         qsizetype startUnit, std::size_t startByte) {
    // The spans in UTF-16 units, read off the characters' lengths in UTF-8.
    std::vector<Replacement> replacements;
    replacements.reserve(change.spans.size());
    qsizetype unit = startUnit;
    std::size_t byte = startByte;
    const auto advanceTo = [&](std::size_t target) {
        while (byte < target && unit < shown.size()) {
            const char32_t c = shown[unit].unicode();
            const bool pair =
                QChar::isHighSurrogate(c) && unit + 1 < shown.size() && shown[unit + 1].isLowSurrogate();
            byte += pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            unit += pair ? 2 : 1;
        }
        return byte == target;
    };
    std::ptrdiff_t shift = 0;
    for (const TextSpan& span : change.spans) {
        if (!advanceTo(span.at)) return std::nullopt;
        const qsizetype at = unit;
        if (!advanceTo(span.at + span.removed)) return std::nullopt;
        const auto from = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.at) + shift);
        if (from + span.inserted > after.size()) return std::nullopt;
        replacements.push_back(
            {at, unit - at, QString::fromUtf8(after.data() + from, static_cast<qsizetype>(span.inserted))});
        shift += static_cast<std::ptrdiff_t>(span.inserted) - static_cast<std::ptrdiff_t>(span.removed);
    }
    return replacements;
}

} // namespace vell
