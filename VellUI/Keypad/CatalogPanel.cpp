/*
 * Hosts a catalog grid in a vertical scroll area beneath a header bar that slides in while
 * arranging. Arranging starts from the grid's request and ends by the header's done button or
 * Escape; the header's other buttons act on the store. While a slot is dragged, the grid's
 * reported pointer drives an auto-scroll timer, and each tick scrolls and calls dragAt so the drag
 * follows the content. place lays everything out by hand: the header offset by the shown fraction,
 * the scroll area below, and the grid fitted to the viewport's width.
 */
#include "Keypad/CatalogPanel.h"

#include "Keypad/ArrangeHeader.h"
#include "Keypad/CatalogGrid.h"
#include "Keypad/CatalogSlotCell.h"
#include "Settings/AppSettings.h"
#include "Settings/KeyLayoutStore.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace vell {

CatalogPanel::CatalogPanel(CatalogPanelSpec spec, Services services, QWidget* parent)
    : QWidget(parent), spec_(spec), store_(services.store),
      header_(new ArrangeHeader(services.appearance, this)), scroll_(new QScrollArea(this)),
      grid_(new CatalogGrid(spec.kind, spec.minimumKeyWidth, spec.columns, services.store,
                            services.appearance, services.timing)),
      headerSlide_(new QVariantAnimation(this)), autoScroll_(new QTimer(this)),
      endArranging_(new QShortcut(QKeySequence(Qt::Key_Escape), this)) {
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The viewport's width does not depend on whether the grid overflows; minimumSizeHint adds the
    // bar's width to match.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid is sized by fitGrid from its heightForWidth, not by the scroll area.
    scroll_->setWidgetResizable(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(grid_);
    grid_->setAutoFillBackground(false);
    // A viewport resize refits the grid through eventFilter.
    scroll_->viewport()->installEventFilter(this);
    header_->hide();

    grid_->setOnKey([this](const FunctionItem& item) {
        if (onKey_) onKey_(keyFor(item));
    });
    connect(grid_, &CatalogGrid::rearrangeRequested, this, [this] { setArranging(true); });
    autoScroll_->setInterval(services.timing.scrollTick);
    connect(autoScroll_, &QTimer::timeout, this, &CatalogPanel::scrollTick);
    connect(grid_, &CatalogGrid::dragMoved, this, &CatalogPanel::dragMoved);
    // Ending a drag stops auto-scroll.
    connect(grid_, &CatalogGrid::dragEnded, autoScroll_, &QTimer::stop);
    connect(header_, &ArrangeHeader::addGapClicked, this, [this] { store_.addBlank(spec_.kind); });
    connect(header_, &ArrangeHeader::resetClicked, this, [this] { store_.reset(spec_.kind); });
    connect(header_, &ArrangeHeader::doneClicked, this, [this] { setArranging(false); });
    endArranging_->setContext(Qt::WindowShortcut);
    // Escape is enabled only while arranging, by setArranging.
    endArranging_->setEnabled(false);
    connect(endArranging_, &QShortcut::activated, this, [this] { setArranging(false); });
    // Store changes update the reset button and re-place, since the grid's height may change.
    connect(&store_, &KeyLayoutStore::changed, this, [this] {
        header_->setResettable(store_.isCustomized(spec_.kind));
        place();
    });
    connect(&services.settings, &AppSettings::languageChanged, this, &CatalogPanel::retranslate);

    headerSlide_->setDuration(static_cast<int>(services.timing.header.count()));
    headerSlide_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(headerSlide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The animated value is the shown fraction of the header, from 0 to 1.
        headerShown_ = value.toDouble();
        place();
    });
    connect(headerSlide_, &QVariantAnimation::finished, this, [this] {
        // Snaps to the exact end so a finished slide leaves no fraction behind.
        headerShown_ = arranging_ ? 1 : 0;
        place();
    });

    header_->setResettable(store_.isCustomized(spec_.kind));
}

KeypadKey CatalogPanel::keyFor(const FunctionItem& item) {
    // A caret offset below 1 makes a plain text key with its label; otherwise a snippet that puts
    // the caret back that far.
    if (item.caretBack < 1) return KeypadKey::text(item.snippet, item.label);
    return KeypadKey::snippet(item.snippet, item.caretBack);
}

void CatalogPanel::setArranging(bool arranging) {
    if (arranging == arranging_) return;
    arranging_ = arranging;
    endArranging_->setEnabled(arranging);
    // The bar's buttons go with it: the focus they held goes to the first key.
    if (!arranging && header_->isAncestorOf(QApplication::focusWidget())) focusFirstKey();
    grid_->setArranging(arranging);
    header_->setResettable(store_.isCustomized(spec_.kind));
    const double target = arranging ? 1 : 0;
    headerSlide_->stop();
    // Zero duration or a hidden panel jumps straight to the end.
    if (headerSlide_->duration() <= 0 || !isVisible()) {
        headerShown_ = target;
        place();
        return;
    }
    // Starts from the current fraction, so reversing mid-slide continues from where the bar is.
    headerSlide_->setStartValue(headerShown_);
    headerSlide_->setEndValue(target);
    headerSlide_->start();
}

void CatalogPanel::focusFirstKey() {
    // Display order; the first cell that takes focus gets it.
    for (const std::vector<std::string>& group : grid_->shownOrder())
        for (const std::string& id : group)
            if (QWidget* key = grid_->cell(id); key && key->focusPolicy() != Qt::NoFocus) {
                key->setFocus(Qt::TabFocusReason);
                return;
            }
}

void CatalogPanel::retranslate() {
    header_->retranslate();
    grid_->retranslate();
    place();
    updateGeometry();
}

QSize CatalogPanel::minimumSizeHint() const {
    const int scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
    // Wide enough for both the grid with its scroll bar and the header; no minimum height.
    return {std::max(grid_->minimumWidth() + scrollBar, header_->minimumSizeHint().width()), 0};
}

int CatalogPanel::headerRoom() const {
    return header_->heightForWidth(width()) + headerSpacing;
}

// The bar slides down from above the grid, pushing the grid down as it comes.
void CatalogPanel::place() {
    const int room = headerRoom();
    // E.g. room 40, shown 0.5: shown 20, the header sits at y -20 with its bottom in view, and the
    // scroll area starts at 20.
    const int shown = static_cast<int>(std::lround(room * headerShown_));
    header_->setGeometry(0, shown - room, width(), room - headerSpacing);
    header_->setVisible(shown > 0);
    scroll_->setGeometry(0, shown, width(), std::max(0, height() - shown));
    fitGrid();
}

void CatalogPanel::fitGrid() {
    const int width = scroll_->viewport()->width();
    // The grid gets the viewport's width and the height its layout needs at that width.
    grid_->resize(width, grid_->heightForWidth(width));
}

int CatalogPanel::scrollSpeed(QPoint point) const {
    const int height = scroll_->viewport()->height();
    // Deeper into the zone, or past the edge, scrolls faster.
    const auto speed = [](int depth) { return std::clamp(scrollStep * depth / scrollZone, 1, scrollStep); };
    if (point.y() < scrollZone) return -speed(scrollZone - point.y());
    // The +1 gives the zone's top row at the bottom a depth of 1, not 0.
    if (point.y() >= height - scrollZone) return speed(point.y() - (height - scrollZone) + 1);
    return 0;
}

void CatalogPanel::dragMoved(QPointF gridPoint) {
    // Kept in viewport coordinates so scrollTick can re-map it after the grid moves.
    dragPoint_ = grid_->mapTo(scroll_->viewport(), gridPoint.toPoint());
    if (scrollSpeed(dragPoint_) == 0)
        autoScroll_->stop();
    else if (!autoScroll_->isActive())
        autoScroll_->start();
}

// The pointer stays where it is while the keys move under it, so the drag goes on at the new place.
void CatalogPanel::scrollTick() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + scrollSpeed(dragPoint_));
    // At either end of the range the bar does not move, and no drag step is sent.
    if (bar->value() == before) return;
    // The unmoved pointer now sits over another part of the grid.
    grid_->dragAt(grid_->mapFrom(scroll_->viewport(), dragPoint_));
}

void CatalogPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool CatalogPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) fitGrid();
    return QWidget::eventFilter(watched, event);
}

} // namespace vell
