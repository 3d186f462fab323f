#pragma once

// What the editor styles and paints again after a change, kept beside the sheet's text layout: the
// blocks the text changed since the last restyle, the lines whose look new results change, the answers
// in sight that changed, what the layout laid out again and the widths it last laid the lines out for.
// The view carries the plan out; Qt's text control, which would repaint whole widths, is kept out of it.

#include "Sheet/LineResult.h"
#include "Sheet/SheetResults.h"

#include <QRectF>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QAbstractTextDocumentLayout;
class QObject;
class QTextDocument;
class QTextEdit;

namespace vell {

class RepaintPlan {
public:
    // The document changed blocks `first` to `last`: they are styled again at the next restyle, unless
    // the change is the view's own styling, and the last change of the text is remembered for the next
    // results.
    void textChanged(int first, int last, bool styling);
    // The next restyle looks at every block: a new font, plots shown or hidden, a text loaded.
    void restyleAll() { restyleAll_ = true; }

    // The blocks the next restyle is to look at, ascending (all of them, or those changed since the
    // last one); taken, they are forgotten.
    struct Restyle {
        std::vector<int> blocks;
        bool everyBlock = false;
    };
    Restyle takeRestyle(int blockCount);

    // What new results in place of `before` repaint, the lines in sight being `firstInSight` to
    // `lastInSight`: the answers of those lines that changed (the plots under them along), and when
    // the number of lines changed, every row from the first line past the shorter list on.
    struct NewResults {
        std::vector<std::int64_t> answers;
        std::optional<std::int64_t> rowsFrom;
    };
    // Lines whose kind changes with them (a note, a plot's room) are styled again at the next restyle.
    // After a single change of the text, a line below it is compared with the line it was, so that
    // Return does not restyle every line below. Results made from `before` tell which lines changed:
    // only those are compared, and the lines in sight.
    NewResults takeResults(const SheetResults& before, const SheetResults& after, std::int64_t firstInSight,
                           std::int64_t lastInSight);

    // What to repaint of what the layout laid out again (`rect`, document coordinates): where no line
    // moved, the text of the lines that changed, from the top of the first to the top of the line after
    // the last; else every row the layout names; everything when it names none.
    struct LaidOut {
        enum class Kind {
            everything,
            rows,
            text
        };
        Kind kind = Kind::everything;
        double top = 0;
        double bottom = 0;
    };
    LaidOut laidOut(const QRectF& rect, const QTextDocument& document, bool linesMoved);

    // Whether the lines were last laid out for another width of the view or of the answer column;
    // remembers these.
    bool layOutFor(int viewWidth, double columnWidth);

    // Qt's text control inside `edit` repaints the lines around every change the layout reports, the
    // whole width along, where the plan repaints only what changed: it no longer hears the layout. The
    // control is private to Qt and found by its class name; none, and nothing done, when Qt has no
    // class of that name any more.
    static QObject* takeRepaintsFromTextControl(QTextEdit& edit, QAbstractTextDocumentLayout& layout);
    static constexpr const char* textControlClass = "QWidgetTextControl";

private:
    bool restyleAll_ = true;
    // Spans of block numbers (first, last) the next restyle looks at.
    std::vector<std::pair<int, int>> restyleSpans_;
    // The text's changes since the last results, and the blocks the last one left (first, last).
    int editsSinceResults_ = 0;
    std::optional<std::pair<int, int>> editSinceResults_;
    // The blocks changed since the layout last said what it laid out.
    std::optional<std::pair<int, int>> changedBlocks_;
    std::pair<int, double> laidOutFor_{-1, -1};
};

} // namespace vell
