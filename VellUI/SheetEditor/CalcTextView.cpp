#include "SheetEditor/CalcTextView.h"

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "Settings/AppSettings.h"
#include "Settings/ResultColumn.h"
#include "SheetEditor/CaretBlink.h"
#include "SheetEditor/EditorAccessible.h"
#include "SheetEditor/EditorGeometry.h"
#include "SheetEditor/LayoutDevice.h"
#include "SheetEditor/RepaintPlan.h"
#include "SheetEditor/SheetHighlighter.h"
#include "SheetEditor/SheetTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QDrag>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace vell {

CalcTextView::CalcTextView(AppSettings& settings, Appearance& appearance, QWidget* parent)
    : QTextEdit(parent), settings_(settings), appearance_(appearance), rows_(*document()),
      gutter_(appearance), answers_(settings, appearance, rows_), plots_(*document(), rows_),
      place_(*this, rows_), bands_(*this),
      caretLineNews_(
          *this, [this] { return caretLineSummary(); },
          [this](const QString& summary) { emit caretLineSaid(summary); }) {
    caretBlink_ = new CaretBlink(this);
    EditorAccessible::install();
    textLayout_ = new SheetTextLayout(document());
    document()->setDocumentLayout(textLayout_);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setTabChangesFocus(false);
    // Qt draws its caret by inverting what lies under it; the view paints one in the accent colour.
    setCursorWidth(0);
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);

    layoutDevice_ = std::make_unique<LayoutDevice>(*viewport());
    textLayout_->setPaintDevice(layoutDevice_.get());
    document()->setDocumentMargin(0);
    // Lines are laid out left to right, as sums and units are written; a right-to-left run inside a line
    // is still set right to left. Told, the layout no longer reads every line to find its direction.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    document()->setDefaultFont(editorFont());
    setFont(editorFont());
    rows_.measure(editorFont());
    setMargins();

    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        noteChange(position, removed, added);
        const int first = std::max(document()->findBlock(position).blockNumber(), 0);
        // A change that reaches the end of the text ends past the last block.
        const QTextBlock end = document()->findBlock(position + added);
        const int last = std::max(end.isValid() ? end.blockNumber() : document()->blockCount() - 1, first);
        plan_.textChanged(first, last, styling_);
        if (!styling_) {
            // A new text: the place kept in the former one means nothing in it.
            place_.letGo();
            place_.forgetPlots();
        }
    });
    textControl_ = RepaintPlan::takeRepaintsFromTextControl(*this, *textLayout_);
    if (textControl_) textControl_->installEventFilter(this);
    connect(textLayout_, &QAbstractTextDocumentLayout::update, this, &CalcTextView::repaintLaidOut);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        place_.letGo();
        rememberSelection();
        updateCaretLine();
        // The caret the view paints, where it was and where it is.
        viewport()->update(paintedCaret_);
        viewport()->update(ViewportBands::caretBox(cursorRect()));
    });
    connect(this, &QTextEdit::selectionChanged, this, &CalcTextView::rememberSelection);
    place_.attach(*textLayout_);
    runDrag = [](QDrag* drag, Qt::DropActions actions) { drag->exec(actions); };
    highlighter_ = new SheetHighlighter(document(), settings_, appearance_);
    connect(&appearance_, &Appearance::changed, viewport(), qOverload<>(&QWidget::update));
    // The decimals an answer is written with change no result, so the repaint plan sees nothing to do.
    connect(&settings_, &AppSettings::engineSettingsChanged, viewport(), qOverload<>(&QWidget::update));
    restyle();
    relayout();
}

CalcTextView::~CalcTextView() = default;

void CalcTextView::readLayoutDevice() {
    // Another screen may set the text at another resolution.
    if (layoutDevice_->read()) document()->markContentsDirty(0, document()->characterCount());
}

QFont CalcTextView::editorFont() const {
    return Fonts::monospacedDigits(Fonts::editorTextSize(settings_.textSize()), QFont::Normal);
}

void CalcTextView::applyEditorFont() {
    const ViewAnchor kept = anchor();
    const double rowPitchBefore = rows_.pitch();
    document()->setDefaultFont(editorFont());
    setFont(editorFont());
    rows_.measure(editorFont());
    setMargins();
    plan_.restyleAll();
    restyle();
    // The same line at the top, or the caret's, however tall the rows became.
    const double scale = rowPitchBefore > 0 && rows_.pitch() > 0 ? rows_.pitch() / rowPitchBefore : 1;
    restore(ViewAnchor{kept.line, kept.offset * scale, kept.caret});
    viewport()->update();
}

void CalcTextView::setMargins() {
    // The first row of text stands textInsetY below the top, the last as far above the bottom, whatever
    // room a row of the pitch leaves above and below its text.
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(EditorGeometry::textOriginX);
    frame.setTopMargin(EditorGeometry::textInsetY - rows_.inset());
    frame.setBottomMargin(EditorGeometry::textInsetY + rows_.inset());
    frame.setRightMargin(0);
    document()->rootFrame()->setFrameFormat(frame);
}

// --- State -------------------------------------------------------------------------------------------

void CalcTextView::setResults(std::vector<LineResult> results) {
    setResults(std::make_shared<const SheetResults>(std::move(results)));
}

void CalcTextView::setResults(Results results) {
    if (!results) results = std::make_shared<const SheetResults>();
    if (results->sameVersion(*results_)) return;
    const auto [firstInSight, lastInSight] = linesInSight();
    const RepaintPlan::NewResults repaint = plan_.takeResults(*results_, *results, firstInSight, lastInSight);
    for (const std::int64_t line : repaint.answers) {
        // The answer, right of the divider; the text is the layout's to repaint.
        const QRectF row = lineRect(line);
        bands_.band(dividerX() + 1, viewport()->width(), row.top(), row.bottom());
        if (const auto plot = plotRect(line)) bands_.rows(plot->top(), plot->bottom());
    }
    if (repaint.rowsFrom) {
        const QRectF row = lineRect(*repaint.rowsFrom);
        if (!row.isNull()) bands_.rows(row.top(), toDocument(QPointF(0, viewport()->height())).y());
    }
    results_ = std::move(results);
    // Lines whose text changes from here on are coloured by these results at once.
    highlighter_->takeResults(results_);
    caretLineNews_.tell();
}

void CalcTextView::setLockedLines(std::set<std::int64_t> lines) {
    if (lines == lockedLines_) return;
    lockedLines_ = std::move(lines);
    viewport()->update();
}

void CalcTextView::setShowsPlots(bool shows) {
    if (plots_.shown() == shows) return;
    place_.keepForPlots();
    plots_.setShown(shows);
    plan_.restyleAll();
    viewport()->update();
}

std::int64_t CalcTextView::caretPosition() const {
    return textCursor().selectionStart();
}

void CalcTextView::setCaret(std::int64_t offset, bool scrollIntoView) {
    const int position = static_cast<int>(std::clamp<std::int64_t>(offset, 0, committed_.size()));
    const int scroll = verticalScrollBar()->value();
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    if (scrollIntoView)
        ensureCursorVisible();
    else
        verticalScrollBar()->setValue(scroll);
    updateCaretLine();
}

void CalcTextView::updateCaretLine() {
    const std::int64_t line = document()->findBlock(textCursor().selectionStart()).blockNumber();
    if (caretLine_ == line) return;
    // The caret's line number is drawn bold.
    for (const std::optional<std::int64_t> numbered : {caretLine_, std::optional<std::int64_t>(line)}) {
        if (!numbered) continue;
        const QRectF row = lineRect(*numbered);
        if (!row.isNull()) bands_.band(0, EditorGeometry::gutterWidth, row.top(), row.bottom() + 1);
    }
    caretLine_ = line;
    caretLineNews_.tellSoon();
}

QString CalcTextView::caretLineSummary() const {
    return AnswerColumn::spokenLine(*results_, caretLine_.value_or(textCursor().blockNumber()));
}

void CalcTextView::repaintLaidOut(const QRectF& rect) {
    bands_.laidOut(plan_.laidOut(rect, *document(), textLayout_->lastChangeMovedLines()),
                   EditorGeometry::textOriginX - 4, lineWrapColumnOrWidth() + 4);
}

std::pair<std::int64_t, std::int64_t> CalcTextView::linesInSight() const {
    if (document()->isEmpty() && results_->empty()) return {0, -1};
    const double top = toDocument(QPointF(0, 0)).y();
    return {rows_.firstBlockNear(top).blockNumber(),
            rows_.blockAtHeight(top + viewport()->height()).blockNumber()};
}

// --- Styling and layout ------------------------------------------------------------------------------

void CalcTextView::restyle() {
    const auto [blocks, everyBlock] = plan_.takeRestyle(document()->blockCount());
    const auto roomOf = [this](std::size_t line) { return plotRoomOf(line); };
    const SheetRows::Stale stale =
        rows_.staleBlocks(blocks, roomOf, [this](const QTextBlock& block, int line) {
            return highlighter_->isStale(block, line);
        });
    bool longLines = stale.longLines;
    // Rows break anywhere while some line is long: after a change elsewhere, whether one still is.
    if (!longLines && !everyBlock && wordWrapMode() == QTextOption::WrapAnywhere) {
        for (QTextBlock line = document()->begin(); line.isValid() && !longLines; line = line.next())
            longLines = line.length() > EditorGeometry::longLine + 1;
    }
    wrapForLongLines(longLines);
    ownChange_ = true;
    styling_ = true;
    rows_.styleBlocks(*document(), stale.blocks, roomOf);
    ownChange_ = false;
    styling_ = false;
    place_.restoreAfterPlots();
}

void CalcTextView::wrapForLongLines(bool longLines) {
    // Wrapping at word boundaries looks for a boundary to the end of the line for every row it makes:
    // a line of a megabyte without spaces would take minutes. While the text holds such a line, rows
    // break at any character.
    const QTextOption::WrapMode wanted =
        longLines ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != wanted) setWordWrapMode(wanted);
}

void CalcTextView::relayout() {
    relayout(std::nullopt);
}

bool CalcTextView::relayout(std::optional<ViewAnchor> kept) {
    const double available = viewport()->width();
    if (available <= 1) return false;
    const double wanted =
        EditorGeometry::textOriginX +
        std::max(1.0, available - EditorGeometry::textOriginX - columnWidth() - EditorGeometry::rightReserve);
    const int width = static_cast<int>(std::lround(wanted));
    bool laidOutAnew = false;
    if (std::abs(lineWrapColumnOrWidth() - wanted) > 0.5) {
        // Every line is laid out again, the rows far from sight a few milliseconds at a time: where
        // lines wrap otherwise, or plots above make rows tall, the view would slide away meanwhile.
        if (!kept) kept = anchor();
        setLineWrapColumnOrWidth(width);
        restore(*kept);
        laidOutAnew = true;
    }
    // The divider and the answers move with the column.
    if (plan_.layOutFor(viewport()->width(), columnWidth())) viewport()->update();
    return laidOutAnew;
}

void CalcTextView::resizeEvent(QResizeEvent* event) {
    // The viewport's sizes: the place is taken as it was in sight before.
    std::optional<ViewAnchor> kept;
    if (event->oldSize().isValid() && event->oldSize() != event->size())
        kept = place_.in(event->oldSize().height());
    QTextEdit::resizeEvent(event);
    // Made shorter, the view would keep its top and let the caret's line slip below its edge: the
    // caret's line that was in sight stays in sight, whatever changed.
    if (!relayout(kept) && kept && kept->caret) restore(*kept);
}

void CalcTextView::focusInEvent(QFocusEvent* event) {
    caretBlink_->input();
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void CalcTextView::focusOutEvent(QFocusEvent* event) {
    caretBlink_->letGo();
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}

void CalcTextView::setBlinkTimeout(std::chrono::milliseconds timeout) {
    caretBlink_->setTimeout(timeout);
}

// --- Geometry ----------------------------------------------------------------------------------------

QPointF CalcTextView::toDocument(QPointF viewportPoint) const {
    return viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

} // namespace vell
