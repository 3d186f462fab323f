/*
 * Computes, draws and hit-tests the answer column. answerFor builds each line's text, font and
 * colour, and both paint and tipAt use it, so what is drawn and what the tip compares against
 * cannot drift apart. width derives the shown width from the stored one and the viewport's room.
 * Pointer state lives in three fields: hovered_, pressed_ with its press point, and resizeStart_.
 * Presses, drags and releases move these through their sequences.
 */
#include "SheetEditor/AnswerColumn.h"

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "Engine/L10n.h"
#include "Engine/ValueFormatter.h"
#include "Settings/AppSettings.h"
#include "Settings/ResultColumn.h"
#include "SheetEditor/EditorPalette.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace vell {

namespace {

// Bounds are checked before indexing. Plot and failure lines do not count, so they get no hover
// fill and cannot be pressed as values.
bool showsValue(const SheetResults& results, std::int64_t line) {
    return line >= 0 && line < static_cast<std::int64_t>(results.size()) &&
           results[static_cast<std::size_t>(line)].outcome.kind() == LineOutcome::Case::value;
}

} // namespace

AnswerColumn::AnswerColumn(const AppSettings& settings, const Appearance& appearance, const SheetRows& rows)
    : settings_(settings), appearance_(appearance), rows_(rows) {}

QFont AnswerColumn::resultFont(const QString& text, double maxWidth, const QFont& base) {
    if (maxWidth <= 0) return base;
    const double size = base.pointSizeF() * 96.0 / 72.0;
    const double floor = 0.7 * size;
    for (double candidate = size;;) {
        const QFont font = Fonts::monospacedDigits(candidate, QFont::DemiBold);
        if (QFontMetricsF(font).horizontalAdvance(text) <= maxWidth) return font;
        const double next = candidate - 0.5;
        if (next <= floor) return Fonts::monospacedDigits(floor, QFont::DemiBold);
        candidate = next;
    }
}

// std::clamp needs its low bound at or below its high bound. The min() keeps that true when the
// stored width is already narrower than narrowestColumn. A room between the two bounds is used as
// is, a larger room gives the stored width, and a smaller one gives the low bound.
double AnswerColumn::width(double viewWidth) const {
    const double shown = ResultColumn::shown(settings_.resultColumnWidth(), viewWidth);
    // Where the text's least width does not fit beside it, the column gives way further (its answers are
    // cut short), down to the narrowest that still shows one; past that the text gives way: neither runs
    // under the other.
    const double room = viewWidth - EditorGeometry::textOriginX - EditorGeometry::minimumTextWidth -
                        EditorGeometry::rightReserve;
    return std::clamp(room, std::min(EditorGeometry::narrowestColumn, shown), shown);
}

std::optional<AnswerColumn::Answer> AnswerColumn::answerFor(const SheetResults& results, std::int64_t line,
                                                            double columnWidth) const {
    if (line < 0 || line >= static_cast<std::int64_t>(results.size())) return std::nullopt;
    const bool dark = appearance_.isDark();
    const LineOutcome& outcome = results[static_cast<std::size_t>(line)].outcome;
    // Plot labels and failures keep this default system font; only values pick a font fitted to
    // the column.
    Answer answer{{}, Fonts::system(11.5, QFont::Medium), {}, {}};
    switch (outcome.kind()) {
    case LineOutcome::Case::value:
        answer.text = QString::fromStdString(ValueFormatter::format(*outcome.as<Value>(), true));
        answer.font =
            resultFont(answer.text, columnWidth,
                       Fonts::monospacedDigits(Fonts::editorTextSize(settings_.textSize()), QFont::DemiBold));
        answer.colour = EditorPalette::resultText.resolve(dark);
        break;
    case LineOutcome::Case::plot:
        answer.text = QString::fromStdString(L10n::text("グラフ ↓", "Graph ↓"));
        answer.colour = EditorPalette::plotLabel.resolve(dark);
        break;
    case LineOutcome::Case::failure:
        answer.text = QString::fromStdString(outcome.as<LineOutcome::Failure>()->message);
        answer.colour = EditorPalette::failureText.resolve(dark);
        break;
    case LineOutcome::Case::blank:
    case LineOutcome::Case::comment:
        return std::nullopt;
    }
    // The full text is kept before elision. tipAt treats text == whole as "fits", and offers no
    // tip then.
    answer.whole = answer.text;
    answer.text = QFontMetricsF(answer.font).elidedText(answer.text, Qt::ElideRight, columnWidth);
    return answer;
}

QString AnswerColumn::spokenLine(const SheetResults& results, std::int64_t line) {
    const std::string number = std::to_string(line + 1);
    const LineOutcome* outcome = line >= 0 && line < static_cast<std::int64_t>(results.size())
                                     ? &results[static_cast<std::size_t>(line)].outcome
                                     : nullptr;
    const LineOutcome::Case kind = outcome ? outcome->kind() : LineOutcome::Case::blank;
    switch (kind) {
    case LineOutcome::Case::value: {
        const std::string answer = ValueFormatter::format(*outcome->as<Value>(), true);
        return QString::fromStdString(
            L10n::text(number + "行目、答え " + answer, "Line " + number + ", answer " + answer));
    }
    case LineOutcome::Case::plot:
        return QString::fromStdString(
            L10n::text(number + "行目、下にグラフ", "Line " + number + ", graph below"));
    case LineOutcome::Case::failure: {
        const std::string& message = outcome->as<LineOutcome::Failure>()->message;
        return QString::fromStdString(
            L10n::text(number + "行目、" + message, "Line " + number + ", " + message));
    }
    case LineOutcome::Case::blank:
    case LineOutcome::Case::comment:
        break;
    }
    return QString::fromStdString(L10n::text(number + "行目", "Line " + number));
}

// --- Hit-testing -------------------------------------------------------------------------------------

bool AnswerColumn::onDivider(QPointF point, const EditorGeometry::Columns& columns) {
    // The grip reaches dividerGrip on either side of the divider's x.
    return std::abs(point.x() - columns.divider()) <= EditorGeometry::dividerGrip;
}

std::optional<std::int64_t> AnswerColumn::valueLineAt(QPointF point, double top,
                                                      const EditorGeometry::Columns& columns,
                                                      const SheetResults& results) const {
    if (!contains(point, columns)) return std::nullopt;
    // Adding `top` turns the viewport y into the document y that SheetRows works in.
    const auto line = rows_.lineAt(point.y() + top);
    if (!line || !showsValue(results, *line)) return std::nullopt;
    return line;
}

std::optional<AnswerColumn::Tip> AnswerColumn::tipAt(QPointF point, double top,
                                                     const EditorGeometry::Columns& columns,
                                                     const SheetResults& results) const {
    if (!contains(point, columns)) return std::nullopt;
    const auto line = rows_.lineAt(point.y() + top);
    const auto answer = line ? answerFor(results, *line, columns.column) : std::nullopt;
    if (!answer || answer->text == answer->whole) return std::nullopt;
    // The tip goes when the pointer leaves the answer's row.
    const QRectF row = rows_.lineRect(*line).translated(0, -top);
    return Tip{
        answer->whole,
        QRectF(QPointF(columns.divider(), row.top()), QPointF(columns.view, row.bottom())).toAlignedRect()};
}

// --- Painting ----------------------------------------------------------------------------------------

std::vector<std::pair<double, double>>
AnswerColumn::dividerRuns(double top, double bottom, const std::vector<std::pair<double, double>>& gaps) {
    // `from` only moves forward, so overlapping gaps are merged. For example, top 0, bottom 100
    // and gaps (20,30),(25,40) give the runs (0,20) and (40,100). No gaps give one run from top to
    // bottom. A gap reaching the bottom leaves no trailing run.
    std::vector<std::pair<double, double>> runs;
    double from = top;
    for (const auto& [above, below] : gaps) {
        if (above > from) runs.emplace_back(from, above);
        from = std::max(from, below);
    }
    if (bottom > from) runs.emplace_back(from, bottom);
    return runs;
}

void AnswerColumn::paintDivider(QPainter& painter, const EditorGeometry::Columns& columns, double top,
                                double bottom, const std::vector<std::pair<double, double>>& gaps) const {
    const double x = columns.divider();
    const QColor colour = EditorPalette::divider.resolve(appearance_.isDark());
    for (const auto& [from, to] : dividerRuns(top, bottom, gaps))
        painter.fillRect(EditorGeometry::onDevicePixels(QRectF(x, from, 1, to - from), painter), colour);
}

void AnswerColumn::paint(QPainter& painter, const std::vector<SheetRows::Row>& rows, const QRegion& region,
                         const EditorGeometry::Columns& columns, const SheetResults& results) const {
    const bool dark = appearance_.isDark();
    const double width = columns.view;
    const double columnWidth = columns.column;
    const QTextOption alignRight(Qt::AlignRight | Qt::AlignTop);
    for (const SheetRows::Row& row : rows) {
        // A row is skipped when the region misses its part from the divider to the view's right
        // edge, or when it has no result yet.
        if (!row.meets(region, columns.divider(), width) ||
            row.line >= static_cast<std::int64_t>(results.size()))
            continue;
        const QRectF& rect = row.rect;
        // The fill is painted before the text, so the answer is drawn over it. It reaches 8 points
        // left of the text's box and 8 points right of it, and is at least 20 high, like the
        // text's box.
        if (hovered_ == row.line && showsValue(results, row.line)) {
            QPainterPath fill;
            fill.addRoundedRect(
                QRectF(width - columnWidth - 26, rect.top(), columnWidth + 16, std::max(20.0, rect.height())),
                6, 6);
            painter.fillPath(fill, EditorPalette::hoverFill.resolve(dark));
        }
        const auto answer = answerFor(results, row.line, columnWidth);
        if (!answer) continue;
        painter.setFont(answer->font);
        painter.setPen(answer->colour);
        // The text is right-aligned in a box whose right edge sits 18 points inside the view's
        // right edge.
        painter.drawText(
            QRectF(width - columnWidth - 18, rect.top() + 2, columnWidth, std::max(20.0, rect.height())),
            answer->text, alignRight);
    }
}

QDrag* AnswerColumn::drag(QObject* source, const QString& name, double devicePixelRatio) const {
    // The drag is parented to `source`. The QDrag takes ownership of the mime data once it is set.
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setText(name);
    drag->setMimeData(data);
    const QPixmap pixmap = dragPixmap(name, devicePixelRatio);
    drag->setPixmap(pixmap);
    const QSizeF size = pixmap.deviceIndependentSize();
    drag->setHotSpot(QPoint(static_cast<int>(size.width() / 2), static_cast<int>(size.height() / 2)));
    return drag;
}

QPixmap AnswerColumn::dragPixmap(const QString& name, double devicePixelRatio) const {
    const bool dark = appearance_.isDark();
    const QFont font = Fonts::monospacedDigits(Fonts::editorTextSize(settings_.textSize()), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF label(metrics.horizontalAdvance(name), metrics.height());
    // The label is padded by 14 on each side horizontally and by 4 above and below, and the size
    // is rounded up. The backing pixmap is scaled by the ratio, and the ratio set on it lets the
    // painting below use device-independent units.
    const QSizeF size(std::ceil(label.width() + 28), std::ceil(label.height() + 8));
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = EditorPalette::accent.resolve(dark);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    painter.fillPath(fill, EditorPalette::background.resolve(dark));
    QColor border = accent;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    // The rectangle is inset by half a unit so the 1-wide pen falls inside the pixmap.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(QPointF(14, 4), label), Qt::AlignLeft | Qt::AlignTop, name);
    return pixmap;
}

// --- The pointer -------------------------------------------------------------------------------------

bool AnswerColumn::pressDivider(QPointF point, const EditorGeometry::Columns& columns) {
    if (!onDivider(point, columns)) return false;
    // The press x and the column width at the press are the start from which resizedWidth measures
    // the drag.
    resizeStart_ = ResizeStart{point.x(), columns.column};
    return true;
}

std::optional<double> AnswerColumn::resizedWidth(double x) const {
    if (!resizeStart_) return std::nullopt;
    // The column grows as the pointer moves left. For example, a press at x 500 with width 180,
    // dragged to 460, proposes 220. No bounds are applied here.
    return resizeStart_->width - (x - resizeStart_->x);
}

bool AnswerColumn::pressValue(std::optional<std::int64_t> line, QPointF point) {
    // Every press overwrites the last; a press off any value (none) clears a value held before.
    pressed_ = line;
    pressedPoint_ = point;
    return line.has_value();
}

std::optional<std::int64_t> AnswerColumn::dragValue(QPointF point) {
    // The pointer must move more than 3 units from the press point, measured in a straight line.
    // The exchange clears the press, so a drag is reported once and the later releaseValue yields
    // no click.
    if (!pressed_ || std::hypot(point.x() - pressedPoint_.x(), point.y() - pressedPoint_.y()) <= 3)
        return std::nullopt;
    return std::exchange(pressed_, std::nullopt);
}

} // namespace vell
