// What the pointer does over the view: it turns surfaces, hovers and clicks answers or drags them
// out, shows cut answers whole, toggles locks in the gutter and resizes the answer column at the divider.

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "Plots/InlinePlot.h"
#include "Settings/AppSettings.h"
#include "SheetEditor/CalcTextView.h"
#include "SheetEditor/EditorGeometry.h"
#include "SheetEditor/EditorPalette.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace vell {

// Resolves the pointer with the view's own geometry: the divider's x, the gutter's width and a
// grip distance around the divider and around each surface. A left press records exactly one of
// three gestures: rotating_ for a surface, resizeStart_ for the divider, or pressedResultLine_ for
// an answer. mouseMoveEvent and mouseReleaseEvent test them in that same order and clear the one
// that is set, so text editing only sees presses none of them took. A press on an answer becomes a
// drag once it moves more than 3 pixels and a click otherwise; beginResultDrag then starts a copy
// drag with the answer's name as text, under a label drawn by dragPixmap.
void CalcTextView::updateHover(QPointF viewportPoint) {
    const auto line = resultLineAt(viewportPoint);
    // If the pointer stays on the same line, or off every answer, there is nothing to repaint.
    if (line == hoveredResultLine_) return;
    hoveredResultLine_ = line;
    viewport()->update();
}

void CalcTextView::updateCursorShape(QPointF point) {
    const double divider = dividerX();
    Qt::CursorShape shape = Qt::IBeamCursor;
    // Later tests override earlier ones. With the divider at 600 and a grip of g, any x from 600 -
    // g to 600 + g shows the resize arrow, even where x ≥ 600 alone would show the hand.
    if (point.x() >= divider) shape = Qt::PointingHandCursor;
    if (point.x() < EditorGeometry::gutterWidth) shape = Qt::PointingHandCursor;
    if (std::abs(point.x() - divider) <= EditorGeometry::dividerGrip) shape = Qt::SizeHorCursor;
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

bool CalcTextView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textControl_ && event->type() == QEvent::Timer) return blinkWithoutRepaint(event);
    if (watched != viewport() || event->type() != QEvent::ToolTip)
        return QTextEdit::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPointF point = help->pos();
    // Tips are shown only to the right of the divider.
    if (point.x() < dividerX()) return false;
    const auto line = lineIndexAt(toDocument(point).y());
    const auto answer = line ? answerFor(*line) : std::nullopt;
    // An answer whose shown text equals its whole text is not cut, so it gets no tip.
    if (!answer || answer->text == answer->whole) return false;
    // The tip goes when the pointer leaves the answer's row.
    const QRectF row = lineRect(*line).translated(-toDocument(QPointF(0, 0)));
    const QRect zone =
        QRectF(QPointF(dividerX(), row.top()), QPointF(viewport()->width(), row.bottom())).toAlignedRect();
    QToolTip::showText(help->globalPos(), answer->whole, viewport(), zone);
    return true;
}

bool CalcTextView::beginRotation(QPointF viewportPoint) {
    const QPointF point = toDocument(viewportPoint);
    // The surface drawn last lies on top.
    const std::vector<PlotBox>& boxes = plotBoxes();
    // Walked from the back so the topmost surface wins where surfaces overlap.
    for (auto entry = boxes.rbegin(); entry != boxes.rend(); ++entry) {
        // Each box is widened by plotGrip on every side, so a press just outside a surface's edge
        // still grabs it.
        if (!entry->box
                 .adjusted(-EditorGeometry::plotGrip, -EditorGeometry::plotGrip, EditorGeometry::plotGrip,
                           EditorGeometry::plotGrip)
                 .contains(point))
            continue;
        // Keeps the document press point and the angle at the press; the angle is looked up and
        // stored by the surface's title.
        rotating_ = Rotation{entry->title, point, InlinePlot::angle(entry->title)};
        return true;
    }
    return false;
}

void CalcTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QTextEdit::mousePressEvent(event);
    const QPointF point = event->position();
    if (beginRotation(point)) return;
    // The divider is tested before the gutter and the answers, so its grip takes the press in the
    // ground they share.
    if (std::abs(point.x() - dividerX()) <= EditorGeometry::dividerGrip) {
        resizeStart_ = ResizeStart{point.x(), columnWidth()};
        return;
    }
    if (point.x() < EditorGeometry::gutterWidth) {
        const auto line = lineIndexAt(toDocument(point).y());
        if (line && *line < static_cast<std::int64_t>(results_->size())) {
            emit lockToggleRequested(*line);
            return;
        }
    }
    // A press on an answer starts no text selection; a move or the release decides what it
    // becomes.
    if (const auto line = resultLineAt(point)) {
        pressedResultLine_ = line;
        pressedPoint_ = point;
        return;
    }
    // Cleared, so a line left from an earlier press cannot turn this gesture into a drag.
    pressedResultLine_.reset();
    QTextEdit::mousePressEvent(event);
}

void CalcTextView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    updateCursorShape(point);
    if (rotating_) {
        // From the angle at the press: the angle depends only on how far the mouse is from there.
        const QPointF offset = toDocument(point) - rotating_->start;
        InlinePlot::angles()[rotating_->title] = rotating_->angle.dragged(offset.x(), offset.y());
        viewport()->update();
        return;
    }
    if (resizeStart_) {
        // Moving right narrows the column: from a press at x 600 with width 200, the pointer at
        // 650 asks for 150.
        emit columnResizeRequested(resizeStart_->width - (point.x() - resizeStart_->x), viewport()->width());
        return;
    }
    if (pressedResultLine_) {
        // More than 3 pixels from the press makes it a drag. The line is cleared before the emit,
        // so the drag is asked for only once and the release reports no click.
        if (std::hypot(point.x() - pressedPoint_.x(), point.y() - pressedPoint_.y()) > 3) {
            const std::int64_t line = *pressedResultLine_;
            pressedResultLine_.reset();
            emit answerDragRequested(line, point);
        }
        // It also returns below the threshold, so small moves do not select text.
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) updateHover(point);
    QTextEdit::mouseMoveEvent(event);
}

void CalcTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (rotating_) {
        rotating_.reset();
        return;
    }
    if (resizeStart_) {
        resizeStart_.reset();
        updateCursorShape(event->position());
        return;
    }
    if (pressedResultLine_) {
        const std::int64_t line = *pressedResultLine_;
        pressedResultLine_.reset();
        // Reached only when the press never moved past the drag threshold.
        emit answerClicked(line);
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void CalcTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click on a surface turns it like the first, instead of selecting
    // a word of the line above.
    if (event->button() == Qt::LeftButton && beginRotation(event->position())) return;
    QTextEdit::mouseDoubleClickEvent(event);
}

// --- Dragging an answer out --------------------------------------------------------------------------

QPixmap CalcTextView::dragPixmap(const QString& name) const {
    const bool dark = appearance_.isDark();
    const QFont font = Fonts::monospacedDigits(Fonts::editorTextSize(settings_.textSize()), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF label(metrics.horizontalAdvance(name), metrics.height());
    // The 28 is 14 pixels on each side and the 8 is 4 above and below, matching where the label is
    // drawn: a name 50 wide and 16 tall gives 78 by 24.
    const QSizeF size(std::ceil(label.width() + 28), std::ceil(label.height() + 8));
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, with the ratio set so painting uses logical units: at a ratio of 2
    // the label is 156 by 48 pixels.
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = EditorPalette::accent.resolve(dark);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    painter.fillPath(fill, EditorPalette::background.resolve(dark));
    QColor border = accent;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    // Inset by half a pixel so the 1 pixel border lies on pixel centres and is not cut at the
    // edge.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(QPointF(14, 4), label), Qt::AlignLeft | Qt::AlignTop, name);
    return pixmap;
}

void CalcTextView::beginResultDrag(const QString& name, QPointF viewportPoint) {
    Q_UNUSED(viewportPoint);
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // A drop receives the answer's name as plain text.
    data->setText(name);
    drag->setMimeData(data);
    const QPixmap pixmap = dragPixmap(name);
    drag->setPixmap(pixmap);
    const QSizeF size = pixmap.deviceIndependentSize();
    // The label is held at its centre: 78 by 24 puts the hot spot at 39, 12.
    drag->setHotSpot(QPoint(static_cast<int>(size.width() / 2), static_cast<int>(size.height() / 2)));
    // runDrag runs the drag; the constructor makes it call exec.
    runDrag(drag, Qt::CopyAction);
}

} // namespace vell
