#pragma once

// The language section of the settings screen: the language of the interface and of the engine's words.

#include "Screens/SettingsPage.h"

namespace vell {

class SettingsLanguagePage : public SettingsPage {
    Q_OBJECT

public:
    explicit SettingsLanguagePage(AppSettings& settings);

    void refresh() override;

private:
    QLabel* caption_ = nullptr;
    SegmentedPicker* picker_;
};

} // namespace vell
