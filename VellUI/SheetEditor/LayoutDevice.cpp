#include "SheetEditor/LayoutDevice.h"

#include <QWidget>
#include <cmath>
#include <cstddef>
#include <utility>

namespace vell {

LayoutDevice::LayoutDevice(const QWidget& widget) : widget_(widget) {
    read();
}

bool LayoutDevice::read() {
    std::array<int, PdmDevicePixelRatioScaled + 1> metrics{};
    for (int metric = PdmDepth; metric <= PdmDevicePixelRatioScaled; ++metric)
        metrics[static_cast<std::size_t>(metric)] = readMetric(static_cast<PaintDeviceMetric>(metric));
    return std::exchange(metrics_, metrics) != metrics;
}

int LayoutDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return widget_.width();
    case PdmHeight:
        return widget_.height();
    case PdmWidthMM:
        return widget_.widthMM();
    case PdmHeightMM:
        return widget_.heightMM();
    case PdmNumColors:
        // A widget has no colour table: Qt's widgets answer 0, with a warning on standard error.
        return 0;
    default:
        if (metric > PdmDevicePixelRatioScaled) return QPaintDevice::metric(metric);
        return metrics_[static_cast<std::size_t>(metric)];
    }
}

int LayoutDevice::readMetric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmDepth:
        return widget_.depth();
    case PdmDpiX:
        return widget_.logicalDpiX();
    case PdmDpiY:
        return widget_.logicalDpiY();
    case PdmPhysicalDpiX:
        return widget_.physicalDpiX();
    case PdmPhysicalDpiY:
        return widget_.physicalDpiY();
    case PdmDevicePixelRatio:
        return static_cast<int>(widget_.devicePixelRatio());
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(std::lround(widget_.devicePixelRatioF() * devicePixelRatioFScale()));
    default:
        return 0;
    }
}

} // namespace vell
