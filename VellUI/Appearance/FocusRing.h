#pragma once

// The ring a control of the window draws while it has the keyboard's focus: a line of the accent colour
// just inside the control's shape, rounded as the shape is, so that a keyboard user sees where the keys
// go in every pane, light or dark.

class QPainter;
class QRectF;

namespace vell {

struct FocusRing {
    static constexpr double width = 2;

    // Inside `shape`, whose corners are rounded by `radius`.
    static void paint(QPainter& painter, const QRectF& shape, double radius, bool dark);
};

} // namespace vell
