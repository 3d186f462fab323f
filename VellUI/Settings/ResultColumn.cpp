/*
 * Keeps the answer column between its minimum and a cap set by the available width; setWidth
 * clamps and stores, shown clamps without storing.
 */
#include "Settings/ResultColumn.h"

#include "Settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace vell {

double ResultColumn::cap(std::optional<double> available) {
    if (!available || !(*available > 0)) return maximum;
    // An available width of 400 caps at 250, within the bounds.
    return std::min(maximum, std::max(minimum, *available - 150));
}

void ResultColumn::setWidth(double proposed, std::optional<double> available, AppSettings& settings) {
    if (std::isnan(proposed)) return;
    const double width = std::min(cap(available), std::max(minimum, proposed));
    // A change of half a point or less is not written.
    if (std::abs(width - settings.resultColumnWidth()) <= 0.5) return;
    settings.setResultColumnWidth(width);
}

double ResultColumn::shown(double stored, std::optional<double> available) {
    return std::min(cap(available), std::max(minimum, stored));
}

} // namespace vell
