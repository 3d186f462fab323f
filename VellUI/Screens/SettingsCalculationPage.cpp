/*
 * Builds the calculation page's controls once in the constructor and writes each user change
 * straight to AppSettings; refresh sets every text for the current language and shows the stored
 * values again. Refresh blocks the toggle's and the combo box's signals while it sets them, so
 * showing a stored value does not write it back, and the decimals and angle handlers also skip a
 * value equal to the stored one. The decimals box holds one item per count from 0 to
 * maxDecimalPlaces, and an item's index equals its count, which both the change handler and
 * refresh rely on.
 */
#include "Screens/SettingsCalculationPage.h"

#include "Engine/L10n.h"
#include "Settings/AppSettings.h"
#include "Settings/Preferences.h"
#include "Settings/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace vell {

SettingsCalculationPage::SettingsCalculationPage(AppSettings& settings)
    : SettingsPage(settings, Texts::headerAndFooter) {
    groupDigitsToggle_ = addToggle(QStringLiteral("groupsDigits"));
    connect(groupDigitsToggle_, &QCheckBox::toggled, this,
            [this](bool on) { this->settings().setGroupsDigits(on); });
    addHairline();

    QHBoxLayout* decimalsRow = addTitledRow(&decimalsTitle_);
    decimalsBox_ = new QComboBox;
    decimalsBox_->setObjectName(QStringLiteral("maxFractionDigits"));
    // With maxDecimalPlaces at 10 this adds 11 items, 0 to 10, their text left empty until refresh
    // fills it; item 3 stands for 3 places.
    for (int places = 0; places <= maxDecimalPlaces; ++places) {
        decimalsBox_->addItem(QString(), places);
        // Rows a pointer can pick from.
        decimalsBox_->setItemData(places, QSize(0, 24), Qt::SizeHintRole);
    }
    // Every count at once, in a list wide enough to read.
    decimalsBox_->setMaxVisibleItems(maxDecimalPlaces + 1);
    decimalsBox_->setMinimumWidth(88);
    // Only a real change: picking the count already chosen evaluates nothing.
    connect(decimalsBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 comes when refresh clears the choice for a stored count outside the list; it is
        // ignored so the stored count is not overwritten.
        if (index < 0 || index == this->settings().maxFractionDigits()) return;
        this->settings().setMaxFractionDigits(index);
    });
    decimalsRow->addWidget(decimalsBox_);
    addHairline();

    QHBoxLayout* angleRow = addTitledRow(&angleTitle_);
    anglePicker_ = new SegmentedPicker;
    anglePicker_->setFixedWidth(200);
    addOptions(anglePicker_, "angle", AngleSettings::allCases, &AngleSettings::rawValue);
    connect(anglePicker_, &SegmentedPicker::picked, this, [this](int index) {
        // caseAt gives nothing for an index outside allCases, and then no setting is written.
        const auto value = caseAt(AngleSettings::allCases, index);
        if (!value || *value == this->settings().angle()) return;
        this->settings().setAngle(*value);
    });
    angleRow->addWidget(anglePicker_);
    colorPicker(anglePicker_);
}

void SettingsCalculationPage::refresh() {
    // Both a header and a footer text, as the constructor asked for with Texts::headerAndFooter.
    setTexts(
        uiText("計算", "Calculation"),
        uiText("打っている途中でも 1,234 のように区切ります。答えの側は、この設定に関わらず区切って出ます。",
               "Numbers you type are shown as 1,234 as you go. Results are always grouped."));
    groupDigitsToggle_->setText(uiText("打つときも 3 桁ごとに区切る", "Group digits while typing"));
    decimalsTitle_->setText(uiText("小数点以下の最大桁数", "Max Decimal Places"));
    // Taken from the title after its text is set, so the accessible name follows the language.
    decimalsBox_->setAccessibleName(decimalsTitle_->text());
    angleTitle_->setText(uiText("角度", "Angles"));
    anglePicker_->setAccessibleName(angleTitle_->text());

    showOptions(anglePicker_, AngleSettings::allCases, &AngleSettings::label, settings().angle());
    {
        // Scoped so it ends before the decimals box; without it setChecked would emit toggled and
        // write the value back.
        const QSignalBlocker blocker(groupDigitsToggle_);
        groupDigitsToggle_->setChecked(settings().groupsDigits());
    }
    // Lives to the end of the function, covering both the item texts and the current index.
    const QSignalBlocker blocker(decimalsBox_);
    // English shows the bare count, "3"; Japanese adds a suffix, "3 桁".
    for (int places = 0; places <= maxDecimalPlaces; ++places)
        decimalsBox_->setItemText(places, L10n::isEnglish()
                                              ? QString::number(places)
                                              : QString::number(places) + QStringLiteral(" 桁"));
    // A count outside the offered ones shows no choice and stays stored until the user picks one.
    const std::int64_t stored = settings().maxFractionDigits();
    // For example, a stored 4 selects item 4, while a stored 12 or -1 selects -1, no item; the
    // cast is reached only for counts within 0 to 10.
    decimalsBox_->setCurrentIndex(stored >= 0 && stored <= maxDecimalPlaces ? static_cast<int>(stored) : -1);
}

} // namespace vell
