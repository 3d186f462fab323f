// The paint and the pointer: the view paints its parts around the text and its own caret, and hands
// the pointer to the part it is over: it turns surfaces, hovers, clicks and drags answers out, resizes
// the answer column at the divider and toggles locks in the gutter.

#include "Appearance/Appearance.h"
#include "SheetEditor/CalcTextView.h"
#include "SheetEditor/CaretBlink.h"
#include "SheetEditor/EditorPalette.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vell {

// Paints the text through QTextEdit, then draws the gutter, the answer column, the divider and the
// surfaces over it in document coordinates, and last the accent caret in viewport coordinates.
// Painting also stores two results that later steps read: dividerRuns_, the stretches of viewport
// height where the divider line shows, which updateCursorShape tests against the pointer; and
// paintedCaret_, the box of the caret just drawn, so the next caret move can repaint it. A left
// press goes in turn to the surfaces, the divider, the gutter, the answers and last the text. Move
// and release check the same holders in the same order, so whichever part took the press keeps the
// whole gesture.
void CalcTextView::paintEvent(QPaintEvent* event) {
    const bool dark = appearance_.isDark();
    QPalette colours = palette();
    const QColor background = EditorPalette::background.resolve(dark);
    // Compared first, so the palette is only set when the appearance changed and not on every
    // paint.
    if (colours.color(QPalette::Base) != background) {
        colours.setColor(QPalette::Base, background);
        colours.setColor(QPalette::Window, background);
        colours.setColor(QPalette::Text, EditorPalette::text.resolve(dark));
        setPalette(colours);
        viewport()->setPalette(colours);
    }
    // The text goes down first so the decorations and the caret lie on top of it.
    QTextEdit::paintEvent(event);

    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF offset = toDocument(QPointF(0, 0));
    painter.translate(-offset);
    paintDecorations(painter, event->region().translated(offset.toPoint()));

    // The constructor sets the cursor width to 0, so this is the only caret drawn, and it is
    // hidden while text is selected.
    if (hasFocus() && !textCursor().hasSelection()) {
        const QRect caret = cursorRect();
        // cursorRect is in viewport coordinates, so the document translation is undone first.
        painter.resetTransform();
        painter.fillRect(
            EditorGeometry::onDevicePixels(
                QRectF(caret.left(), caret.top(), EditorGeometry::caretWidth, caret.height()), painter),
            EditorPalette::accent.resolve(dark));
        paintedCaret_ = ViewportBands::caretBox(caret);
    }
}

void CalcTextView::paintDecorations(QPainter& painter, const QRegion& region) {
    const QRectF dirty = region.boundingRect();
    const EditorGeometry::Columns columns = this->columns();
    const double top = toDocument(QPointF(0, 0)).y();
    const double bottom = top + viewport()->height();
    // Vertical spans in document coordinates where surfaces lie over the divider's track.
    const std::vector<std::pair<double, double>> surfaces =
        plots_.surfacesBetween(top, bottom, *results_, columns);
    answers_.paintDivider(painter, columns, top, bottom, surfaces);
    // The grip over the divider goes where the line is: told when the runs of the line changed.
    Runs runs = AnswerColumn::dividerRuns(top, bottom, surfaces);
    // Moved to viewport coordinates because updateCursorShape compares them with pointer
    // positions: with top 200, a run from 250 to 300 becomes 50 to 100.
    for (auto& run : runs)
        run = {run.first - top, run.second - top};
    // Emitting only on a change keeps the signal from firing on every paint.
    if (runs != dividerRuns_) {
        dividerRuns_ = std::move(runs);
        emit dividerRunsChanged();
    }
    // Only the rows near the dirty area are fetched and painted.
    const std::vector<SheetRows::Row> rows = rows_.rowsNear(dirty.top(), dirty.bottom());
    gutter_.paint(painter, rows, region, lockedLines_, caretLine_);
    answers_.paint(painter, rows, region, columns, *results_);
    plots_.paint(painter, region, QRectF(toDocument(QPointF(0, 0)), QSizeF(viewport()->size())), *results_,
                 columns, appearance_.isDark());
}

// --- The pointer -------------------------------------------------------------------------------------

std::optional<std::int64_t> CalcTextView::resultLineAt(QPointF point) const {
    // The scroll offset's y lets the answer column map the viewport point to a document row.
    return answers_.valueLineAt(point, toDocument(QPointF(0, 0)).y(), columns(), *results_);
}

void CalcTextView::updateHover(QPointF viewportPoint) {
    // Repaints only when hover reports that the hovered line changed.
    if (answers_.hover(resultLineAt(viewportPoint))) viewport()->update();
}

void CalcTextView::updateCursorShape(QPointF point) {
    const EditorGeometry::Columns columns = this->columns();
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (answers_.contains(point, columns) || EditorGutter::contains(point)) shape = Qt::PointingHandCursor;
    // Over a surface the pointer turns the surface, also where the divider would run.
    const bool onLine = std::any_of(dividerRuns_.begin(), dividerRuns_.end(), [&point](const auto& run) {
        return point.y() >= run.first && point.y() < run.second;
    });
    // Checked last so it overrides the hand, but only where the divider line is painted, not
    // across a surface lying over it.
    if (AnswerColumn::onDivider(point, columns) && onLine) shape = Qt::SizeHorCursor;
    // The cursor is only set when its shape differs.
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

bool CalcTextView::eventFilter(QObject* watched, QEvent* event) {
    // Blink timer events of the text control go to CaretBlink, which keeps the caret blinking
    // without Qt repainting the area under it.
    if (watched == textControl_ && event->type() == QEvent::Timer)
        return CaretBlink::withoutRepaint(*textControl_, *viewport(), event);
    if (watched != viewport() || event->type() != QEvent::ToolTip)
        return QTextEdit::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto tip = answers_.tipAt(help->pos(), toDocument(QPointF(0, 0)).y(), columns(), *results_);
    // Returning false lets the viewport handle a tooltip request where no answer has a tip.
    if (!tip) return false;
    QToolTip::showText(help->globalPos(), tip->text, viewport(), tip->zone);
    return true;
}

void CalcTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QTextEdit::mousePressEvent(event);
    const QPointF point = event->position();
    // Surfaces come first, so a press on a surface lying over the divider or gutter turns it
    // instead.
    if (plots_.beginRotation(toDocument(point), *results_, columns())) return;
    if (answers_.pressDivider(point, columns())) return;
    if (EditorGutter::contains(point)) {
        const auto line = rows_.lineAt(toDocument(point).y());
        // Only lines that have a result can be locked; a gutter press below the last result falls
        // through to the answers and the text.
        if (line && *line < static_cast<std::int64_t>(results_->size())) {
            emit lockToggleRequested(*line);
            return;
        }
    }
    // pressValue holds the line; a later move may turn it into a drag, or the release into a
    // click.
    if (answers_.pressValue(resultLineAt(point), point)) return;
    QTextEdit::mousePressEvent(event);
}

void CalcTextView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    updateCursorShape(point);
    // While a surface is turning, moves neither select text nor change the hover.
    if (plots_.isRotating()) {
        plots_.rotateTo(toDocument(point));
        viewport()->update();
        return;
    }
    // resizedWidth gives a width only while a divider drag is held.
    if (const auto width = answers_.resizedWidth(point.x())) {
        emit columnResizeRequested(*width, viewport()->width());
        return;
    }
    if (answers_.holdsValue()) {
        if (const auto line = answers_.dragValue(point)) emit answerDragRequested(*line, point);
        return;
    }
    // Hover follows the pointer only when no left button is held, so selecting text leaves it
    // unchanged.
    if (!(event->buttons() & Qt::LeftButton)) updateHover(point);
    QTextEdit::mouseMoveEvent(event);
}

void CalcTextView::mouseReleaseEvent(QMouseEvent* event) {
    // Each part ends only the gesture it began, in the same order as the press.
    if (plots_.endRotation()) return;
    if (answers_.releaseDivider()) {
        // After the resize the pointer may no longer be on the divider.
        updateCursorShape(event->position());
        return;
    }
    if (const auto line = answers_.releaseValue()) {
        emit answerClicked(*line);
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void CalcTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click on a surface turns it like the first, instead of selecting
    // a word of the line above.
    if (event->button() == Qt::LeftButton &&
        plots_.beginRotation(toDocument(event->position()), *results_, columns()))
        return;
    QTextEdit::mouseDoubleClickEvent(event);
}

void CalcTextView::beginResultDrag(const QString& name, QPointF viewportPoint) {
    Q_UNUSED(viewportPoint);
    // The answer column builds the drag and runDrag runs it; by default it calls exec.
    runDrag(answers_.drag(this, name, devicePixelRatioF()), Qt::CopyAction);
}

} // namespace vell
