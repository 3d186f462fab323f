#include "Appearance/FocusRing.h"

#include "Appearance/Theme.h"

#include <QPainter>
#include <algorithm>

namespace vell {

void FocusRing::paint(QPainter& painter, const QRectF& shape, double radius, bool dark) {
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent.resolve(dark), width));
    const double inset = width / 2;
    const double rounded = std::max(0.0, radius - inset);
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), rounded, rounded);
    painter.restore();
}

} // namespace vell
