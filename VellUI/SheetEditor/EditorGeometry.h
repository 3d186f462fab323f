#pragma once

// Where the editor's parts stand, in pixels of its viewport: the gutter, the text, the answer column
// and the plots in the room under their lines. The view, its parts and the highlighter read them here.

#include "Sheet/PlotSpec.h"

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QStringView>
#include <algorithm>
#include <cmath>

namespace vell {

struct EditorGeometry {
    // The gutter of line numbers and locks; the text starts at its right edge.
    static constexpr double gutterWidth = 50;
    static constexpr double textOriginX = 50;
    // From the view's top to the first row of text, and from the last row to the bottom.
    static constexpr double textInsetY = 18;
    // Between the text's right edge and the answer column.
    static constexpr double rightReserve = 42;
    static constexpr double minimumTextWidth = 160;
    // The answer column an editor too narrow for the text beside the column shows at the least.
    static constexpr double narrowestColumn = 60;
    // Between the divider and the view's right edge, beside the column's own width.
    static constexpr double columnMargin = 30;
    // How far either side of the divider a press takes hold of it.
    static constexpr double dividerGrip = 7;
    // Under every row of text.
    static constexpr double lineSpacing = 7;
    // Under a plot line: the room of a curve or bar chart, and of a surface.
    static constexpr double plotRoom = 202;
    static constexpr double surfaceRoom = 272;
    static constexpr double plotX = 54;
    // Between a plot line's last row and its plot.
    static constexpr double plotGap = 6;
    // How far outside a surface a press still turns it.
    static constexpr double plotGrip = 8;
    // The caret the view paints in the accent colour.
    static constexpr double caretWidth = 2;

    // The widths the parts beside the text are placed by: the viewport's and the answer column's as shown.
    struct Columns {
        double view = 0;
        double column = 0;
        // Where the divider between text and answers lies, in viewport coordinates.
        double divider() const { return view - column - columnMargin; }
    };

    // Lines longer than this (UTF-16 units) are set in one colour, and while there is one, rows wrap
    // at any character.
    static constexpr int longLine = 4000;
    static bool hasLongLine(QStringView text) {
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0) end = text.size();
            if (end - start > longLine) return true;
            start = end + 1;
        }
        return false;
    }

    // The size of a plot under its line for the view's width and the answer column's: a surface spans
    // the view but its gutter and margin, a curve or bar chart ends 16 short of the divider; never
    // narrower than 120.
    static QSizeF plotSize(PlotSpec::Kind kind, double viewWidth, double columnWidth) {
        if (kind == PlotSpec::Kind::surface) return {std::max(120.0, viewWidth - 76), 260};
        return {std::max(120.0, viewWidth - columnWidth - 100), 190};
    }

    // A thin bar (the divider, the caret) moved onto whole pixels of the device, at least one wide: on a
    // screen of ratio 1.5 a one-point line would otherwise be smeared over two half-lit pixels.
    static QRectF onDevicePixels(const QRectF& rect, const QPainter& painter) {
        const double ratio = painter.device()->devicePixelRatioF();
        const QPointF origin = painter.transform().map(QPointF(0, 0));
        const auto snap = [ratio](double at) { return std::round(at * ratio) / ratio; };
        const double left = snap(rect.left() + origin.x()) - origin.x();
        const double width = std::max(1.0, std::round(rect.width() * ratio)) / ratio;
        return QRectF(left, rect.top(), width, rect.height());
    }
};

} // namespace vell
