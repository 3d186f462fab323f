#pragma once

// What the document changed since the text last accepted, gathered over the event that changed it: the
// span the document reported, read back and compared with that text into the one edit the gate vets.
// Beside it, how the document's text is read and how text from elsewhere is put in the sheet's terms.

#include "LineRules/TextChange.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>
#include <vector>

class QTextDocument;

namespace vell {

class PendingChange {
public:
    // The document reported a change; whether it began a pending change.
    bool note(int position, int removed, int added);
    bool isPending() const { return pending_; }
    // The text is put back or laid in anew: what changed is no longer to be vetted.
    void drop() { pending_ = false; }
    // An input method's commit went in at `from`: the document reports it as a change of its whole line.
    void committedAt(int from) { from_ = from; }

    // A span of text in UTF-16 units: at `at`, `removed` units gave way to `inserted`.
    struct Replacement {
        qsizetype at = 0;
        qsizetype removed = 0;
        QString inserted;
    };
    // The pending change against `committed`, as a span of it. None when the text is as it was. It is no
    // longer pending.
    std::optional<Replacement> take(QTextDocument& document, const QString& committed);

    // The document's text with its block breaks read as "\n" (toPlainText would also turn U+00A0 into a
    // space, which the sheet must keep).
    static QString readDocument(const QTextDocument& document);
    // Every kind of line break as "\n".
    static QString normalized(const QString& text);
    // The one span in which `after` differs from `before`.
    static Replacement between(const QString& before, const QString& after);
    // A change in bytes of the UTF-8 of `shown` (`after` the text it made) as spans of `shown`; none when
    // the change does not fit it. Counted from `startUnit` of `shown`, which is `startByte` of its UTF-8
    // and lies at or before the first span.
    static std::optional<std::vector<Replacement>> inUnitsOf(const QString& shown, const TextChange& change,
                                                             std::string_view after, qsizetype startUnit = 0,
                                                             std::size_t startByte = 0);

private:
    bool pending_ = false;
    // Where the change began: the earliest place the document reported.
    int from_ = 0;
    // Where the document differs from the text last accepted: [from, to) of the document, which was
    // [from, to - grown) of that text. None when a change could not be followed.
    struct ChangedSpan {
        int from = 0;
        int to = 0;
        int grown = 0;
    };
    std::optional<ChangedSpan> span_;
};

} // namespace vell
