#include "SheetEditor/EditorGutter.h"

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "SheetEditor/EditorPalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace vell {

void EditorGutter::paint(QPainter& painter, const std::vector<SheetRows::Row>& rows, const QRegion& region,
                         const std::set<std::int64_t>& lockedLines,
                         std::optional<std::int64_t> caretLine) const {
    const bool dark = appearance_.isDark();
    const QFont numberFont = Fonts::monospacedDigits(11.5, QFont::Medium);
    const QFont caretNumberFont = Fonts::monospacedDigits(11.5, QFont::Bold);
    const QTextOption alignRight(Qt::AlignRight | Qt::AlignTop);
    for (const SheetRows::Row& row : rows) {
        // Only what lies in the region is drawn: a key repaints a line's text and a few answers, rows
        // apart.
        if (!row.meets(region, 0, EditorGeometry::gutterWidth)) continue;
        const QRectF& rect = row.rect;
        if (lockedLines.contains(row.line))
            paintLock(painter, rect.top() + 4, EditorPalette::lineNumber.resolve(dark));

        const bool caret = caretLine == row.line;
        painter.setFont(caret ? caretNumberFont : numberFont);
        painter.setPen((caret ? EditorPalette::caretLineNumber : EditorPalette::lineNumber).resolve(dark));
        // Right-aligned in a box 37 wide; a number too wide for it (ten thousand lines and more) starts a
        // point in from the view's edge instead of being cut off there.
        const QString number = QString::number(row.line + 1);
        const double numberWidth = QFontMetricsF(painter.font()).horizontalAdvance(number);
        painter.drawText(
            QRectF(0, rect.top() + 3, std::max(37.0, numberWidth + 1), std::max(16.0, rect.height())), number,
            alignRight);
    }
}

void EditorGutter::paintLock(QPainter& painter, double y, const QColor& colour) {
    // A padlock drawn as a path: no emoji font is needed.
    painter.save();
    QPen pen(colour, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(5.5, y + 1.5, 6, 7), 0, 180 * 16);
    painter.drawLine(QPointF(5.5, y + 5), QPointF(5.5, y + 6.5));
    painter.drawLine(QPointF(11.5, y + 5), QPointF(11.5, y + 6.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(3.5, y + 6.5, 10, 7.5), 1.5, 1.5);
    painter.restore();
}

} // namespace vell
