#pragma once

// The answer column right of the text: the divider, each line's answer (a value, a plot's label or a
// failure) cut to the column's width and shown whole in a tip, and the fill under the value the pointer
// rests on. It says whether a point falls on the divider or on a value, and follows a press there: a
// click or a drag of the value, or a drag of the divider that resizes the column.

#include "Sheet/LineResult.h"
#include "Sheet/SheetResults.h"
#include "SheetEditor/EditorGeometry.h"
#include "SheetEditor/SheetRows.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QDrag;
class QObject;
class QPainter;
class QPixmap;
class QRegion;

namespace vell {

class AppSettings;
class Appearance;

class AnswerColumn {
public:
    // The settings, the appearance and the rows must outlive the column.
    AnswerColumn(const AppSettings& settings, const Appearance& appearance, const SheetRows& rows);

    // The largest semibold size, in half-point steps down to 70 % of the base, at which the text fits.
    static QFont resultFont(const QString& text, double maxWidth, const QFont& base);

    // The column's width as shown in a viewport that wide: the stored one, narrower while the viewport
    // has no room for it beside the text's least width, down to the narrowest column.
    double width(double viewWidth) const;

    // What the column shows for a line: the text as drawn (cut with "…" when it does not fit), its font
    // and colour, and the whole text. None for blank and note lines and lines beyond the results.
    struct Answer {
        QString text;
        QFont font;
        QColor colour;
        QString whole;
    };
    std::optional<Answer> answerFor(const SheetResults& results, std::int64_t line, double columnWidth) const;
    // The line as a screen reader says it, in the interface language: its number and what the column
    // shows for it, the answer, the failure or the graph below ("Line 3, answer 42 €").
    static QString spokenLine(const SheetResults& results, std::int64_t line);

    // --- Hit-testing, in viewport coordinates but for `top`, the document's height at the viewport's top

    bool contains(QPointF point, const EditorGeometry::Columns& columns) const {
        return point.x() >= columns.divider();
    }
    static bool onDivider(QPointF point, const EditorGeometry::Columns& columns);
    // The line whose value lies under the point.
    std::optional<std::int64_t> valueLineAt(QPointF point, double top, const EditorGeometry::Columns& columns,
                                            const SheetResults& results) const;
    // The whole answer under the point where it is shown cut, and the zone (the answer's row) the tip
    // keeps to.
    struct Tip {
        QString text;
        QRect zone;
    };
    std::optional<Tip> tipAt(QPointF point, double top, const EditorGeometry::Columns& columns,
                             const SheetResults& results) const;

    // --- Painting, in document coordinates

    // Where the divider runs from top to bottom, but over the spans (top, bottom) of `gaps`, ascending.
    static std::vector<std::pair<double, double>>
    dividerRuns(double top, double bottom, const std::vector<std::pair<double, double>>& gaps);
    // The divider along those runs.
    void paintDivider(QPainter& painter, const EditorGeometry::Columns& columns, double top, double bottom,
                      const std::vector<std::pair<double, double>>& gaps) const;
    // The answers of the rows the region meets, the hovered value's fill under its answer.
    void paint(QPainter& painter, const std::vector<SheetRows::Row>& rows, const QRegion& region,
               const EditorGeometry::Columns& columns, const SheetResults& results) const;
    // The picture carried under the pointer while an answer's name is dragged out.
    QPixmap dragPixmap(const QString& name, double devicePixelRatio) const;
    // A drag that carries the name out as plain text, that picture under the pointer by its middle.
    QDrag* drag(QObject* source, const QString& name, double devicePixelRatio) const;

    // --- The pointer

    std::optional<std::int64_t> hoveredLine() const { return hovered_; }
    // Whether the hovered line changed.
    bool hover(std::optional<std::int64_t> line) { return std::exchange(hovered_, line) != line; }
    // A press on the divider takes hold of it.
    bool pressDivider(QPointF point, const EditorGeometry::Columns& columns);
    // The width a drag of the divider to x proposes; none when no press holds it.
    std::optional<double> resizedWidth(double x) const;
    // Lets go of the divider; whether it was held.
    bool releaseDivider() { return std::exchange(resizeStart_, std::nullopt).has_value(); }
    // A press on a line's value (none: the press is elsewhere, and a press held before is forgotten).
    bool pressValue(std::optional<std::int64_t> line, QPointF point);
    bool holdsValue() const { return pressed_.has_value(); }
    // The line whose value the pointer has dragged from where it was pressed far enough to drag it out.
    std::optional<std::int64_t> dragValue(QPointF point);
    // The line whose value was clicked: pressed, and let go of where it was not dragged.
    std::optional<std::int64_t> releaseValue() { return std::exchange(pressed_, std::nullopt); }

private:
    const AppSettings& settings_;
    const Appearance& appearance_;
    const SheetRows& rows_;
    std::optional<std::int64_t> hovered_;
    std::optional<std::int64_t> pressed_;
    QPointF pressedPoint_;
    struct ResizeStart {
        double x;
        double width;
    };
    std::optional<ResizeStart> resizeStart_;
};

} // namespace vell
