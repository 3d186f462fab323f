/*
 * Works out how a catalog slot's label is sized and drawn, and gives the widgets that show slots.
 * SlotFace picks a font for a label, shrinks it, breaks it in two or elides it to fit a face, and
 * paints a key face or, while arranging, a gap's dashed outline. CatalogSlotCell is one button per
 * slot: a click on a key emits keyClicked, its context menu offers rearranging, and while
 * arranging or on a gap it ignores mouse events so they go to the parent. DraggedSlot is a widget
 * the mouse passes through, showing an enlarged copy of a slot with a shadow, which the caller
 * moves with centreAt.
 */
#include "Keypad/CatalogSlotCell.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vell {

namespace {

// The theme's accent with the given opacity: 0.45 for a gap's dashes and 0.35 for a key's outline
// while arranging.
QColor accentAt(double opacity, bool dark) {
    QColor color = Theme::accent.resolve(dark);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// A one-pixel line drawn inside the edge of `face`.
void strokeInside(QPainter& painter, const QRectF& face, QPen pen) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, a one-pixel pen lies wholly inside the face instead of straddling its edge;
    // the radius shrinks by the same half pixel so the corners stay parallel to the face's.
    const QRectF inside = face.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inside, SlotFace::radius - 0.5, SlotFace::radius - 0.5);
}

} // namespace

QFont SlotFace::labelFont(const QString& label) {
    // Code points, not UTF-16 units, so a sign outside the basic plane still counts as a single
    // character.
    const QList<uint> points = label.toUcs4();
    const bool loneSign = points.size() == 1 && (QChar::category(points.front()) == QChar::Symbol_Math ||
                                                 QChar::category(points.front()) == QChar::Symbol_Currency ||
                                                 QChar::category(points.front()) == QChar::Symbol_Other);
    // Only a lone math, currency or other symbol gets the system font; every other label, a single
    // letter included, is monospaced. Both are 13 pt.
    QFont font = loneSign ? Fonts::system(13) : Fonts::monospaced(13);
    font.setWeight(QFont::Medium);
    return font;
}

namespace {

QFont scaled(const QFont& font, double scale) {
    QFont smaller = font;
    smaller.setPointSizeF(font.pointSizeF() * scale);
    return smaller;
}

double smallestScale(const QFont& natural) {
    // Point size times 96/72 is the pixel size at 96 dpi (13 pt is about 17.3 px), so the ratio is
    // the scale that brings it down to minimumLabelSize; capped at 1 so a label is never enlarged.
    return std::min(1.0, SlotFace::minimumLabelSize / (natural.pointSizeF() * 96 / 72));
}

// The label on two lines at its last space, if it has one between words.
std::optional<QString> brokenInTwo(const QString& label) {
    const qsizetype space = label.lastIndexOf(QLatin1Char(' '));
    // No space (-1), a leading space (0) or a trailing one gives no second word. "log base" has
    // its space at 3 and gives "log" over "base".
    if (space <= 0 || space + 1 >= label.size()) return std::nullopt;
    return label.left(space) + QLatin1Char('\n') + label.mid(space + 1);
}

double widestLine(const QFontMetricsF& metrics, const QString& text) {
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Both tests: the widest line within `room`, and the lines wrapped in a tall box of that width no
// taller than a face.
bool fits(const QFont& font, const QString& text, double room) {
    const QFontMetricsF metrics(font);
    return widestLine(metrics, text) <= room &&
           metrics.boundingRect(QRectF(0, 0, room, 1000), Qt::AlignCenter, text).height() <= SlotFace::height;
}

} // namespace

// Tries in turn: the natural font on one line, smaller scales on one line, the label on two lines
// from full size down, and last the smallest scale elided at the right. An empty label has no
// advance and comes back unchanged.
SlotFace::Label SlotFace::fittedLabel(const QString& label, double faceWidth) {
    const QFont natural = labelFont(label);
    const double room = faceWidth - 2 * labelInset;
    const double advance = QFontMetricsF(natural).horizontalAdvance(label);
    if (advance <= room || advance <= 0) return {natural, label};
    const double smallest = smallestScale(natural);
    // Hinted glyphs do not shrink in proportion to the size: step down until the label really fits.
    for (double scale = std::max(smallest, room / advance);; scale -= 0.02) {
        // Clamped so the last try is exactly the smallest scale; the check below ends the loop
        // after that try.
        scale = std::max(scale, smallest);
        const QFont font = scaled(natural, scale);
        if (fits(font, label, room)) return {font, label};
        if (scale <= smallest) break;
    }
    if (const std::optional<QString> lines = brokenInTwo(label)) {
        // Each line is shorter than the whole label, so the two-line tries start again at full
        // size.
        for (double scale = 1;; scale -= 0.02) {
            scale = std::max(scale, smallest);
            const QFont font = scaled(natural, scale);
            if (fits(font, *lines, room)) return {font, *lines};
            if (scale <= smallest) break;
        }
    }
    const QFont font = scaled(natural, smallest);
    return {font, QFontMetricsF(font).elidedText(label, Qt::ElideRight, room)};
}

// The width a label needs at the smallest scale: its one-line advance, or its widest line when the
// two-line form is narrower and no taller than a face, rounded up, plus the inset on both sides.
double SlotFace::narrowestFace(const QString& label) {
    const QFont natural = labelFont(label);
    const QFont font = scaled(natural, smallestScale(natural));
    const QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(label);
    if (const std::optional<QString> lines = brokenInTwo(label)) {
        const double twoLines = widestLine(metrics, *lines);
        // The extra pixel gives fits() a little room, since it tests the lines against this width.
        if (twoLines < width && fits(font, *lines, twoLines + 1)) width = twoLines;
    }
    return std::ceil(width) + 2 * labelInset;
}

void SlotFace::paint(QPainter& painter, const QRectF& face, const KeySlot& slot, bool arranging, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A slot without an item is a gap: outside arranging nothing is drawn for it.
    if (const FunctionItem* item = slot.item()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 31)); // 0.12 of black
        painter.drawRoundedRect(face.translated(0, 1), radius, radius);
        painter.setBrush(Theme::controlBackground.resolve(dark));
        painter.drawRoundedRect(face, radius, radius);

        const Label shown = fittedLabel(QString::fromStdString(item->label), face.width());
        painter.setFont(shown.font);
        painter.setPen(Theme::ink.resolve(dark));
        int flags = Qt::AlignCenter;
        // A one-line result must not be wrapped again by drawText; a two-line result keeps its
        // line break.
        if (!shown.text.contains(QLatin1Char('\n'))) flags |= Qt::TextSingleLine;
        // Inset by the same labelInset that fittedLabel took off the room, so the text lies where
        // it was measured.
        painter.drawText(face.adjusted(labelInset, 0, -labelInset, 0), flags, shown.text);
    } else if (arranging) {
        QPen dashes(accentAt(0.45, dark), 1);
        dashes.setDashPattern({3, 3});
        strokeInside(painter, face, dashes);
    }
    painter.restore();
}

CatalogSlotCell::CatalogSlotCell(KeySlot slot, Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent), slot_(std::move(slot)), appearance_(appearance),
      rearrangeAction_(new QAction(this)) {
    // No hover events: the face has no hover look.
    setAttribute(Qt::WA_Hover, false);
    addAction(rearrangeAction_);
    connect(rearrangeAction_, &QAction::triggered, this, &CatalogSlotCell::rearrangeRequested);
    // Only a key outside arranging emits; a click on a gap or during arranging does nothing here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (arranging_) return;
        if (const FunctionItem* item = slot_.item()) emit keyClicked(*item);
    });
    connect(&appearance_, &Appearance::changed, this, [this] { update(); });
    retranslate();
    updateOffers();
}

void CatalogSlotCell::setSlot(KeySlot slot) {
    if (slot == slot_) return;
    slot_ = std::move(slot);
    updateOffers();
    update();
}

void CatalogSlotCell::setArranging(bool arranging) {
    if (arranging == arranging_) return;
    arranging_ = arranging;
    // A press held when arranging begins is let go, so the face does not stay faded and no click
    // follows.
    if (arranging_ && isDown()) setDown(false);
    updateOffers();
    update();
}

void CatalogSlotCell::setLifted(bool lifted) {
    if (lifted == lifted_) return;
    lifted_ = lifted;
    update();
}

double CatalogSlotCell::faceOpacity() const {
    // A lifted key stays as a faint trace while its dragged copy follows the pointer.
    if (lifted_) return 0.2;
    if (isDown() && slot_.item()) return 0.55;
    return 1;
}

void CatalogSlotCell::retranslate() {
    rearrangeAction_->setText(QString::fromStdString(L10n::text("キーを並べ替える(&R)", "&Rearrange Keys")));
}

void CatalogSlotCell::updateOffers() {
    const FunctionItem* item = slot_.item();
    setText(item ? QString::fromStdString(item->label) : QString());
    // The note shows as a tooltip only outside arranging; the context menu goes away while
    // arranging, so no second "Rearrange Keys" can be asked for.
    setToolTip(item && !arranging_ ? QString::fromStdString(item->note) : QString());
    setContextMenuPolicy(arranging_ ? Qt::NoContextMenu : Qt::ActionsContextMenu);
    // Tab reaches a key (a gap's remove button stands for the gap); a click leaves the editor its caret.
    setFocusPolicy(item ? Qt::TabFocus : Qt::NoFocus);
}

void CatalogSlotCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(faceOpacity());
    const bool dark = appearance_.isDark();
    const QRectF face(rect());
    SlotFace::paint(painter, face, slot_, arranging_, dark);
    // While arranging, every key still in place gets an accent outline; a lifted key does not.
    if (arranging_ && !lifted_ && slot_.item()) {
        painter.setRenderHint(QPainter::Antialiasing);
        strokeInside(painter, face, QPen(accentAt(0.35, dark), 1));
    }
    if (hasFocus()) FocusRing::paint(painter, face, SlotFace::radius, dark);
}

// While arranging, every press belongs to the panel's gesture.
void CatalogSlotCell::mousePressEvent(QMouseEvent* event) {
    // Ignored events go on to the parent widget, which runs the arranging gesture; gaps never take
    // a press.
    if (arranging_ || !slot_.item()) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
    update();
}

void CatalogSlotCell::mouseMoveEvent(QMouseEvent* event) {
    if (arranging_ || !slot_.item()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
    update();
}

void CatalogSlotCell::mouseReleaseEvent(QMouseEvent* event) {
    if (arranging_ || !slot_.item()) {
        // Clears a down state that may have been left from a press made before arranging began.
        if (isDown()) setDown(false);
        event->ignore();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
    update();
}

void CatalogSlotCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (arranging_ || !slot_.item()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

} // namespace vell

namespace vell {

namespace {

// Room for the shadow around the scaled face.
constexpr double shadowMargin = 10;

} // namespace

DraggedSlot::DraggedSlot(KeySlot slot, double width, Appearance& appearance, QWidget* parent)
    : QWidget(parent), slot_(std::move(slot)), face_(width, SlotFace::height), appearance_(appearance) {
    // The pointer passes through to the widgets below, so the drag keeps reaching the panel and
    // its grid.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The face at the enlarged `scale`, the shadow margin on each side, and a pixel more for the
    // rounding in toSize.
    resize(
        QSizeF(face_.width() * scale + 2 * shadowMargin, face_.height() * scale + 2 * shadowMargin).toSize() +
        QSize(1, 1));
}

// In the parent's coordinates: the enlarged face centred in the widget's geometry.
QRectF DraggedSlot::faceRect() const {
    const QSizeF scaled = face_ * scale;
    const QPointF middle = QRectF(geometry()).center();
    return QRectF(middle - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
}

void DraggedSlot::centreAt(QPointF point) {
    const QSizeF size(width(), height());
    // Moves the widget so that its middle, and so the face's middle, lands at `point` in the
    // parent's coordinates.
    move((point - QPointF(size.width() / 2, size.height() / 2)).toPoint());
}

void DraggedSlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF middle = QRectF(rect()).center();
    painter.translate(middle);
    painter.scale(scale, scale);
    const QRectF face(QPointF(-face_.width() / 2, -face_.height() / 2), face_);

    // A soft shadow a little below a key: rings fading outwards. A gap is only an outline and casts none.
    painter.setPen(Qt::NoPen);
    constexpr int rings = 6;
    // Largest ring first, each 2 px below the face and one pixel smaller than the last. 64 / 6 is
    // 10 in integers, so where all six overlap the shadow has alpha 60.
    for (int ring = rings; ring >= 1 && slot_.item(); --ring) {
        painter.setBrush(QColor(0, 0, 0, 64 / rings)); // 0.25 of black at the middle
        const double grow = ring;
        painter.drawRoundedRect(face.translated(0, 2).adjusted(-grow, -grow, grow, grow),
                                SlotFace::radius + grow, SlotFace::radius + grow);
    }
    // Always painted as arranging, so a dragged gap shows its dashed outline.
    SlotFace::paint(painter, face, slot_, true, appearance_.isDark());
}

} // namespace vell
