/*
 * Builds and places the widgets of a catalog grid from the groups the key layout store reports.
 * Each slot gets one cell, reused by id across rebuilds, each group one title label, and each gap
 * one remove badge while arranging. rebuild reconciles these with the store, and relayout then
 * takes frames from layoutFor and moves cells there, sliding them when a store move caused the
 * rebuild. The arranging gesture runs press, lift, hold timer, then drag. dragOver asks the store
 * to move the slot, and the store's changed signal comes back into rebuild. dropLifted ends any
 * lift from release, hiding, window deactivation or leaving arranging.
 */
#include "Keypad/CatalogGrid.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"
#include "Keypad/CatalogSlotCell.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>
#include <cmath>

namespace vell {

namespace {

// Left inset of each group title, also added to the widest title in minimumWidth.
constexpr int titleIndent = 2;

// One font for drawing and measuring titles, so the heights reserved in layoutFor match the
// labels.
QFont titleFont() {
    return Fonts::system(10, QFont::DemiBold);
}

// The small "✕" over a gap while arranging, which takes the gap away.
class RemoveGapButton : public QAbstractButton {
public:
    // Fixed badge size; placeBadge centres a frame of this size on the gap's cell.
    static constexpr QSize badgeSize{30, 26};

    RemoveGapButton(Appearance& appearance, QWidget* parent)
        : QAbstractButton(parent), appearance_(appearance) {
        // Tab focus only, so orderTabs can chain it in among the keys while a click does not take
        // focus.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(badgeSize);
        setText(QStringLiteral("✕"));
        // Repaints on appearance change so the accent follows dark or light.
        connect(&appearance_, &Appearance::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A pressed badge draws at half opacity.
        if (isDown()) painter.setOpacity(0.5);
        QColor accent = Theme::accent.resolve(appearance_.isDark());
        accent.setAlphaF(0.8f);
        painter.setPen(accent);
        painter.setFont(Fonts::system(10, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), SlotFace::radius, appearance_.isDark());
    }
    // The whole frame answers, not only the glyph.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    Appearance& appearance_;
};

} // namespace

CatalogGrid::CatalogGrid(KeyLayoutStore::Kind kind, int minimumKeyWidth, int columns, KeyLayoutStore& store,
                         Appearance& appearance, CatalogTiming timing, QWidget* parent)
    : QWidget(parent), kind_(kind), minimumKeyWidth_(minimumKeyWidth), columns_(columns), store_(store),
      appearance_(appearance), timing_(timing) {
    // The grid itself takes no focus; its cells and badges do.
    setFocusPolicy(Qt::NoFocus);
    // One shot per press: the timeout only marks a drag if a slot is still lifted, and dropLifted
    // stops the timer when a press is given up.
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    holdTimer_.setInterval(timing_.hold);
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        if (liftedId_) dragging_ = true;
    });
    // Every store change rebuilds, including those made by this grid's own drags and badges.
    connect(&store_, &KeyLayoutStore::changed, this, &CatalogGrid::rebuild);
    // An appearance change rebuilds through retranslate, which also re-resolves the title colour.
    connect(&appearance_, &Appearance::changed, this, [this] { retranslate(); });
    rebuild();
}

CatalogGrid::~CatalogGrid() {
    // Stops the hold timer before the members go.
    holdTimer_.stop();
}

void CatalogGrid::setArranging(bool arranging) {
    if (arranging == arranging_) return;
    arranging_ = arranging;
    // Leaving arranging puts down any lifted slot; updateBadges then removes every badge, since it
    // only keeps them while arranging.
    if (!arranging_) dropLifted();
    for (auto& [id, cell] : cells_)
        cell->setArranging(arranging_);
    updateBadges();
}

// Reconciles by id: cells whose slot still appears move from cells_ into kept with their slot
// refreshed, and new ids get new cells. Whatever is left in cells_ belongs to slots that vanished.
void CatalogGrid::rebuild() {
    groups_ = store_.groups(kind_);

    std::map<std::string, CatalogSlotCell*, std::less<>> kept;
    // New cells are shown only after relayout and placed without sliding, so they appear at their
    // frame.
    std::vector<CatalogSlotCell*> added;
    for (const SlotGroup& group : groups_) {
        for (const KeySlot& slot : group.keySlots) {
            if (const auto old = cells_.find(slot.id()); old != cells_.end()) {
                old->second->setSlot(slot);
                kept.emplace(slot.id(), old->second);
                // Erased here so that, after the loop, cells_ holds only the vanished slots.
                cells_.erase(old);
                continue;
            }
            auto* cell = new CatalogSlotCell(slot, appearance_, this);
            cell->setArranging(arranging_);
            // Lets eventFilter see this cell's moves and resizes, which re-centre a gap's badge.
            cell->installEventFilter(this);
            // Clicks reach the caller only if setOnKey gave a handler.
            connect(cell, &CatalogSlotCell::keyClicked, this, [this](const FunctionItem& item) {
                if (onKey_) onKey_(item);
            });
            connect(cell, &CatalogSlotCell::rearrangeRequested, this, &CatalogGrid::rearrangeRequested);
            kept.emplace(slot.id(), cell);
            added.push_back(cell);
        }
    }
    // Cells of vanished slots are hidden at once and deleted later, and their slide entries are
    // dropped.
    for (auto& [id, cell] : cells_) {
        slides_.erase(id);
        cell->hide();
        cell->deleteLater();
    }
    cells_ = std::move(kept);

    // Labels are matched to groups by index: missing ones are created, surplus ones deleted from
    // the back.
    while (titles_.size() < groups_.size()) {
        auto* title = new QLabel(this);
        title->setFont(titleFont());
        title->setTextFormat(Qt::PlainText);
        // Presses on a title fall through to the grid, where slotAt finds no slot there.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        titles_.push_back(title);
    }
    while (titles_.size() > groups_.size()) {
        delete titles_.back();
        titles_.pop_back();
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::windowSecondaryInk.resolve(appearance_.isDark()));
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        titles_[i]->setText(QString::fromStdString(groups_[i].title));
        titles_[i]->setPalette(palette);
        // An untitled group hides its label, and layoutFor gives it no title row.
        titles_[i]->setVisible(!groups_[i].title.empty());
    }

    // A lifted slot that vanished from the store is put down.
    if (liftedId_ && !cells_.contains(*liftedId_)) dropLifted();
    updateBadges();
    // Slides only when dragOver set the flag around its store move; any other rebuild jumps.
    relayout(animateNextLayout_);
    for (CatalogSlotCell* cell : added) {
        if (const auto frame = frameOf(cell->slot().id())) placeCell(*cell, *frame, false);
        cell->show();
    }
    // Restores stacking after new cells are shown: badges above the cells, the dragged copy above
    // all.
    for (auto& [id, badge] : badges_)
        badge->raise();
    if (copy_) copy_->raise();
}

void CatalogGrid::retranslate() {
    // rebuild re-reads titles in the current language; the cells then refresh their own text.
    rebuild();
    for (auto& [id, cell] : cells_)
        cell->retranslate();
    updateBadges();
}

int CatalogGrid::columnCount(int width) const {
    // Fixed columns win. Otherwise, e.g. width 224, minimum key 50: room 220, (220 + 5) / (50 + 5)
    // = 4 columns, needing 4 × 50 + 3 × 5 = 215. At least one column even when nothing fits.
    if (columns_ > 0) return columns_;
    const int room = std::max(0, width - rightPadding);
    return std::max(1, (room + spacing) / (minimumKeyWidth_ + spacing));
}

int CatalogGrid::minimumWidth() const {
    // Read afresh, so that a change of language is measured whichever part hears of it first.
    const std::vector<SlotGroup> groups = store_.groups(kind_);
    // Adaptive columns start at the minimum key width; fixed ones start at 0 and take only what
    // labels need.
    double column = columns_ > 0 ? 0 : minimumKeyWidth_;
    int title = 0;
    const QFontMetrics titleMetrics(titleFont());
    for (const SlotGroup& group : groups) {
        title = std::max(title, titleMetrics.horizontalAdvance(QString::fromStdString(group.title)));
        for (const KeySlot& slot : group.keySlots)
            if (const FunctionItem* item = slot.item())
                column = std::max(column, SlotFace::narrowestFace(QString::fromStdString(item->label)));
    }
    // Fixed columns use their count; adaptive grids are measured as two columns. E.g. 3 columns,
    // widest face 40.3: 3 × 41 + 2 × 5 = 133; a title of 150 gives max(133, 152) + 4 = 156.
    const int columns = columns_ > 0 ? columns_ : 2;
    const int keys = columns * static_cast<int>(std::ceil(column)) + (columns - 1) * spacing;
    return std::max(keys, titleIndent + title) + rightPadding;
}

CatalogGrid::Layout CatalogGrid::layoutFor(int width) const {
    Layout layout;
    const int room = std::max(0, width - rightPadding);
    const int columns = columnCount(width);
    // Columns may be fractional; each cell's edges are rounded separately. With room 221 and 3
    // columns, width 70.33, so the middle cell spans 75 to 146.
    const double columnWidth = std::max(0.0, double(room - spacing * (columns - 1)) / columns);
    const int titleHeight = QFontMetrics(titleFont()).height();
    // y walks down the grid: top padding, group spacing between groups, a title row plus spacing
    // for titled groups, then the slot rows.
    int y = padding;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const SlotGroup& group = groups_[g];
        if (g > 0) y += groupSpacing;
        if (group.title.empty()) {
            // -1 marks a group without a title; relayout skips it.
            layout.titleTops.push_back(-1);
        } else {
            layout.titleTops.push_back(y);
            y += titleHeight + groupSpacing;
        }
        const int count = static_cast<int>(group.keySlots.size());
        for (int i = 0; i < count; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            const double left = column * (columnWidth + spacing);
            const int x0 = static_cast<int>(std::lround(left));
            const int x1 = static_cast<int>(std::lround(left + columnWidth));
            layout.frames.push_back(
                SlotFrame{group.keySlots[static_cast<std::size_t>(i)].id(),
                          QRect(x0, y + row * (SlotFace::height + spacing), x1 - x0, SlotFace::height)});
        }
        // An empty group keeps one row, so its title does not sit on the next group's.
        const int rows = std::max(1, (count + columns - 1) / columns);
        // E.g. 5 slots in 2 columns: 3 rows, 3 slot heights plus 2 spacings.
        y += rows * SlotFace::height + (rows - 1) * spacing;
    }
    layout.height = y + padding;
    return layout;
}

int CatalogGrid::heightForWidth(int width) const {
    // Lays out fully just to read the height; the panel's fitGrid sizes the grid from this.
    return layoutFor(width).height;
}

void CatalogGrid::relayout(bool animated) {
    Layout layout = layoutFor(width());
    // frames_ is replaced before cells move, so slotAt and dragOver already see where slots
    // belong.
    frames_ = std::move(layout.frames);
    for (std::size_t g = 0; g < titles_.size() && g < layout.titleTops.size(); ++g) {
        if (layout.titleTops[g] < 0) continue;
        QLabel* title = titles_[g];
        title->setGeometry(titleIndent, layout.titleTops[g],
                           std::max(0, width() - titleIndent - rightPadding), title->sizeHint().height());
    }
    for (const SlotFrame& slot : frames_)
        if (CatalogSlotCell* cell = this->cell(slot.id)) placeCell(*cell, slot.frame, animated);
    // Resizes only on a change of height; resizeEvent relayouts only when the width changed, so
    // this does not recurse.
    if (height() != layout.height) resize(width(), layout.height);
}

void CatalogGrid::placeCell(CatalogSlotCell& cell, const QRect& frame, bool animated) {
    const std::string& id = cell.slot().id();
    // operator[] makes an entry per id; the QPointer turns null once a finished slide deletes
    // itself.
    QPointer<QPropertyAnimation>& slide = slides_[id];
    // Jumps when not animating, when the slide time is zero or when the grid is hidden, stopping
    // any slide first so it cannot carry the cell elsewhere.
    if (!animated || timing_.slide.count() <= 0 || !isVisible()) {
        if (slide) slide->stop();
        cell.setGeometry(frame);
        return;
    }
    // A slide already running to the same frame is left alone, so repeated passes do not restart
    // it.
    if (slide && slide->state() == QAbstractAnimation::Running && slide->endValue().toRect() == frame) return;
    if (slide) slide->stop();
    if (cell.geometry() == frame) return;
    // Parented to the cell, so it goes with the cell; DeleteWhenStopped clears the QPointer.
    slide = new QPropertyAnimation(&cell, "geometry", &cell);
    slide->setDuration(static_cast<int>(timing_.slide.count()));
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(cell.geometry());
    slide->setEndValue(frame);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reconciles badges by id as rebuild does cells. Only gaps get one, and only while arranging;
// otherwise kept stays empty and every badge goes.
void CatalogGrid::updateBadges() {
    std::map<std::string, QAbstractButton*, std::less<>> kept;
    if (arranging_) {
        for (const SlotGroup& group : groups_) {
            for (const KeySlot& slot : group.keySlots) {
                if (!slot.isBlank()) continue;
                QAbstractButton* badge = nullptr;
                if (const auto old = badges_.find(slot.id()); old != badges_.end()) {
                    badge = old->second;
                    badges_.erase(old);
                } else {
                    badge = new RemoveGapButton(appearance_, this);
                    connect(badge, &QAbstractButton::clicked, this,
                            [this, id = slot.id()] { store_.removeBlank(id, kind_); });
                    badge->show();
                }
                // Set on every call, so the tooltip follows the current language.
                badge->setToolTip(QString::fromStdString(L10n::text("この空きを消す", "Remove this gap")));
                kept.emplace(slot.id(), badge);
            }
        }
    }
    for (auto& [id, badge] : badges_) {
        badge->hide();
        badge->deleteLater();
    }
    badges_ = std::move(kept);
    for (auto& [id, badge] : badges_) {
        // Needs the gap cell's geometry, so it runs after relayout has placed cells.
        placeBadge(id);
        badge->raise();
    }
    if (copy_) copy_->raise();
    orderTabs();
}

// Keys chain through their cells, gaps through their badges; a gap without a badge, as outside
// arranging, is skipped.
void CatalogGrid::orderTabs() {
    QWidget* before = nullptr;
    for (const SlotGroup& group : groups_) {
        for (const KeySlot& slot : group.keySlots) {
            QWidget* stop = nullptr;
            if (!slot.isBlank()) {
                stop = cell(slot.id());
            } else if (const auto badge = badges_.find(slot.id()); badge != badges_.end()) {
                stop = badge->second;
            }
            if (!stop) continue;
            if (before) QWidget::setTabOrder(before, stop);
            before = stop;
        }
    }
}

void CatalogGrid::placeBadge(const std::string& gapId) {
    const auto badge = badges_.find(gapId);
    const CatalogSlotCell* cell = this->cell(gapId);
    if (badge == badges_.end() || !cell) return;
    // Centred on the cell's current geometry, not its frame, so it follows a sliding gap through
    // eventFilter.
    QRect frame(QPoint(), RemoveGapButton::badgeSize);
    frame.moveCenter(cell->geometry().center());
    badge->second->setGeometry(frame);
}

std::optional<QRect> CatalogGrid::frameOf(std::string_view id) const {
    // Linear search in display order.
    for (const SlotFrame& slot : frames_)
        if (slot.id == id) return slot.frame;
    return std::nullopt;
}

CatalogSlotCell* CatalogGrid::cell(std::string_view id) const {
    const auto found = cells_.find(id);
    return found == cells_.end() ? nullptr : found->second;
}

std::vector<std::vector<std::string>> CatalogGrid::shownOrder() const {
    // One list per group, gaps included.
    std::vector<std::vector<std::string>> order;
    for (const SlotGroup& group : groups_) {
        std::vector<std::string>& ids = order.emplace_back();
        for (const KeySlot& slot : group.keySlots)
            ids.push_back(slot.id());
    }
    return order;
}

QAbstractButton* CatalogGrid::removeButton(std::string_view gapId) const {
    const auto found = badges_.find(gapId);
    return found == badges_.end() ? nullptr : found->second;
}

// --- The arranging gesture -------------------------------------------------------------------------

// The slots are looked up where they belong, not where their cells are drawn: those places never
// overlap, also while cells are still sliding, so the slot under the pointer is always one.
std::optional<std::string> CatalogGrid::slotAt(QPointF point) const {
    for (const SlotFrame& slot : frames_)
        if (QRectF(slot.frame).contains(point)) return slot.id;
    return std::nullopt;
}

void CatalogGrid::lift(const std::string& id) {
    // A slot without a cell cannot be lifted.
    CatalogSlotCell* cell = this->cell(id);
    if (!cell) return;
    liftedId_ = id;
    // A fresh lift is not yet a drag; only the hold timer turns that on.
    dragging_ = false;
    cell->setLifted(true);
    const std::optional<QRect> frame = frameOf(id);
    // The copy takes the slot's frame width, or the minimum key width without a frame; dropLifted
    // deletes it.
    copy_ = new DraggedSlot(cell->slot(), frame ? frame->width() : minimumKeyWidth_, appearance_, this);
    copy_->centreAt(frame ? QRectF(*frame).center() : QPointF());
    copy_->show();
    copy_->raise();
}

void CatalogGrid::moveCopyTo(QPointF point) {
    if (copy_) copy_->centreAt(point);
}

void CatalogGrid::dragOver(QPointF point) {
    if (!liftedId_) return;
    const std::string lifted = *liftedId_;
    std::optional<std::string> target;
    // The target is the first frame other than the lifted slot's that holds the point; over the
    // lifted slot's own place or between frames, nothing moves.
    for (const SlotFrame& slot : frames_) {
        if (slot.id != lifted && QRectF(slot.frame).contains(point)) {
            target = slot.id;
            break;
        }
    }
    if (!target) return;
    // Set only for the store call, so the rebuild its changed signal causes during that call
    // slides the cells.
    animateNextLayout_ = true;
    store_.move(lifted, *target, kind_);
    animateNextLayout_ = false;
}

void CatalogGrid::dropLifted() {
    holdTimer_.stop();
    // Also called when nothing is lifted: it then only stops the timer and emits nothing.
    const bool wasLifted = liftedId_.has_value();
    dragging_ = false;
    if (liftedId_) {
        if (CatalogSlotCell* cell = this->cell(*liftedId_)) cell->setLifted(false);
        liftedId_.reset();
    }
    delete copy_;
    copy_ = nullptr;
    if (wasLifted) emit dragEnded();
}

void CatalogGrid::dragAt(QPointF point) {
    // Ignored until the hold has turned the lift into a drag.
    if (!liftedId_ || !dragging_) return;
    moveCopyTo(point);
    dragOver(point);
}

void CatalogGrid::mousePressEvent(QMouseEvent* event) {
    // Ignored presses pass on to the parent.
    if (!arranging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A new press first puts down any earlier lift; a press outside every frame lifts nothing.
    dropLifted();
    if (const auto id = slotAt(event->position())) {
        pressPoint_ = event->position();
        lift(*id);
        holdTimer_.start();
    }
}

void CatalogGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!liftedId_) {
        event->ignore();
        return;
    }
    if (!dragging_) {
        // Until the slot has been held long enough, moving away gives the press up.
        if (QLineF(pressPoint_, event->position()).length() > pressSlop) dropLifted();
        return;
    }
    moveCopyTo(event->position());
    dragOver(event->position());
    // Lets the panel scroll when the pointer nears an edge.
    emit dragMoved(event->position());
}

void CatalogGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (!liftedId_) {
        event->ignore();
        return;
    }
    // The slot stays where the last move put it; the store already holds that order.
    dropLifted();
}

void CatalogGrid::contextMenuEvent(QContextMenuEvent* event) {
    // While arranging no menu opens, neither here nor further out.
    if (arranging_)
        event->accept();
    else
        event->ignore();
}

void CatalogGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only width changes relayout, without sliding; height changes come from relayout itself.
    if (event->oldSize().width() != width()) relayout(false);
}

void CatalogGrid::hideEvent(QHideEvent* event) {
    // Hiding ends a lift.
    dropLifted();
    QWidget::hideEvent(event);
}

bool CatalogGrid::event(QEvent* event) {
    // The release would never come here.
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::WindowBlocked) dropLifted();
    return QWidget::event(event);
}

bool CatalogGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // Fires for a gap cell's moves during a slide too, so its badge keeps up.
        if (auto* cell = qobject_cast<CatalogSlotCell*>(watched); cell && cell->slot().isBlank())
            placeBadge(cell->slot().id());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vell
