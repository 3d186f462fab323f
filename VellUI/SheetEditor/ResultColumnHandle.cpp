#include "SheetEditor/ResultColumnHandle.h"

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"
#include "Settings/AppSettings.h"
#include "Settings/ResultColumn.h"
#include "SheetEditor/EditorPalette.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vell {

ResultColumnHandle::ResultColumnHandle(AppSettings& settings, Appearance& appearance, QWidget* parent)
    : QWidget(parent), settings_(settings), appearance_(appearance) {
    connect(&appearance_, &Appearance::changed, this, qOverload<>(&QWidget::update));
    setAccessibleName(QString::fromStdString(L10n::text("解答欄の幅", "Answer column width")));
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    connect(&settings_, &AppSettings::resultColumnWidthChanged, this, &ResultColumnHandle::place);
    connect(&settings_, &AppSettings::languageChanged, this, [this] {
        setAccessibleName(QString::fromStdString(L10n::text("解答欄の幅", "Answer column width")));
    });
}

void ResultColumnHandle::setArea(int right, int top, int height, int available) {
    right_ = right;
    top_ = top;
    height_ = height;
    available_ = available;
    place();
}

double ResultColumnHandle::shownWidth() const {
    if (shown_) return shown_();
    return ResultColumn::shown(settings_.resultColumnWidth(), available_);
}

void ResultColumnHandle::place() {
    const double inset = shownWidth() + 30;
    const int centre = right_ - static_cast<int>(std::lround(inset));
    // A new place repaints both; the same place, nothing.
    setGeometry(centre - stripWidth / 2, top_, stripWidth, height_);
}

void ResultColumnHandle::setRuns(Runs runs) {
    if (runs_ == runs) return;
    runs_ = std::move(runs);
    update();
}

bool ResultColumnHandle::onLine(double y) const {
    if (!runs_) return true;
    return std::any_of(runs_->begin(), runs_->end(),
                       [y](const auto& run) { return y >= run.first && y < run.second; });
}

void ResultColumnHandle::forward(QMouseEvent* event) {
    const QPointF at = beneath_->mapFromGlobal(event->globalPosition());
    QMouseEvent moved(event->type(), at, event->scenePosition(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(beneath_, &moved);
    // The pointer shows what the view beneath offers there.
    setCursor(beneath_->cursor());
}

std::optional<double> ResultColumnHandle::gripCentre() const {
    const double middle = height() / 2.0;
    if (!runs_) return middle;
    // Clear of the surface the run ends at, by more than the grip's softened edge.
    constexpr double reach = gripLength / 2 + 6;
    std::optional<double> best;
    for (const auto& [from, to] : *runs_) {
        if (to - from < 2 * reach) continue;
        const double at = std::clamp(middle, from + reach, to - reach);
        if (!best || std::abs(at - middle) < std::abs(*best - middle)) best = at;
    }
    return best;
}

void ResultColumnHandle::paintEvent(QPaintEvent*) {
    const std::optional<double> centre = gripCentre();
    if (!centre) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = Theme::secondaryInk.resolve(appearance_.isDark());
    colour.setAlphaF(hovering_ || startWidth_ ? 0.55 : 0.22);
    const QRectF capsule(width() / 2.0 - 1.75, *centre - gripLength / 2, 3.5, gripLength);
    QPainterPath path;
    path.addRoundedRect(capsule, 1.75, 1.75);
    painter.fillPath(path, colour);
}

void ResultColumnHandle::mousePressEvent(QMouseEvent* event) {
    if (beneath_ && !onLine(event->position().y())) {
        forwarding_ = true;
        return forward(event);
    }
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressX_ = event->globalPosition().x();
}

void ResultColumnHandle::mouseMoveEvent(QMouseEvent* event) {
    if (forwarding_) return forward(event);
    if (!(event->buttons() & Qt::LeftButton)) {
        // Hovering: over a surface the pointer is the view's.
        const bool line = !beneath_ || onLine(event->position().y());
        if (!line) forward(event);
        if (line) setCursor(Qt::SizeHorCursor);
        if (line != hovering_) {
            hovering_ = line;
            update();
        }
        return;
    }
    const double translation = event->globalPosition().x() - pressX_;
    if (!startWidth_) {
        if (std::abs(translation) < 1) return;
        // From the width the user sees, which a narrow window may show narrower than the stored one.
        startWidth_ = shownWidth();
    }
    ResultColumn::setWidth(*startWidth_ - translation, available_, settings_);
    place();
}

void ResultColumnHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(forwarding_, false)) return forward(event);
    startWidth_.reset();
    update();
}

void ResultColumnHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (beneath_ && !onLine(event->position().y())) {
        forwarding_ = true;
        return forward(event);
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ResultColumnHandle::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = !beneath_ || onLine(event->position().y());
    update();
}

void ResultColumnHandle::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

} // namespace vell
