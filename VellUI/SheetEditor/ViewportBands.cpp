#include "SheetEditor/ViewportBands.h"

#include "SheetEditor/EditorGeometry.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace vell {

void ViewportBands::band(double left, double right, double top, double bottom) const {
    QWidget& port = *view_.viewport();
    const double scroll = view_.verticalScrollBar()->value();
    const double from = std::max(0.0, top - scroll);
    const double to = std::min<double>(port.height(), bottom - scroll);
    const int x = std::max(0, static_cast<int>(std::floor(left)));
    const int end = std::min(port.width(), static_cast<int>(std::ceil(right)));
    if (to < from || end <= x) return;
    port.update(QRect(x, static_cast<int>(std::floor(from)), end - x,
                      static_cast<int>(std::ceil(to) - std::floor(from)) + 1));
}

void ViewportBands::rows(double top, double bottom) const {
    band(0, view_.viewport()->width(), top, bottom);
}

void ViewportBands::laidOut(const RepaintPlan::LaidOut& repaint, double textLeft, double textRight) const {
    switch (repaint.kind) {
    case RepaintPlan::LaidOut::Kind::everything:
        view_.viewport()->update();
        return;
    case RepaintPlan::LaidOut::Kind::rows:
        rows(repaint.top, repaint.bottom);
        return;
    case RepaintPlan::LaidOut::Kind::text:
        band(textLeft, textRight, repaint.top, repaint.bottom);
        return;
    }
}

QRect ViewportBands::caretBox(const QRect& cursor) {
    return QRect(cursor.left() - 1, cursor.top(), static_cast<int>(EditorGeometry::caretWidth) + 3,
                 cursor.height());
}

} // namespace vell
