#include "SheetEditor/EditorPlots.h"

#include "Plots/InlinePlot.h"
#include "SheetEditor/SheetRows.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegion>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace vell {

void EditorPlots::setShown(bool shown) {
    shown_ = shown;
    if (shown) return;
    boxes_.clear();
    boxesStale_ = false;
}

double EditorPlots::roomUnder(const SheetResults& results, std::size_t line) const {
    if (!shown_ || line >= results.size()) return 0;
    const PlotSpec* plot = results[line].outcome.as<PlotSpec>();
    if (!plot) return 0;
    return plot->kind == PlotSpec::Kind::surface ? EditorGeometry::surfaceRoom : EditorGeometry::plotRoom;
}

std::optional<QRectF> EditorPlots::rect(const SheetResults& results, std::int64_t line,
                                        const EditorGeometry::Columns& columns) const {
    if (!shown_ || line < 0 || line >= static_cast<std::int64_t>(results.size())) return std::nullopt;
    const PlotSpec* spec = results[static_cast<std::size_t>(line)].outcome.as<PlotSpec>();
    if (!spec || line >= document_.blockCount()) return std::nullopt;
    // Under the last row: the room below the line follows the whole paragraph, however it wraps.
    const std::optional<double> below = rows_.belowLastRow(line);
    if (!below) return std::nullopt;
    return QRectF(QPointF(EditorGeometry::plotX, *below + EditorGeometry::plotGap),
                  EditorGeometry::plotSize(spec->kind, columns.view, columns.column));
}

const std::vector<EditorPlots::PlotBox>& EditorPlots::boxes(const SheetResults& results,
                                                            const EditorGeometry::Columns& columns) const {
    if (!boxesStale_) return boxes_;
    boxesStale_ = false;
    boxes_.clear();
    if (!shown_) return boxes_;
    for (std::size_t line = 0; line < results.size(); ++line) {
        const PlotSpec* spec = results[line].outcome.as<PlotSpec>();
        if (!spec || spec->kind != PlotSpec::Kind::surface) continue;
        if (const auto box = rect(results, static_cast<std::int64_t>(line), columns))
            boxes_.push_back({*box, spec->title});
    }
    return boxes_;
}

std::vector<std::pair<double, double>>
EditorPlots::surfacesBetween(double top, double bottom, const SheetResults& results,
                             const EditorGeometry::Columns& columns) const {
    std::vector<std::pair<double, double>> surfaces;
    if (!shown_) return surfaces;
    for (QTextBlock block = rows_.firstBlockNear(top); block.isValid(); block = block.next()) {
        const auto line = static_cast<std::size_t>(block.blockNumber());
        if (line >= results.size()) break;
        if (document_.documentLayout()->blockBoundingRect(block).top() > bottom) break;
        const PlotSpec* spec = results[line].outcome.as<PlotSpec>();
        if (!spec || spec->kind != PlotSpec::Kind::surface) continue;
        if (const auto box = rect(results, static_cast<std::int64_t>(line), columns))
            surfaces.emplace_back(box->top(), box->bottom());
    }
    return surfaces;
}

void EditorPlots::paint(QPainter& painter, const QRegion& region, const QRectF& sight,
                        const SheetResults& results, const EditorGeometry::Columns& columns, bool dark) {
    const QRectF dirty = region.boundingRect();
    // Where the surfaces lie is found again when it is asked for (a press that may turn one).
    boxesStale_ = true;
    if (!shown_) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    std::vector<HeldImage> held;
    // A plot lies in the room under its line, above the next line: only the lines in sight are asked.
    for (QTextBlock block = rows_.firstBlockNear(dirty.top()); block.isValid(); block = block.next()) {
        const auto line = static_cast<std::size_t>(block.blockNumber());
        if (line >= results.size()) break;
        if (document_.documentLayout()->blockBoundingRect(block).top() > dirty.bottom()) break;
        const PlotSpec* spec = results[line].outcome.as<PlotSpec>();
        if (!spec) continue;
        const auto box = rect(results, static_cast<std::int64_t>(line), columns);
        if (!box || !region.intersects(box->toAlignedRect())) continue;
        const QImage image = InlinePlot::image(*spec, box->width(), box->height(), dark,
                                               painter.device()->devicePixelRatioF());
        if (image.isNull()) continue;
        painter.drawImage(*box, image);
        held.push_back({static_cast<std::int64_t>(line), image});
    }
    painter.restore();
    // The images of plots within a screen's height of the sight stay, so that scrolling a little does not
    // render them again; the cache lets go of every other.
    const QRectF near = sight.adjusted(0, -sight.height(), 0, sight.height());
    for (const HeldImage& image : heldImages_) {
        const bool drawn = std::any_of(held.begin(), held.end(),
                                       [&image](const HeldImage& other) { return other.line == image.line; });
        if (drawn) continue;
        if (const auto box = rect(results, image.line, columns); box && box->intersects(near))
            held.push_back(image);
    }
    heldImages_ = std::move(held);
    InlinePlot::dropUnheld();
}

bool EditorPlots::beginRotation(QPointF point, const SheetResults& results,
                                const EditorGeometry::Columns& columns) {
    // The surface drawn last lies on top.
    const std::vector<PlotBox>& all = boxes(results, columns);
    constexpr double grip = EditorGeometry::plotGrip;
    for (auto entry = all.rbegin(); entry != all.rend(); ++entry) {
        if (!entry->box.adjusted(-grip, -grip, grip, grip).contains(point)) continue;
        rotating_ = Rotation{entry->title, point, InlinePlot::angle(entry->title)};
        return true;
    }
    return false;
}

void EditorPlots::rotateTo(QPointF point) {
    if (!rotating_) return;
    const QPointF offset = point - rotating_->start;
    InlinePlot::angles()[rotating_->title] = rotating_->angle.dragged(offset.x(), offset.y());
}

} // namespace vell
