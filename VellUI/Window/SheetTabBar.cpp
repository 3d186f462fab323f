/*
 * Shows one tab per sheet of a SheetListModel in a horizontally scrolled row, with a "+" button
 * after the last tab and scroll arrows that appear when the row is wider than the bar. A change to
 * the sheet list re-reads the ids and names into places_ only when they differ. updateSelection
 * then finds the window's sheet, measures its wider selected tab and recomputes the left edges in
 * lefts_. fitContent sizes the row and toggles the arrows, and placeTabs keeps widgets only for
 * tabs in sight plus spareTabs either side. Every scroll bar change, whether from wheel, arrows,
 * keys or animation, runs placeTabs again, so lefts_ must be current before any scroll.
 */
#include "Window/SheetTabBar.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Theme.h"
#include "Dialogs/PromptDialog.h"
#include "Engine/L10n.h"
#include "Settings/UiText.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetListModel.h"
#include "Stores/SheetSession.h"
#include "Window/SheetRename.h"
#include "Window/SheetTabButton.h"
#include "Window/WindowPalette.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <unordered_map>

namespace vell {

namespace {

constexpr int rowVerticalPadding = 6;
constexpr int newSheetButtonWidth = 30;
// Alpha factors applied to theme colours: the bottom hairline, the "+" fill, and the whole painter
// while pressed or disabled.
constexpr qreal hairlineOpacity = 0.6;
constexpr qreal plainFillOpacity = 0.06;
constexpr qreal pressedOpacity = 0.5;
constexpr qreal disabledOpacity = 0.25;
constexpr int scrollArrowWidth = 24;
// A notch of a mouse wheel moves the row this far.
constexpr int wheelNotchScroll = 60;

// "+" after the last tab: never highlighted.
class NewSheetButton : public QAbstractButton {
public:
    // Tab focus only, so a click on "+" leaves the focus where it was; it repaints whenever the
    // light or dark appearance changes.
    NewSheetButton(Appearance& appearance, QWidget* parent)
        : QAbstractButton(parent), appearance_(appearance) {
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(newSheetButtonWidth, SheetTabButton::tabHeight);
        connect(&appearance_, &Appearance::changed, this, [this] { update(); });
    }

protected:
    bool event(QEvent* event) override {
        // Resolved as it is shown, in the language of the moment.
        if (event->type() == QEvent::ToolTip) setToolTip(uiText("新しいシート", "New sheet"));
        return QAbstractButton::event(event);
    }

    // Draws a faint ink-coloured rounded fill with a 10 px plus (arm 5 each way) at its centre.
    // Pressing halves the opacity of everything drawn after it.
    void paintEvent(QPaintEvent*) override {
        const QColor ink = Theme::ink.resolve(appearance_.isDark());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) painter.setOpacity(pressedOpacity);
        QColor fill = ink;
        fill.setAlphaF(static_cast<float>(plainFillOpacity));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), SheetTabButton::cornerRadius, SheetTabButton::cornerRadius);
        painter.fillPath(path, fill);
        // A plus as heavy as 12-point semibold text.
        const QPointF centre = QRectF(rect()).center();
        constexpr qreal arm = 5;
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
        painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
        if (hasFocus())
            FocusRing::paint(painter, QRectF(rect()), SheetTabButton::cornerRadius, appearance_.isDark());
    }

private:
    Appearance& appearance_;
};

// A chevron beside a row too long for the bar; it repeats while held.
class ScrollArrowButton : public QAbstractButton {
public:
    // Never takes focus, and auto-repeat makes clicked fire again and again while held, so each
    // repeat scrolls one more tab. It starts hidden until fitContent finds the row overflowing.
    ScrollArrowButton(Qt::ArrowType direction, Appearance& appearance, QWidget* parent)
        : QAbstractButton(parent), direction_(direction), appearance_(appearance) {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(scrollArrowWidth, SheetTabBar::barHeight);
        setAutoRepeat(true);
        hide();
        connect(&appearance_, &Appearance::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(disabledOpacity);
        // setOpacity replaces, not multiplies, so a pressed button draws at 0.5 whatever its
        // enabled state.
        if (isDown()) painter.setOpacity(pressedOpacity);
        const QPointF centre = QRectF(rect()).center();
        // The sign flips the chevron: for Left the points are (+3,-6), (-3,0), (+3,6) from the
        // centre, so the tip points left.
        const qreal reach = direction_ == Qt::LeftArrow ? -3 : 3;
        painter.setPen(
            QPen(Theme::ink.resolve(appearance_.isDark()), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF chevron[] = {centre + QPointF(-reach, -6), centre + QPointF(reach, 0),
                                   centre + QPointF(-reach, 6)};
        painter.drawPolyline(chevron, 3);
    }

private:
    Qt::ArrowType direction_;
    Appearance& appearance_;
};

} // namespace

// row_ starts without a parent and is handed to the scroll area by setWidget. shownSheetID_ starts
// at the session's sheet, so a later announcement of that same id does not scroll.
SheetTabBar::SheetTabBar(SheetSession& session, SheetListModel& sheets, Appearance& appearance,
                         QWidget* parent)
    : QWidget(parent), store_(session.store()), sheets_(sheets), session_(session), appearance_(appearance),
      scrollArea_(new QScrollArea(this)), row_(new QWidget),
      newSheetButton_(new NewSheetButton(appearance, row_)),
      scrollLeft_(new ScrollArrowButton(Qt::LeftArrow, appearance, this)),
      scrollRight_(new ScrollArrowButton(Qt::RightArrow, appearance, this)), shownSheetID_(session.sheetID()),
      scrollAnimation_(new QPropertyAnimation(this)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached by Tab, never by a click, which leaves the editor its caret.
    setFocusPolicy(Qt::TabFocus);

    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the width fitContent gives it, which may exceed the viewport; that excess is
    // the scroll range.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setAutoFillBackground(false);
    row_->setAutoFillBackground(false);
    scrollArea_->setWidget(row_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrollLeft_);
    layout->addWidget(scrollArea_, 1);
    layout->addWidget(scrollRight_);
    // A wheel turned anywhere over the bar moves the row.
    for (QWidget* part : {scrollArea_->viewport(), static_cast<QWidget*>(newSheetButton_),
                          static_cast<QWidget*>(scrollLeft_), static_cast<QWidget*>(scrollRight_)})
        part->installEventFilter(this);

    // The animation drives the scroll bar's value, so each frame goes through valueChanged and
    // re-places the tabs.
    scrollAnimation_->setTargetObject(scrollArea_->horizontalScrollBar());
    scrollAnimation_->setPropertyName("value");
    scrollAnimation_->setDuration(defaultScrollDuration);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);

    retranslate();
    connect(newSheetButton_, &QAbstractButton::clicked, this, &SheetTabBar::addSheet);
    connect(scrollLeft_, &QAbstractButton::clicked, this, [this] { scrollByOneTab(false); });
    connect(scrollRight_, &QAbstractButton::clicked, this, [this] { scrollByOneTab(true); });
    QScrollBar* bar = scrollArea_->horizontalScrollBar();
    // Tabs are made and released as the row scrolls, and the arrows are enabled or disabled at
    // either end.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        placeTabs();
        updateScrollArrows();
    });
    // The range changes when fitContent resizes the row or the viewport width changes.
    connect(bar, &QScrollBar::rangeChanged, this, &SheetTabBar::updateScrollArrows);
    // The list's changes only: typing in a sheet leaves the row as it is.
    connect(&sheets_, &QAbstractItemModel::rowsInserted, this, &SheetTabBar::syncTabs);
    connect(&sheets_, &QAbstractItemModel::rowsRemoved, this, &SheetTabBar::syncTabs);
    connect(&sheets_, &QAbstractItemModel::rowsMoved, this, &SheetTabBar::syncTabs);
    connect(&sheets_, &QAbstractItemModel::dataChanged, this, &SheetTabBar::syncTabs);
    connect(&sheets_, &QAbstractItemModel::modelReset, this, &SheetTabBar::syncTabs);
    connect(&session_, &SheetSession::sheetIDChanged, this, &SheetTabBar::sheetIDChanged);
    connect(&appearance_, &Appearance::changed, this, [this] { update(); });
    // Builds places_, the selection and the first tabs before the bar is shown.
    syncTabs();
}

// Sets only accessible names; the "+" tool tip is resolved when it is shown.
void SheetTabBar::retranslate() {
    newSheetButton_->setAccessibleName(uiText("新しいシート", "New Sheet"));
    for (QAbstractButton* arrow : {scrollLeft_, scrollRight_})
        arrow->setAccessibleName(arrow == scrollLeft_ ? uiText("左のタブへ", "Scroll Tabs Left")
                                                      : uiText("右のタブへ", "Scroll Tabs Right"));
}

// Looks only among the made tabs, so a sheet far outside the scrolled view returns nullptr even
// though it exists.
SheetTabButton* SheetTabBar::tab(const Uuid& sheetID) const {
    const auto found = std::find_if(tabs_.begin(), tabs_.end(),
                                    [&](const SheetTabButton* tab) { return tab->sheetID() == sheetID; });
    return found == tabs_.end() ? nullptr : *found;
}

std::optional<std::size_t> SheetTabBar::indexOf(const Uuid& sheetID) const {
    const auto found =
        std::find_if(places_.begin(), places_.end(), [&](const Place& place) { return place.id == sheetID; });
    if (found == places_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - places_.begin());
}

// The window's sheet is measured at the heavier selected weight, so its width comes from
// selectedWidth_ rather than its Place.
int SheetTabBar::tabWidth(std::size_t index) const {
    return index == selectedIndex_ ? selectedWidth_ : places_[index].width;
}

// The tab's rectangle in row_ coordinates, as placeTabs gives it and menus are positioned from.
QRect SheetTabBar::tabPlace(std::size_t index) const {
    return {lefts_[index], rowVerticalPadding, tabWidth(index), SheetTabButton::tabHeight};
}

// The handlers capture the sheet id, not an index, so they still act on the right sheet after the
// row reorders. The event filter lets a wheel over the tab scroll the row.
SheetTabButton* SheetTabBar::makeTab(const Uuid& sheetID) {
    auto* tab = new SheetTabButton(sheetID, appearance_, row_);
    tab->installEventFilter(this);
    connect(tab, &QAbstractButton::clicked, this, [this, sheetID] { select(sheetID); });
    connect(tab, &SheetTabButton::doubleClicked, this, [this, sheetID] { startRename(sheetID); });
    connect(tab, &SheetTabButton::contextMenuRequested, this,
            [this, sheetID](const QPoint& position) { showContextMenu(sheetID, position); });
    tab->setDropHandler(
        [this, sheetID](const std::vector<SheetTabTransfer>& items) { return handleDrop(items, sheetID); });
    return tab;
}

// Remeasuring happens only when some row's id or stored name differs from places_, for example one
// sheet renamed or two swapped. updateSelection runs in every case because the window's sheet may
// have moved.
void SheetTabBar::syncTabs() {
    const auto count = static_cast<std::size_t>(sheets_.rowCount());
    bool same = count == places_.size();
    for (std::size_t row = 0; same && row < count; ++row)
        same = sheets_.sheetID(static_cast<int>(row)) == places_[row].id &&
               sheets_.storedName(static_cast<int>(row)) == places_[row].name;
    if (!same) takeSheets();
    updateSelection();
}

// Rebuilds places_ in model order, keeping the measured width of each sheet whose name is
// unchanged and measuring the rest with the plain label font.
void SheetTabBar::takeSheets() {
    const auto count = static_cast<std::size_t>(sheets_.rowCount());
    // A sheet that kept its name keeps its measure. The former places are walked beside the sheets,
    // which finds them for an added or deleted sheet; the index serves the rest.
    std::unordered_map<Uuid, std::size_t> former;
    // Checks guess and guess+1 first, building the id map only on the first miss. Example: after
    // deleting D from A,B,C,D,E, row 3 (E) has guess 3 and finds E at places_[4] without the map.
    const auto formerPlace = [&](const Uuid& id, std::size_t guess) -> const Place* {
        for (std::size_t index = guess; index < std::min(guess + 2, places_.size()); ++index)
            if (places_[index].id == id) return &places_[index];
        if (former.empty())
            for (std::size_t index = 0; index < places_.size(); ++index)
                former.emplace(places_[index].id, index);
        const auto found = former.find(id);
        return found == former.end() ? nullptr : &places_[found->second];
    };
    const QFontMetricsF metrics(SheetTabButton::labelFont(false));
    std::vector<Place> next;
    next.reserve(count);
    std::size_t guess = 0;
    for (std::size_t row = 0; row < count; ++row) {
        const Uuid id = *sheets_.sheetID(static_cast<int>(row));
        const std::string& name = sheets_.storedName(static_cast<int>(row));
        const Place* kept = formerPlace(id, guess);
        // The next sheet is looked for just past this one. A newly added sheet yields nullptr and
        // leaves guess unchanged, so the sheet after it is still found near guess.
        if (kept) guess = static_cast<std::size_t>(kept - places_.data()) + 1;
        if (kept && kept->name == name)
            next.push_back(*kept);
        else
            next.push_back({id, name, SheetTabButton::widthFor(metrics, QString::fromStdString(name))});
    }
    places_ = std::move(next);
}

// Example: rowPadding 10, tabSpacing 6, widths 80 and 100 give lefts 10 and 96, with "+" at 202.
// This depends on selectedIndex_ and selectedWidth_, so it runs after those are set.
void SheetTabBar::layOutRow() {
    lefts_.resize(places_.size() + 1);
    int left = rowPadding;
    for (std::size_t index = 0; index < places_.size(); ++index) {
        lefts_[index] = left;
        left += tabWidth(index) + tabSpacing;
    }
    lefts_.back() = left;
}

void SheetTabBar::placeTabs() {
    const int count = static_cast<int>(places_.size());
    const int scroll = scrollArea_->horizontalScrollBar()->value();
    const auto tabLefts = lefts_.begin() + count;
    // The first tab that reaches into sight and the first wholly past it, widened by the spare tabs.
    int first = static_cast<int>(std::upper_bound(lefts_.begin(), tabLefts, scroll) - lefts_.begin()) - 1;
    // The first tab starting at or past the viewport's right edge, which is the end of the visible
    // run.
    int end = static_cast<int>(
        std::lower_bound(lefts_.begin(), tabLefts, scroll + scrollArea_->viewport()->width()) -
        lefts_.begin());
    first = std::max(0, first - spareTabs);
    end = std::min(count, end + spareTabs);

    // Each reused tab is nulled in this copy, so whatever stays non-null afterwards belongs to a
    // tab that left the run.
    std::vector<SheetTabButton*> former = tabs_;
    std::vector<SheetTabButton*> next;
    next.reserve(static_cast<std::size_t>(std::max(0, end - first)));
    for (int at = first; at < end; ++at) {
        const auto index = static_cast<std::size_t>(at);
        const Place& place = places_[index];
        const auto kept = std::find_if(former.begin(), former.end(), [&](const SheetTabButton* tab) {
            return tab && tab->sheetID() == place.id;
        });
        SheetTabButton* tab = nullptr;
        if (kept != former.end()) {
            tab = *kept;
            *kept = nullptr;
        } else {
            tab = makeTab(place.id);
        }
        // Name, selection and geometry are reapplied to reused tabs too, since widths and edges
        // may have shifted.
        tab->setName(QString::fromStdString(place.name));
        tab->setSelected(index == selectedIndex_);
        tab->setGeometry(tabPlace(index));
        // A child made after the bar is shown stays hidden until shown explicitly.
        if (tab->isHidden()) tab->show();
        next.push_back(tab);
    }
    for (SheetTabButton* gone : former) {
        if (!gone) continue;
        gone->hide();
        // Later: the sheet may have gone, or its tab left the row, from inside one of the tab's own events.
        gone->deleteLater();
    }
    tabs_ = std::move(next);
    // "+" always follows the last sheet, even while the tabs near it are not made.
    newSheetButton_->move(lefts_.back(), rowVerticalPadding);
    // The selected tab may have just been made or released, so the focus ring and announcement are
    // worked out again.
    showFocus();
}

// The ring goes on the selected tab only while the bar itself has focus. A screen reader is told
// only when the ringed tab changes; losing the ring just clears announced_.
void SheetTabBar::showFocus() {
    const bool focused = hasFocus();
    SheetTabButton* current = nullptr;
    for (SheetTabButton* tab : tabs_) {
        tab->setFocusShown(focused && tab->isSelected());
        if (tab->isFocusShown()) current = tab;
    }
    if (current == announced_) return;
    announced_ = current;
    if (!current) return;
    QAccessibleEvent focus(current, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void SheetTabBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Scrolling first makes sure the window's tab is made and in sight before the ring is put on
    // it.
    keepSelectedInSight();
    showFocus();
}

void SheetTabBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    showFocus();
}

// Acts only with no modifier other than keypad. Left on the first tab or Right on the last selects
// nothing and passes the key on; Home and End reselect even the current tab. Without a selection
// only Home and End work, and with no sheets every key is passed on.
void SheetTabBar::keyPressEvent(QKeyEvent* event) {
    std::optional<std::size_t> next;
    const auto last = places_.empty() ? std::nullopt : std::optional(places_.size() - 1);
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && last) {
        switch (event->key()) {
        case Qt::Key_Left:
            if (selectedIndex_ && *selectedIndex_ > 0) next = *selectedIndex_ - 1;
            break;
        case Qt::Key_Right:
            if (selectedIndex_ && *selectedIndex_ < *last) next = *selectedIndex_ + 1;
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = last;
            break;
        default:
            break;
        }
    }
    if (!next) return QWidget::keyPressEvent(event);
    event->accept();
    select(places_[*next].id);
}

void SheetTabBar::contextMenuEvent(QContextMenuEvent* event) {
    // A click opens the menu of the tab it is on; the Menu key, that of the window's tab, below it.
    if (event->reason() != QContextMenuEvent::Keyboard || !selectedIndex_)
        return QWidget::contextMenuEvent(event);
    event->accept();
    keepSelectedInSight();
    // The menu opens at the tab's bottom-left corner, mapped from row_ coordinates to the screen.
    showContextMenu(places_[*selectedIndex_].id, row_->mapToGlobal(tabPlace(*selectedIndex_).bottomLeft()));
}

void SheetTabBar::sheetIDChanged() {
    updateSelection();
    // The session also announces an unchanged id, as when the selected tab is clicked again.
    if (session_.sheetID() == shownSheetID_) return;
    shownSheetID_ = session_.sheetID();
    // Only an actual change to a set id animates the tab to the centre.
    if (shownSheetID_) scrollToSelected();
}

void SheetTabBar::updateSelection() {
    const std::optional<Uuid> shown = session_.sheetID();
    // Most changes leave the window's sheet where it was: it is looked for only when it is not there.
    const bool stayed =
        shown && selectedIndex_ && *selectedIndex_ < places_.size() && places_[*selectedIndex_].id == *shown;
    // An absent session id, or an id not in the list, leaves no selection, and every tab is laid
    // out at its plain width.
    if (!stayed) selectedIndex_ = shown ? indexOf(*shown) : std::nullopt;
    if (selectedIndex_)
        selectedWidth_ = SheetTabButton::widthFor(QFontMetricsF(SheetTabButton::labelFont(true)),
                                                  QString::fromStdString(places_[*selectedIndex_].name));
    layOutRow();
    fitContent();
}

// Example: "+" at 202 gives a row width of 202 + 30 + 10 = 242. A 200 px bar then shows both
// arrows, which shrinks the viewport by 48.
void SheetTabBar::fitContent() {
    const int rowWidth = lefts_.back() + newSheetButtonWidth + rowPadding;
    // Judged against the whole bar, so that the arrows taking their room cannot undo the decision.
    const bool overflows = rowWidth > width();
    if (scrollLeft_->isVisibleTo(this) != overflows) {
        scrollLeft_->setVisible(overflows);
        scrollRight_->setVisible(overflows);
        // Applies the arrows' change of room now, so the viewport width read next is already the
        // new one.
        layout()->activate();
    }
    // The row is never narrower than the viewport, so a short row still fills it.
    row_->resize(std::max(scrollArea_->viewport()->width(), rowWidth), barHeight);
    placeTabs();
    updateScrollArrows();
}

void SheetTabBar::updateScrollArrows() {
    const QScrollBar* bar = scrollArea_->horizontalScrollBar();
    scrollLeft_->setEnabled(bar->value() > bar->minimum());
    scrollRight_->setEnabled(bar->value() < bar->maximum());
}

// Stops any centring animation first, since it would otherwise keep overriding the value set here.
void SheetTabBar::scrollByOneTab(bool rightwards) {
    scrollAnimation_->stop();
    QScrollBar* bar = scrollArea_->horizontalScrollBar();
    const int viewWidth = scrollArea_->viewport()->width();
    const std::size_t plus = places_.size();
    // The inclusive right edge of item i, where item places_.size() is "+".
    const auto rightOf = [&](std::size_t item) {
        return lefts_[item] + (item == plus ? newSheetButtonWidth : tabWidth(item)) - 1;
    };
    // The next item (a tab or "+") cut off (or wholly hidden) on that side comes wholly into sight,
    // with the row's padding beside it.
    int target = bar->value();
    if (rightwards) {
        std::size_t low = 0;
        std::size_t high = plus + 1;
        // Binary search, valid because right edges grow with the index, for the first item
        // reaching the view's right edge or beyond it. If none does, low ends at plus+1 and the
        // scroll stays.
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (rightOf(middle) >= bar->value() + viewWidth)
                high = middle;
            else
                low = middle + 1;
        }
        if (low <= plus) target = rightOf(low) + 1 + rowPadding - viewWidth;
    } else {
        // The item starting before the view's left edge. Example: with lefts 10, 96, 202 and value
        // 100, the item is 96, so the target is 86.
        const auto after = std::lower_bound(lefts_.begin(), lefts_.end(), bar->value());
        if (after != lefts_.begin()) target = *(after - 1) - rowPadding;
    }
    bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
}

void SheetTabBar::keepSelectedInSight() {
    const auto selected = shownSheetID_ ? indexOf(*shownSheetID_) : std::nullopt;
    // Skipped while the centring animation runs, so the two do not pull the scroll in different
    // directions.
    if (!selected || scrollAnimation_->state() == QAbstractAnimation::Running) return;
    QScrollBar* bar = scrollArea_->horizontalScrollBar();
    const int viewWidth = scrollArea_->viewport()->width();
    const QRect place = tabPlace(*selected);
    int target = bar->value();
    if (place.right() + 1 + rowPadding > target + viewWidth)
        target = place.right() + 1 + rowPadding - viewWidth;
    // Checked after the right edge, so a tab wider than the view shows its left end. Example: a
    // tab from 96 to 195 in a 100 px view at 0 gives 106 from the right edge, then 86.
    if (place.left() - rowPadding < target) target = place.left() - rowPadding;
    bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
}

bool SheetTabBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A touchpad reports pixels; a wheel notches, mostly vertical ones, which move the row sideways.
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int step = 0;
        // Horizontal motion is preferred; otherwise vertical motion moves the row sideways. One
        // 120-unit notch scrolls 60 px.
        if (!pixels.isNull())
            step = pixels.x() != 0 ? pixels.x() : pixels.y();
        else
            step = (angle.x() != 0 ? angle.x() : angle.y()) * wheelNotchScroll / 120;
        if (wheel->inverted()) step = -step;
        if (step != 0) {
            scrollAnimation_->stop();
            QScrollBar* bar = scrollArea_->horizontalScrollBar();
            // A negative step (wheel turned down) raises the value, moving the row leftwards to
            // show later tabs.
            bar->setValue(std::clamp(bar->value() - step, bar->minimum(), bar->maximum()));
        }
        // Every wheel event is consumed, even one with zero step, so it never reaches the editor
        // or window behind.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A new width can change whether the row overflows, and the window's tab may have left the view.
void SheetTabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitContent();
    keepSelectedInSight();
}

void SheetTabBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitContent();
    keepSelectedInSight();
}

void SheetTabBar::setScrollDuration(int milliseconds) {
    // Negative values become 0, which makes scrollToSelected jump.
    scrollAnimation_->setDuration(std::max(0, milliseconds));
}

void SheetTabBar::scrollToSelected() {
    const auto selected = shownSheetID_ ? indexOf(*shownSheetID_) : std::nullopt;
    if (!selected) return;
    // Brings the row size and scroll range up to date before the target is worked out from them.
    fitContent();
    QScrollBar* bar = scrollArea_->horizontalScrollBar();
    // Centres the tab in the viewport, clamped so the first and last tabs stop at the row's ends.
    const int target = std::clamp(tabPlace(*selected).center().x() - scrollArea_->viewport()->width() / 2,
                                  bar->minimum(), bar->maximum());
    scrollAnimation_->stop();
    if (scrollAnimation_->duration() == 0 || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(target);
    scrollAnimation_->start();
}

void SheetTabBar::select(const Uuid& sheetID) {
    session_.select(sheetID);
}

void SheetTabBar::addSheet() {
    session_.addSheet();
}

// Does nothing for an unknown sheet. An open prompt is dismissed first, so renamePrompt_ follows
// only the newest one. The new name is committed only on accept, to the id captured here.
void SheetTabBar::startRename(const Uuid& sheetID) {
    const Sheet* sheet = store_.sheet(sheetID);
    if (!sheet) return;
    if (renamePrompt_) renamePrompt_->dismiss();
    auto* prompt = new PromptDialog(*window());
    prompt->setTitle(uiText("シートの名前", "Sheet Name"));
    prompt->setField(uiText("名前", "Name"), QString::fromStdString(sheet->name));
    prompt->addButton(uiText("変更", "Rename"), PromptDialog::Role::accept);
    prompt->addButton(uiText("キャンセル", "Cancel"), PromptDialog::Role::cancel);
    connect(prompt, &PromptDialog::answered, this,
            [this, sheetID](PromptDialog::Role role, const QString& name) {
                if (role == PromptDialog::Role::accept) SheetRename::commit(store_, sheetID, name);
            });
    renamePrompt_ = prompt;
    prompt->open();
}

PromptDialog* SheetTabBar::renamePrompt() const {
    // A prompt that is still alive but hidden counts as none.
    return renamePrompt_ && renamePrompt_->isVisible() ? renamePrompt_.data() : nullptr;
}

// Only the first item's sheet moves; an empty list is refused with false.
bool SheetTabBar::handleDrop(const std::vector<SheetTabTransfer>& items, const Uuid& targetSheetID) {
    if (items.empty()) return false;
    store_.moveSheet(items.front().id, targetSheetID);
    return true;
}

// Enabled states come from the store's order now, not from places_: Move Left is off for the first
// sheet, Move Right for the last, and Delete with fewer than two sheets. The actions use the bar
// as context, so they stop working once the bar is gone.
QMenu* SheetTabBar::makeContextMenu(const Uuid& sheetID, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const std::vector<Sheet>& sheets = store_.sheets();
    menu->addAction(uiText("名前を変更(&R)", "&Rename"), this, [this, sheetID] { startRename(sheetID); });
    // The copy shows in the window it was made from.
    menu->addAction(uiText("複製(&U)", "D&uplicate"), this,
                    [this, sheetID] { session_.duplicateSheet(sheetID); });
    menu->addSeparator();
    QAction* left = menu->addAction(uiText("← 左へ移動(&L)", "← Move &Left"), this,
                                    [this, sheetID] { store_.moveSheet(sheetID, -1); });
    left->setEnabled(!sheets.empty() && sheets.front().id != sheetID);
    QAction* right = menu->addAction(uiText("右へ移動(&I) →", "Move R&ight →"), this,
                                     [this, sheetID] { store_.moveSheet(sheetID, 1); });
    right->setEnabled(!sheets.empty() && sheets.back().id != sheetID);
    menu->addSeparator();
    QAction* remove = menu->addAction(uiText("削除(&D)", "&Delete"), this,
                                      [this, sheetID] { store_.deleteSheet(sheetID); });
    remove->setEnabled(sheets.size() >= 2);
    return menu;
}

void SheetTabBar::showContextMenu(const Uuid& sheetID, const QPoint& globalPosition) {
    QMenu* menu = makeContextMenu(sheetID, this);
    // The menu frees itself once closed, as nothing else keeps it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Not exec(): a chosen Delete removes the tab whose event would still be running.
    menu->popup(globalPosition);
}

// Fills the window background and draws a 1 px separator line along the bottom edge at 60% alpha.
void SheetTabBar::paintEvent(QPaintEvent*) {
    const bool dark = appearance_.isDark();
    QPainter painter(this);
    painter.fillRect(rect(), Theme::windowBackground.resolve(dark));
    QColor hairline = Theme::separator.resolve(dark);
    hairline.setAlphaF(static_cast<float>(hairlineOpacity));
    painter.fillRect(QRect(0, height() - 1, width(), 1), hairline);
}

} // namespace vell
