/*
 * Builds the frame shared by every settings section and the helpers that subclasses use to fill
 * its panel. The constructor stacks an optional header, the rounded GroupPanel and an optional
 * footer in one column. Each add helper appends a row to the panel's layout and files the new
 * widget into a list by colour role. recolor() then walks those lists to paint every filed widget
 * for the appearance. A subclass that overrides recolor calls this one first, as the help page
 * does, so the shared rows keep their colours.
 */
#include "Screens/SettingsPage.h"

#include "Appearance/ColorPair.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Screens/ScreenParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vell {

namespace {

// The panels that group the rows of a section.
constexpr ColorPair groupFill{0xF6F4F0FF, 0x26262CFF};

// A rounded panel holding the rows of one section.
class GroupPanel : public QWidget {
public:
    GroupPanel() { setAttribute(Qt::WA_StyledBackground, false); }
    void setColors(const QColor& fill, const QColor& stroke) {
        fill_ = fill;
        stroke_ = stroke;
        // Repaints at once with the new colours.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(stroke_, 1));
        painter.setBrush(fill_);
        // The rectangle is inset by half a pixel so the 1-pixel stroke falls on whole pixels and
        // is not clipped at the widget's edges. The corner radius is 8.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QColor fill_;
    QColor stroke_;
};

// Draws on a 16-by-16 logical canvas backed by a 32-by-32 pixmap at device pixel ratio 2, so the
// picture stays sharp on dense screens. The pen takes the link's colour, so each styleLink call
// makes a new icon.
QIcon glyphIcon(SettingsPage::Glyph glyph, const QColor& ink) {
    using Glyph = SettingsPage::Glyph;
    constexpr int size = 16;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::help: {
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = Fonts::system(11, QFont::DemiBold);
        painter.setFont(font);
        // The text box is the whole 16 square, so the "?" centres at 8,8, the same centre as the
        // circle from 1.5 to 14.5.
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::document: {
        QPainterPath page;
        // A page outline with its top-right corner cut from 9.5,1.5 to 12.5,4.5, followed by three
        // text lines.
        page.moveTo(3.5, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(12.5, 4.5);
        page.lineTo(12.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        painter.drawPath(page);
        for (qreal y : {7.0, 9.5, 12.0})
            painter.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    }
    case Glyph::trash:
        // A lid at y 4, a handle standing on it, the can body from y 4 to 14.5, and two ribs
        // inside.
        painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        painter.drawLine(QPointF(6, 4), QPointF(6.5, 2));
        painter.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
        painter.drawLine(QPointF(9.5, 2), QPointF(10, 4));
        painter.drawRoundedRect(QRectF(4, 4, 8, 10.5), 1.5, 1.5);
        painter.drawLine(QPointF(6.7, 6.5), QPointF(6.7, 12));
        painter.drawLine(QPointF(9.3, 6.5), QPointF(9.3, 12));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// Each theme colour is resolved for the appearance and filled in struct order: ink, secondary,
// stroke, link from accentText, then destructive.
SettingsInks SettingsInks::of(bool dark) {
    return SettingsInks{dark,
                        Theme::ink.resolve(dark),
                        Theme::secondaryInk.resolve(dark),
                        Theme::separator.resolve(dark),
                        Theme::accentText.resolve(dark),
                        Theme::destructive.resolve(dark)};
}

SettingsPage::SettingsPage(AppSettings& settings, Texts texts)
    : settings_(settings), panel_(new GroupPanel), rows_(new QVBoxLayout(panel_)) {
    auto* section = new QVBoxLayout(this);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(6);
    // The header joins secondaryLabels_, so recolor paints it in the secondary ink. The footer
    // below does the same.
    if (texts == Texts::header || texts == Texts::headerAndFooter) {
        header_ = new QLabel;
        header_->setFont(Fonts::system(12, QFont::DemiBold));
        header_->setContentsMargins(8, 0, 0, 0);
        secondaryLabels_.push_back(header_);
        section->addWidget(header_);
    }
    rows_->setContentsMargins(12, 8, 12, 8);
    rows_->setSpacing(8);
    section->addWidget(panel_);
    if (texts == Texts::footer || texts == Texts::headerAndFooter) {
        footer_ = new QLabel;
        footer_->setFont(Fonts::system(11));
        footer_->setWordWrap(true);
        // Plain text, so a footer containing "<" shows it literally instead of reading it as
        // markup.
        footer_->setTextFormat(Qt::PlainText);
        footer_->setContentsMargins(8, 0, 8, 0);
        secondaryLabels_.push_back(footer_);
        section->addWidget(footer_);
    }
}

void SettingsPage::setTexts(const QString& header, const QString& footer) {
    if (header_) header_->setText(header);
    if (footer_) footer_->setText(footer);
}

// The caption is returned through the out-parameter into the caller's member. It is painted in the
// secondary ink, and the picker is filed so recolor gives it segment colours.
SegmentedPicker* SettingsPage::addPickerRow(QLabel** caption) {
    auto* row = new QVBoxLayout;
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(5);
    *caption = new QLabel;
    (*caption)->setFont(Fonts::system(12));
    secondaryLabels_.push_back(*caption);
    auto* picker = new SegmentedPicker;
    pickers_.push_back(picker);
    row->addWidget(*caption);
    row->addWidget(picker);
    rows_->addLayout(row);
    return picker;
}

// The title is painted in the ink. The stretch pushes whatever the caller adds later to the right
// edge, as the sync page does with its buttons.
QHBoxLayout* SettingsPage::addTitledRow(QLabel** title) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    *title = new QLabel;
    (*title)->setFont(Fonts::system(13));
    inkLabels_.push_back(*title);
    row->addWidget(*title);
    row->addStretch(1);
    rows_->addLayout(row);
    return row;
}

QCheckBox* SettingsPage::addToggle(const QString& objectName) {
    auto* toggle = new QCheckBox;
    toggle->setObjectName(objectName);
    toggle->setFont(Fonts::system(13));
    toggles_.push_back(toggle);
    rows_->addWidget(toggle);
    return toggle;
}

// A link gets no colour or icon here. The subclass calls styleLink from its recolor for that.
QPushButton* SettingsPage::addLink(const QString& objectName) {
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(Fonts::system(13));
    button->setCursor(Qt::PointingHandCursor);
    rows_->addWidget(button);
    return button;
}

void SettingsPage::addHairline() {
    auto* line = new Divider;
    hairlines_.push_back(line);
    rows_->addWidget(line);
}

// QColor::name() gives "#rrggbb", so any alpha in the colour is dropped from the text colour but
// kept in the icon.
void SettingsPage::styleLink(QPushButton* button, Glyph glyph, const QColor& color) {
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none;"
                                         " padding: 4px 0px; background: transparent; }")
                              .arg(color.name()));
    button->setIcon(glyphIcon(glyph, color));
}

void SettingsPage::labelPicker(SegmentedPicker* picker, QLabel* caption, const QString& text) {
    caption->setText(text);
    picker->setAccessibleName(text);
}

void SettingsPage::recolor(const SettingsInks& inks) {
    // panel_ is always the GroupPanel made in the constructor, so the cast holds. The fill depends
    // on the appearance, and the stroke becomes the panel's border.
    static_cast<GroupPanel*>(panel_)->setColors(groupFill.resolve(inks.dark), inks.stroke);
    for (Divider* line : hairlines_)
        line->setColor(inks.stroke);
    for (QLabel* label : inkLabels_)
        setTextColor(label, inks.ink);
    for (QLabel* label : secondaryLabels_)
        setTextColor(label, inks.secondary);
    for (QCheckBox* toggle : toggles_)
        setTextColor(toggle, inks.ink);
    for (SegmentedPicker* picker : pickers_)
        picker->setColors(SegmentColors::of(inks.dark));
}

} // namespace vell
