#pragma once

// Where the view paints again, in bands of its viewport: the repaint plan says what changed, in the
// document's heights; a band turns those into the viewport's, the scroll taken off and kept inside it.

#include "SheetEditor/RepaintPlan.h"

#include <QRect>

class QAbstractScrollArea;

namespace vell {

class ViewportBands {
public:
    // The view must outlive the bands.
    explicit ViewportBands(QAbstractScrollArea& view) : view_(view) {}

    // From `left` to `right` (viewport coordinates), from `top` to `bottom` (document coordinates).
    void band(double left, double right, double top, double bottom) const;
    // The rows of a band of the document across the whole view: the text of a line moves its number, its
    // answer and its plot with it.
    void rows(double top, double bottom) const;
    // What the layout laid out again, as the plan has it: the text of the lines that changed (the text
    // running from `textLeft` to `textRight`), every row from there on, or everything.
    void laidOut(const RepaintPlan::LaidOut& repaint, double textLeft, double textRight) const;
    // What the painted caret covers, with a pixel on either side, for the caret at `cursor`.
    static QRect caretBox(const QRect& cursor);

private:
    QAbstractScrollArea& view_;
};

} // namespace vell
