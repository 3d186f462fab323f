#include "Screens/SettingsDisplayPage.h"

#include "Appearance/Fonts.h"
#include "Screens/ScreenParts.h"
#include "Settings/AppSettings.h"
#include "Settings/Preferences.h"
#include "Settings/ResultColumn.h"
#include "Settings/UiText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

namespace vell {

// Casting to long long prints no fraction: 179.5 shows as "180 pt", 180.4 as "180 pt" and -0.5 as
// "-1 pt".
QString SettingsDisplayPage::widthText(double width) {
    // std::round takes halves away from zero.
    return QString::number(static_cast<long long>(std::round(width))) + QStringLiteral(" pt");
}

// Builds the display page: three segmented pickers, a toggle and a width row with a reset button,
// each writing straight to AppSettings. refresh sets the texts for the current language, shows
// each stored choice and the column width. The width label is also updated each time AppSettings
// reports a new result column width, so it stays current while the page is open.
SettingsDisplayPage::SettingsDisplayPage(AppSettings& settings)
    : SettingsPage(settings, Texts::headerAndFooter) {
    appearancePicker_ = addPickerRow(&appearanceCaption_);
    addOptions(appearancePicker_, "appearance", AppearanceSettings::allCases, &AppearanceSettings::rawValue);
    connect(appearancePicker_, &SegmentedPicker::picked, this, [this](int index) {
        // caseAt gives nothing for an index outside the case list, and then no setting is written;
        // unlike the calculation page there is no equality check, so picking the current choice
        // still calls the setter.
        if (auto value = caseAt(AppearanceSettings::allCases, index)) this->settings().setAppearance(*value);
    });
    addHairline();
    sheetListPicker_ = addPickerRow(&sheetListCaption_);
    addOptions(sheetListPicker_, "sheetList", SheetListStyles::allCases, &SheetListStyles::rawValue);
    // Same handling as the appearance picker, for the sheet list style.
    connect(sheetListPicker_, &SegmentedPicker::picked, this, [this](int index) {
        if (auto value = caseAt(SheetListStyles::allCases, index)) this->settings().setSheetListStyle(*value);
    });
    addHairline();
    namedValuesToggle_ = addToggle(QStringLiteral("showsNamedValues"));
    connect(namedValuesToggle_, &QCheckBox::toggled, this,
            [this](bool on) { this->settings().setShowsNamedValues(on); });
    addHairline();
    textSizePicker_ = addPickerRow(&textSizeCaption_);
    addOptions(textSizePicker_, "textSize", TextSizeSettings::allCases, &TextSizeSettings::rawValue);
    // Same handling again, for the text size.
    connect(textSizePicker_, &SegmentedPicker::picked, this, [this](int index) {
        if (auto value = caseAt(TextSizeSettings::allCases, index)) this->settings().setTextSize(*value);
    });
    addHairline();

    QHBoxLayout* row = addTitledRow(&columnWidthTitle_);
    columnWidthLabel_ = new QLabel;
    columnWidthLabel_->setObjectName(QStringLiteral("columnWidth"));
    columnWidthLabel_->setFont(Fonts::monospacedDigits(12));
    inSecondaryInk(columnWidthLabel_);
    resetWidthButton_ = new QPushButton;
    resetWidthButton_->setObjectName(QStringLiteral("resetColumnWidth"));
    resetWidthButton_->setFont(Fonts::system(11));
    // Keeps the Reset button from becoming a dialog's default button, so Return does not reset the
    // width.
    resetWidthButton_->setAutoDefault(false);
    connect(resetWidthButton_, &QPushButton::clicked, this, &SettingsDisplayPage::resetColumnWidth);
    row->addWidget(columnWidthLabel_);
    row->addWidget(resetWidthButton_);

    // A divider dragged in any window shows at once.
    connect(&settings, &AppSettings::resultColumnWidthChanged, this, &SettingsDisplayPage::showColumnWidth);
}

void SettingsDisplayPage::refresh() {
    setTexts(uiText("表示", "Display"),
             uiText("解答欄の幅は、本文との境目（縦線）を左右にドラッグしても変えられます。",
                    "You can also drag the divider between the text and the answers."));
    labelPicker(appearancePicker_, appearanceCaption_, uiText("画面の表示", "Appearance"));
    labelPicker(sheetListPicker_, sheetListCaption_, uiText("シートの並べ方", "Sheet List"));
    labelPicker(textSizePicker_, textSizeCaption_, uiText("文字サイズ", "Text Size"));
    namedValuesToggle_->setText(uiText("左の欄に名前の付いた値を出す", "Show named values in the sidebar"));
    columnWidthTitle_->setText(uiText("解答欄の幅", "Answer Column Width"));
    resetWidthButton_->setText(uiText("標準に戻す", "Reset"));

    // One read-only view of the settings for all the stored values shown below.
    const AppSettings& stored = settings();
    showOptions(appearancePicker_, AppearanceSettings::allCases, &AppearanceSettings::label,
                stored.appearance());
    showOptions(sheetListPicker_, SheetListStyles::allCases, &SheetListStyles::label,
                stored.sheetListStyle());
    showOptions(textSizePicker_, TextSizeSettings::allCases, &TextSizeSettings::label, stored.textSize());
    {
        // Without the blocker, setChecked would emit toggled and write the stored value straight
        // back.
        const QSignalBlocker blocker(namedValuesToggle_);
        namedValuesToggle_->setChecked(stored.showsNamedValues());
    }
    // The width is shown here too, so the label is right from the first refresh and not only after
    // a width change.
    showColumnWidth();
}

void SettingsDisplayPage::showColumnWidth() {
    // Always reads the value from settings, so the label shows whatever width was last stored,
    // whoever stored it.
    columnWidthLabel_->setText(widthText(settings().resultColumnWidth()));
}

void SettingsDisplayPage::resetColumnWidth() {
    // Goes back to standardColumnWidth, 180, which widthText shows as "180 pt".
    ResultColumn::setWidth(standardColumnWidth, std::nullopt, settings());
    // Showing the width here keeps the label right whether or not setWidth makes the settings emit
    // resultColumnWidthChanged.
    showColumnWidth();
}

} // namespace vell
