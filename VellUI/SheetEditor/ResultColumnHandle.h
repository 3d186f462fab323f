#pragma once

// The grip over the divider between a sheet's text and its answers: dragging it sets the width of
// the answer column for every window.

#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vell {

class AppSettings;
class Appearance;

class ResultColumnHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripWidth = 14;

    ResultColumnHandle(AppSettings& settings, Appearance& appearance, QWidget* parent = nullptr);

    // The width and the right edge, in the parent's coordinates, of the editor area the grip lies over.
    // The grip lies over the divider of the column as that width shows it; the stored width stays.
    void setArea(int right, int top, int height, int available);
    // The column's width as the editor shows it, asked at every placing; without it, the stored width as
    // the area has room for it.
    void setShownWidth(std::function<double()> shown) { shown_ = std::move(shown); }
    // Where the divider line runs down the area (from its top, top to bottom); until told, all the way.
    // The grip is drawn on the line, and only the line's runs take the pointer: elsewhere (a surface the
    // line stops above) the pointer goes on to the widget beneath, which turns the surface.
    using Runs = std::vector<std::pair<double, double>>;
    void setRuns(Runs runs);
    void setBeneath(QWidget* beneath) { beneath_ = beneath; }
    // The middle of the grip as drawn, from the area's top: the area's middle where the line runs there,
    // else the nearest place on a run long enough for the grip, a little clear of the run's ends; none
    // where no run is.
    std::optional<double> gripCentre() const;
    static constexpr double gripLength = 36;

    bool isDragging() const { return startWidth_.has_value(); }
    bool isHovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();
    double shownWidth() const;
    bool onLine(double y) const;
    // Hands the pointer's event on to the widget beneath, where it lies there.
    void forward(QMouseEvent* event);

    AppSettings& settings_;
    Appearance& appearance_;
    int right_ = 0;
    int top_ = 0;
    int height_ = 0;
    int available_ = 0;
    bool hovering_ = false;
    std::optional<double> startWidth_;
    std::function<double()> shown_;
    double pressX_ = 0;
    std::optional<Runs> runs_;
    QWidget* beneath_ = nullptr;
    // A press off the line went to the widget beneath: so do its moves and its release.
    bool forwarding_ = false;
};

} // namespace vell
