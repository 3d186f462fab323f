#pragma once

// The text view of one sheet: the text lies between a gutter of line numbers and locks on the left
// and the answer column on the right, plots are drawn in the room under their lines, every proposed
// change goes through the edit gate, and the mouse toggles locks, resizes the column, turns surfaces
// and clicks or drags answers out.
//
// The view owns and wires its parts, each in a file of its own: the gutter (EditorGutter), the answer
// column (AnswerColumn), the plots (EditorPlots), where the rows stand (SheetRows), what to style
// and paint again (RepaintPlan) and where (ViewportBands), and what a screen reader is told of the
// caret's line (CaretLineNews). Its own roles: CalcTextView.cpp (state, styling and layout),
// CalcTextEditing.cpp (the edit road), CalcTextPainting.cpp (the paint, the pointer) and
// CalcTextMenus.cpp.

#include "LineRules/EditGate.h"
#include "LineRules/TextChange.h"
#include "Sheet/LineResult.h"
#include "Sheet/SheetResults.h"
#include "SheetEditor/AcceptedEdit.h"
#include "SheetEditor/AnswerColumn.h"
#include "SheetEditor/CaretLineNews.h"
#include "SheetEditor/EditorGutter.h"
#include "SheetEditor/EditorPlots.h"
#include "SheetEditor/PendingChange.h"
#include "SheetEditor/RepaintPlan.h"
#include "SheetEditor/SheetRows.h"
#include "SheetEditor/Utf8Mark.h"
#include "SheetEditor/ViewPlace.h"
#include "SheetEditor/ViewportBands.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTextEdit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QDrag;
class QMenu;

namespace vell {

class AppSettings;
class Appearance;
class CaretBlink;
class LayoutDevice;
class SheetHighlighter;
class SheetTextLayout;

class CalcTextView : public QTextEdit {
    Q_OBJECT

public:
    CalcTextView(AppSettings& settings, Appearance& appearance, QWidget* parent = nullptr);
    ~CalcTextView() override;

    // How long after the last input the caret stops blinking (CaretBlink::defaultTimeout).
    void setBlinkTimeout(std::chrono::milliseconds timeout);

    // The caret rectangle is as wide as the caret the view paints: input methods ignore an empty one and
    // would open their candidate window at the screen's corner.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    using QTextEdit::inputMethodQuery;

    // The text as the sheet holds it: lines separated by "\n".
    const QString& text() const { return committed_; }
    std::u16string text16() const;
    // The same, read in place: valid until the text changes.
    std::u16string_view text16View() const;
    // The length in UTF-8 of the text before the offset, as the sheet holds it: none when a surrogate
    // there or before it is not half of a pair. Counted on from the offset asked for last, where the
    // next key is typed, not from the start.
    std::optional<std::size_t> utf8Offset(qsizetype offset) const;
    // Text from the store: only the span that differs is replaced, so margins, formats and the scroll
    // position stay. It is not vetted and not announced as an edit.
    void replaceText(const QString& text);
    // A change made elsewhere (another window, a merge, an undo) of the text the view shows: `change` in
    // bytes of that text, `after` the text it made. Each span is replaced in place, not vetted and not
    // announced; the caret, the selection and the line at the top of the view keep to the text beside
    // them (TextChange::follow). False, and nothing changes, when the change does not fit the text shown.
    bool followChange(const TextChange& change, std::string_view after);
    // A sheet newly shown: its whole text in place of the former one, the caret and the scroll
    // position at the start. Not vetted and not announced as an edit.
    void loadText(const QString& text);

    using Results = std::shared_ptr<const SheetResults>;
    using Edit = AcceptedEdit;

    const SheetResults& results() const { return *results_; }
    // The answers that changed are drawn again, and the lines whose look changed with them (a note, a
    // plot's room) are styled again at the next restyle().
    void setResults(Results results);
    void setResults(std::vector<LineResult> results);
    const std::set<std::int64_t>& lockedLines() const { return lockedLines_; }
    void setLockedLines(std::set<std::int64_t> lines);
    bool showsPlots() const { return plots_.shown(); }
    void setShowsPlots(bool shows);

    std::int64_t caretPosition() const;
    // Empty selection at the offset, cut into the text.
    void setCaret(std::int64_t offset, bool scrollIntoView);
    std::optional<std::int64_t> caretLine() const { return caretLine_; }
    void updateCaretLine();
    // The caret's line as a screen reader says it (AnswerColumn::spokenLine): the view's accessible
    // description, told as changed whenever the caret moves to another line or its answer changes
    // (CaretLineNews).
    QString caretLineSummary() const;
    std::optional<std::int64_t> hoveredResultLine() const { return answers_.hoveredLine(); }

    // Syntax colours for the results, line height and plot room of the blocks that may need them: those
    // the text or the results changed since the last restyle, every block after a change of font,
    // plots shown or text loaded. Set only where they changed.
    void restyle();
    // The editor's font for the text size now, and every line laid out at its pitch.
    void applyEditorFont();
    // From one row of text to the next: a row of the editor's font and the spacing under it.
    double rowPitch() const { return rows_.pitch(); }
    // The text runs 50 + W − 50 − C − 42 wide, W the viewport's width, C the column's as shown (at least
    // 160 while the column can give way). Laid out for another width, the view keeps its place.
    void relayout();

    // The view's place in the text: the caret's line while the caret is in sight, else the line at the
    // view's top; while a place is held (see restore), that place.
    using ViewAnchor = ViewPlace::Anchor;
    ViewAnchor anchor() const { return place_.now(); }
    // Scrolls the anchor's line back to where it stood, after its lines were laid out anew, and holds
    // it there while the layout settles the heights of the rest a few milliseconds at a time. Moving
    // the caret, scrolling and a change of the text let go.
    void restore(const ViewAnchor& anchor) { place_.restore(anchor); }
    // The answer column's width as shown: the stored one, narrower while the viewport has no room for it
    // beside 160 of text, down to the narrowest column.
    double columnWidth() const { return answers_.width(viewport()->width()); }
    // Where the divider between text and answers lies, in viewport coordinates.
    double dividerX() const { return columns().divider(); }
    // Where the divider runs down the viewport as last painted, top to bottom (viewport coordinates):
    // it stops above each surface in sight and goes on below it.
    using Runs = std::vector<std::pair<double, double>>;
    const Runs& dividerRuns() const { return dividerRuns_; }

    // Types `text` over the selection, as the keyboard would (through the edit gate). False when the
    // gate refused it (with its beep); true when it was taken, or is to be vetted once the event that
    // called this is done.
    bool typeText(const QString& text);
    // The editor's own replacement of the whole text (sign toggle, answer references): vetted with
    // the lock check skipped, then the caret put at `caret`. False when the gate refused it (with its
    // beep) or nothing changed.
    bool replaceWhole(const std::u16string& text, std::int64_t caret);
    // Return: a new line with the indent of the line, four spaces more after a ":".
    void insertNewline();

    // --- Geometry, in document coordinates (the viewport's plus the scroll offset)

    // The line's first visual row with its spacing; a one-line block also takes the room below it.
    QRectF lineRect(std::int64_t line) const { return rows_.lineRect(line); }
    QPointF toDocument(QPointF viewportPoint) const;

    QFont editorFont() const;
    const Appearance& appearance() const { return appearance_; }

    // --- Plots, in document coordinates

    // Where the plot of a line lies: 6 below the last row of its line; none when the line shows no plot.
    std::optional<QRectF> plotRect(std::int64_t line) const {
        return plots_.rect(*results_, line, columns());
    }
    // Where every surface lies, in line order, with the titles their angles are kept by.
    const std::vector<EditorPlots::PlotBox>& plotBoxes() const { return plots_.boxes(*results_, columns()); }
    bool isRotating() const { return plots_.isRotating(); }

    // The menu a right click at that viewport point opens; the caller owns it.
    QMenu* contextMenuAt(QPoint viewportPoint);
    // Starts dragging that name out as plain text, copy only.
    void beginResultDrag(const QString& name, QPointF viewportPoint);
    // Runs a prepared drag with the operations it offers; tests replace it to look at the drag instead.
    std::function<void(QDrag*, Qt::DropActions)> runDrag;

    // What the answer column shows for a line.
    std::optional<AnswerColumn::Answer> answerFor(std::int64_t line) const {
        return answers_.answerFor(*results_, line, columnWidth());
    }

signals:
    // An accepted change, to be written into the sheet: the span it replaced, none when it replaced the
    // whole text.
    void textEdited(const std::optional<vell::AcceptedEdit>& edit);
    void lockToggleRequested(qint64 line);
    void nameRequested(qint64 line);
    void answerClicked(qint64 line);
    void answerDragRequested(qint64 line, QPointF viewportPoint);
    // A drag on the divider proposes a new column width for the view's width.
    void columnResizeRequested(double width, double available);
    void undoRequested();
    void redoRequested();
    // A change was refused, with the beep, because the sheet would have become too large to edit.
    void tooLargeEditRefused();
    // A paint drew the divider along other runs than the paint before (see dividerRuns()).
    void dividerRunsChanged();
    // What a screen reader hears of the caret's line changed (caretLineSummary()): the caret went to
    // another line or its answer changed. Told to a screen reader as a change of the description.
    void caretLineSaid(const QString& summary);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Shows a cut answer whole where the pointer rests on it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // --- State, styling and layout (CalcTextView.cpp)

    // The gutter on the left and the room above and below the text, as root frame margins.
    void setMargins();
    // The room under a line for its plot: none when it shows none.
    double plotRoomOf(std::size_t line) const { return plots_.roomUnder(*results_, line); }
    EditorGeometry::Columns columns() const {
        return {static_cast<double>(viewport()->width()), columnWidth()};
    }
    void wrapForLongLines(bool longLines);
    // Repaints what the layout laid out again (`rect`, document coordinates): the text of the lines
    // that changed where no line moved, else every row from there on, numbers and answers along.
    void repaintLaidOut(const QRectF& rect);
    // Whether the lines were laid out anew (and `kept`, else the place now, restored).
    bool relayout(std::optional<ViewAnchor> kept);
    // The caret blinks while the user types, and stops a while after the last input.
    CaretBlink* caretBlink_ = nullptr;
    // The lines whose rows lie in sight, first to last (none when the view shows no line).
    std::pair<std::int64_t, std::int64_t> linesInSight() const;
    // The line whose value lies under the point (viewport coordinates).
    std::optional<std::int64_t> resultLineAt(QPointF point) const;

    AppSettings& settings_;
    Appearance& appearance_;
    std::unique_ptr<LayoutDevice> layoutDevice_;
    // After the view came onto a screen.
    void readLayoutDevice();
    SheetHighlighter* highlighter_ = nullptr;
    Results results_ = std::make_shared<const SheetResults>();
    RepaintPlan plan_;
    bool styling_ = false;
    SheetTextLayout* textLayout_ = nullptr; // the document's
    SheetRows rows_;
    EditorGutter gutter_;
    AnswerColumn answers_;
    EditorPlots plots_;
    ViewPlace place_;
    ViewportBands bands_;
    // Where the caret was painted last (viewport coordinates).
    QRect paintedCaret_;
    QObject* textControl_ = nullptr; // Qt's, inside the view
    std::set<std::int64_t> lockedLines_;
    std::optional<std::int64_t> caretLine_;
    CaretLineNews caretLineNews_;

    // --- The edit road (CalcTextEditing.cpp)

    struct Selection {
        int anchor = 0;
        int position = 0;
    };
    void noteChange(int position, int removed, int added);
    void rememberSelection();
    // Runs the gate over what changed since the last accepted text, at the end of the event that made it.
    void vetPendingChange();
    // The beep of a refused change, and the reason told when the beep alone does not tell it.
    void refused(EditGate::Verdict verdict);
    // Replaces a span of the document without it counting as an edit.
    void replaceSpan(int from, int length, const QString& text);
    // Text from elsewhere, in UTF-16 units of the text shown, ascending and apart, laid in as one edit
    // that the selection and the view's top line follow.
    void replaceInPlace(const std::vector<PendingChange::Replacement>& replacements);
    void setTextSelection(Selection selection);

    // The text last accepted (or taken from the store).
    QString committed_;
    // Its size in UTF-8 (EditGate::utf8Size), kept as it changes, so that the gate need not count it.
    std::size_t committedBytes_ = 0;
    // A place in that text whose UTF-8 offset is known.
    mutable Utf8Mark mark_;
    // The text becomes `text` whole.
    void takeWhole(const QString& text);
    // `removed` units at `at` of the text give way to `inserted`; its size and mark follow.
    void replaceCommitted(qsizetype at, qsizetype removed, const QString& inserted);
    int eventDepth_ = 0;
    bool ownChange_ = false;
    bool lastChangeRefused_ = false;
    PendingChange pending_;
    Selection selectionBefore_;

    // --- Painting and the pointer (CalcTextPainting.cpp)

    // `region`: what is repainted, in document coordinates.
    void paintDecorations(QPainter& painter, const QRegion& region);
    Runs dividerRuns_;
    void updateHover(QPointF viewportPoint);
    void updateCursorShape(QPointF viewportPoint);
};

} // namespace vell
