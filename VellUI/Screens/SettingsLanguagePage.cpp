/*
 * One picker of the interface languages stores the choice on pick, and refresh relabels and
 * reselects it.
 */
#include "Screens/SettingsLanguagePage.h"

#include "Engine/L10n.h"
#include "Settings/AppSettings.h"
#include "Settings/Preferences.h"
#include "Settings/UiText.h"

namespace vell {

SettingsLanguagePage::SettingsLanguagePage(AppSettings& settings) : SettingsPage(settings, Texts::none) {
    picker_ = addPickerRow(&caption_);
    addOptions(picker_, "language", AppLanguages::allCases, &AppLanguages::rawValue);
    connect(picker_, &SegmentedPicker::picked, this, [this](int index) {
        if (auto value = caseAt(AppLanguages::allCases, index)) this->settings().setLanguage(*value);
    });
}

void SettingsLanguagePage::refresh() {
    labelPicker(picker_, caption_, uiText("言語", "Language"));
    // Each language by its own name; only the automatic choice follows the interface.
    const auto name = [](AppLanguage language) -> std::string {
        switch (language) {
        case AppLanguage::japanese:
            return "日本語";
        case AppLanguage::english:
            return "English";
        case AppLanguage::system:
            // The system case breaks out to the single translated label. Any value not named by a
            // case ends there too.
            break;
        }
        return L10n::text("自動", "Auto");
    };
    // The stored language selects its segment. If it is missing from allCases, index -1 is
    // selected.
    showOptions(picker_, AppLanguages::allCases, name, settings().language());
}

} // namespace vell
