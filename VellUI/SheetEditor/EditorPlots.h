#pragma once

// The plots in the room under their lines: where each lies, drawing those the paint reaches and holding
// the images of those near the sight, and turning a surface the pointer drags.

#include "Plots/PlotAngle.h"
#include "Sheet/LineResult.h"
#include "Sheet/SheetResults.h"
#include "SheetEditor/EditorGeometry.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QRegion;
class QTextDocument;

namespace vell {

class SheetRows;

class EditorPlots {
public:
    // The document and its rows must outlive the plots.
    EditorPlots(const QTextDocument& document, const SheetRows& rows) : document_(document), rows_(rows) {}

    bool shown() const { return shown_; }
    // Hidden plots take no room and cannot be turned, also before the next paint.
    void setShown(bool shown);

    // The room under a line for its plot: none when it shows none.
    double roomUnder(const SheetResults& results, std::size_t line) const;
    // Where the plot of a line lies: 6 below the last row of its line; none when the line shows no plot.
    std::optional<QRectF> rect(const SheetResults& results, std::int64_t line,
                               const EditorGeometry::Columns& columns) const;
    // Where every surface lies, in line order (the order they are drawn in), with the titles their
    // angles are kept by; found anew after each paint when asked for.
    struct PlotBox {
        QRectF box;
        std::string title;
    };
    const std::vector<PlotBox>& boxes(const SheetResults& results,
                                      const EditorGeometry::Columns& columns) const;
    // Where the surfaces lie from `top` to `bottom` (their tops and bottoms, ascending): they reach under
    // the answer column, and the divider stops above each and goes on below it.
    std::vector<std::pair<double, double>> surfacesBetween(double top, double bottom,
                                                           const SheetResults& results,
                                                           const EditorGeometry::Columns& columns) const;

    // Draws the plots that meet the region, in the dark look or the light; `sight` is what the view
    // shows. Document coordinates.
    void paint(QPainter& painter, const QRegion& region, const QRectF& sight, const SheetResults& results,
               const EditorGeometry::Columns& columns, bool dark);

    // A press on a surface (or within its grip) starts turning it; document coordinates.
    bool beginRotation(QPointF point, const SheetResults& results, const EditorGeometry::Columns& columns);
    bool isRotating() const { return rotating_.has_value(); }
    // From the angle at the press: the angle depends only on how far the pointer is from there.
    void rotateTo(QPointF point);
    // Whether a surface was being turned.
    bool endRotation() { return std::exchange(rotating_, std::nullopt).has_value(); }

private:
    const QTextDocument& document_;
    const SheetRows& rows_;
    bool shown_ = true;
    mutable std::vector<PlotBox> boxes_;
    mutable bool boxesStale_ = false;
    // The plot images drawn last and those of plots near the sight, by line: the shared cache keeps only
    // images some view holds.
    struct HeldImage {
        std::int64_t line;
        QImage image;
    };
    std::vector<HeldImage> heldImages_;
    struct Rotation {
        std::string title;
        QPointF start;
        PlotAngle angle;
    };
    std::optional<Rotation> rotating_;
};

} // namespace vell
