/*
 * Two picker rows, key size and keypad side, each store a choice in the settings as soon as it is
 * picked. refresh() relabels both rows and selects the stored values without sending picks back.
 */
#include "Screens/SettingsKeypadPage.h"

#include "Settings/AppSettings.h"
#include "Settings/Preferences.h"
#include "Settings/UiText.h"

namespace vell {

SettingsKeypadPage::SettingsKeypadPage(AppSettings& settings)
    : SettingsPage(settings, Texts::headerAndFooter) {
    sizePicker_ = addPickerRow(&sizeCaption_);
    addOptions(sizePicker_, "keypadSize", KeypadSizeSettings::allCases, &KeypadSizeSettings::rawValue);
    // caseAt turns an index outside allCases, such as -1, into no value, so nothing is stored.
    connect(sizePicker_, &SegmentedPicker::picked, this, [this](int index) {
        if (auto value = caseAt(KeypadSizeSettings::allCases, index)) this->settings().setKeypadSize(*value);
    });
    addHairline();
    sidePicker_ = addPickerRow(&sideCaption_);
    addOptions(sidePicker_, "keypadSide", KeypadSides::allCases, &KeypadSides::rawValue);
    connect(sidePicker_, &SegmentedPicker::picked, this, [this](int index) {
        if (auto value = caseAt(KeypadSides::allCases, index)) this->settings().setKeypadSide(*value);
    });
}

void SettingsKeypadPage::refresh() {
    setTexts(
        uiText("キーパッド", "Keypad"),
        uiText("テンキーを画面のどちら側に置くか選べます。左利きの方は「左」が押しやすいかもしれません。",
               "Choose which side of the screen the number pad sits on. If you are left-handed, "
               "“Left” may be easier to reach."));
    labelPicker(sizePicker_, sizeCaption_, uiText("ボタンの大きさ", "Key Size"));
    labelPicker(sidePicker_, sideCaption_, uiText("テンキーの位置", "Keypad Side"));
    // Segments were added in allCases order, so picker index i is allCases[i]. A stored size not
    // found there selects index -1.
    showOptions(sizePicker_, KeypadSizeSettings::allCases, &KeypadSizeSettings::label,
                settings().keypadSize());
    showOptions(sidePicker_, KeypadSides::allCases, &KeypadSides::label, settings().keypadSide());
}

} // namespace vell
