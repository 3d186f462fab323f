#pragma once

// The gutter left of the text: each line's number, the caret line's in bold, and a padlock beside a
// locked line. A press in it is a request to lock or unlock the line.

#include "SheetEditor/EditorGeometry.h"
#include "SheetEditor/SheetRows.h"

#include <QPointF>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class QColor;
class QPainter;
class QRegion;

namespace vell {

class Appearance;

class EditorGutter {
public:
    // The appearance must outlive the gutter.
    explicit EditorGutter(const Appearance& appearance) : appearance_(appearance) {}

    // Whether a point of the viewport lies in the gutter.
    static bool contains(QPointF viewportPoint) { return viewportPoint.x() < EditorGeometry::gutterWidth; }

    // Draws the numbers and locks of the rows the region meets (document coordinates).
    void paint(QPainter& painter, const std::vector<SheetRows::Row>& rows, const QRegion& region,
               const std::set<std::int64_t>& lockedLines, std::optional<std::int64_t> caretLine) const;

private:
    static void paintLock(QPainter& painter, double y, const QColor& colour);

    const Appearance& appearance_;
};

} // namespace vell
