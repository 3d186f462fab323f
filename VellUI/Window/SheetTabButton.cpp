/*
 * Draws and drives one sheet tab: a rounded, tinted label sized to its name, which selection makes
 * heavier and accent-coloured. Sizing, elision and painting all read the same label font, so
 * setName and setSelected call updateGeometry and update to keep the layout's width and the drawn
 * text in step. A left press arms a drag. Moving past the platform's drag distance turns the press
 * into a QDrag that carries the sheet id as a SheetTabTransfer payload and shows a preview pixmap.
 * Incoming drags are checked for that payload type, then decoded on drop and handed to the drop
 * handler, which alone decides whether the drop is accepted.
 */
#include "Window/SheetTabButton.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace vell {

namespace {

// These fill opacities multiply a colour's own alpha through withOpacity rather than replacing it;
// pressedOpacity dims the whole painting of a held-down tab.
constexpr qreal selectedFillOpacity = 0.18;
constexpr qreal plainFillOpacity = 0.06;
constexpr qreal previewFillOpacity = 0.25;
constexpr qreal pressedOpacity = 0.5;

// Built from the transfer's content type, so drags made here and the check in carriesTabs use the
// same format string.
QString mimeFormat() {
    return QString::fromLatin1(SheetTabTransfer::contentType.data(),
                               static_cast<qsizetype>(SheetTabTransfer::contentType.size()));
}

// Scales alpha rather than setting it: an accent at alpha 1.0 with opacity 0.18 gives 0.18, and
// one already at 0.5 gives 0.09.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, SheetTabButton::cornerRadius, SheetTabButton::cornerRadius);
    painter.fillPath(path, color);
}

} // namespace

// The tab never takes keyboard focus; the bar shows focus through setFocusShown. The fixed size
// policy makes the layout keep sizeHint's width. Colours are resolved on every paint, so a repaint
// on Appearance::changed is enough to switch between light and dark.
SheetTabButton::SheetTabButton(const Uuid& sheetID, Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent), sheetID_(sheetID), appearance_(appearance) {
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(labelFont());
    connect(&appearance_, &Appearance::changed, this, [this] { update(); });
}

void SheetTabButton::setName(const QString& name) {
    // An unchanged name returns here, so repeated calls cause no relayout.
    if (name == text()) return;
    setText(name);
    // A name is no mnemonic: "R&D" neither takes Alt+D nor loses its "&" to a screen reader.
    setShortcut(QKeySequence());
    setAccessibleName(name);
    updateGeometry();
    update();
}

void SheetTabButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The weight follows selection and changes the name's width, so updateGeometry lets the bar
    // lay the tabs out again before the repaint.
    setFont(labelFont());
    updateGeometry();
    update();
}

void SheetTabButton::setFocusShown(bool shown) {
    if (shown == focusShown_) return;
    focusShown_ = shown;
    update();
}

QFont SheetTabButton::labelFont(bool selected) {
    return Fonts::system(textSize, selected ? QFont::DemiBold : QFont::Normal);
}

// Example: a name 73.2 px wide gives ceil 74 plus 24 of padding, 98; a name 150 px wide gives 174,
// capped at 160.
int SheetTabButton::widthFor(const QFontMetricsF& metrics, const QString& name) {
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(name))) + 2 * horizontalPadding;
    return std::min(width, maximumWidth);
}

QSize SheetTabButton::sizeHint() const {
    return {widthFor(QFontMetricsF(labelFont()), text()), tabHeight};
}

QString SheetTabButton::displayedText() const {
    // The text's room is the tab's width, capped at maximumWidth, less both paddings. Before the
    // tab has any width it assumes the widest tab, and negative room clamps to 0; a 160 px tab
    // leaves 136 px.
    const int room = std::max(0, width() > 0 ? std::min(width(), maximumWidth) - 2 * horizontalPadding
                                             : maximumWidth - 2 * horizontalPadding);
    return QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, room);
}

void SheetTabButton::paintEvent(QPaintEvent*) {
    const bool dark = appearance_.isDark();
    const QColor accent = Theme::accent.resolve(dark);
    const QColor ink = Theme::ink.resolve(dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so the dimming covers fill, label and ring alike; the ring is drawn
    // last so nothing covers it.
    if (isDown()) painter.setOpacity(pressedOpacity);
    fillRounded(painter, QRectF(rect()),
                selected_ ? withOpacity(accent, selectedFillOpacity) : withOpacity(ink, plainFillOpacity));
    painter.setFont(labelFont());
    painter.setPen(selected_ ? accent : ink);
    painter.drawText(rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter,
                     displayedText());
    if (focusShown_) FocusRing::paint(painter, QRectF(rect()), cornerRadius, dark);
}

// Always uses the DemiBold weight and the whole, unelided name, so the preview can be wider than
// maximumWidth. The pixmap is allocated in device pixels and tagged with the ratio so it stays
// sharp: a 98×28 preview at ratio 2 is a 196×56 pixmap.
QPixmap SheetTabButton::dragPreview() const {
    const bool dark = appearance_.isDark();
    const QFont font = Fonts::system(textSize, QFont::DemiBold);
    const int width =
        static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text()))) + 2 * horizontalPadding;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(width, tabHeight) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(0, 0, width, tabHeight),
                withOpacity(Theme::accent.resolve(dark), previewFillOpacity));
    painter.setFont(font);
    painter.setPen(Theme::ink.resolve(dark));
    painter.drawText(QRect(0, 0, width, tabHeight), Qt::AlignCenter, text());
    return pixmap;
}

QMimeData* SheetTabButton::makeMimeData() const {
    // Has no parent; startDrag hands it to the QDrag through setMimeData.
    auto* data = new QMimeData;
    data->setData(mimeFormat(), QByteArray::fromStdString(SheetTabTransfer{sheetID_}.encode()));
    return data;
}

bool SheetTabButton::carriesTabs(const QMimeData& data) {
    return data.hasFormat(mimeFormat());
}

void SheetTabButton::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms a drag; the press point serves both the distance check and the drag's
    // hot spot.
    dragArmed_ = event->button() == Qt::LeftButton;
    pressPosition_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void SheetTabButton::mouseMoveEvent(QMouseEvent* event) {
    // Once the left button is held and has moved at least startDragDistance (Manhattan length)
    // from the press, the drag starts and the move is not passed to the base button. dragArmed_ is
    // cleared first, so one press starts one drag.
    if (dragArmed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >=
            QApplication::startDragDistance()) {
        dragArmed_ = false;
        startDrag();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void SheetTabButton::startDrag() {
    // A drag is no click: the tab comes up without selecting its sheet.
    setDown(false);
    // exec runs a nested event loop in which this tab can be deleted; the QPointer guards the
    // update that follows it.
    QPointer<SheetTabButton> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(makeMimeData());
    const QPixmap preview = dragPreview();
    drag->setPixmap(preview);
    // Keeps the pointer where the tab was pressed, with x capped at the preview's last column.
    drag->setHotSpot(QPoint(std::min(pressPosition_.x(), preview.width() - 1), pressPosition_.y()));
    drag->exec(Qt::MoveAction);
    if (self) update();
}

void SheetTabButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the pair has selected the tab already.
    if (event->button() != Qt::LeftButton) return QAbstractButton::mouseDoubleClickEvent(event);
    // A left double-click is not passed to the base class, whose default would handle it as
    // another press; it only emits doubleClicked.
    event->accept();
    emit doubleClicked();
}

void SheetTabButton::contextMenuEvent(QContextMenuEvent* event) {
    // The tab builds no menu itself; it reports the global position to whoever listens.
    event->accept();
    emit contextMenuRequested(event->globalPos());
}

void SheetTabButton::dragEnterEvent(QDragEnterEvent* event) {
    // Both enter and move accept only the tab payload; anything else is ignored here.
    if (event->mimeData() && carriesTabs(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SheetTabButton::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && carriesTabs(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SheetTabButton::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Refused when there is no payload or no handler, and below when the handler returns false; an
    // accepted drop reports MoveAction back to the dragging side.
    if (!data || !carriesTabs(*data) || !dropHandler_) return event->ignore();
    const auto items = SheetTabTransfer::decodeItems(data->data(mimeFormat()).toStdString());
    if (!dropHandler_(items)) return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace vell
