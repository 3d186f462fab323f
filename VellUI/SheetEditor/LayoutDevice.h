#pragma once

// What the sheet's layout measures the text with: the size of a widget (the view's viewport), and its
// resolution and depth as read last. The layout asks for the resolution at every line it passes, and a
// widget looks its screen up through every widget above it each time.

#include <QPaintDevice>
#include <array>

class QWidget;

namespace vell {

class LayoutDevice : public QPaintDevice {
public:
    // The widget must outlive the device.
    explicit LayoutDevice(const QWidget& widget);

    // Reads the resolution and depth again; whether they changed.
    bool read();

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int readMetric(PaintDeviceMetric metric) const;

    const QWidget& widget_;
    std::array<int, PdmDevicePixelRatioScaled + 1> metrics_{};
};

} // namespace vell
