#pragma once

// The text-colour section of the settings screen, around the colour rows of each syntax class.

#include "Screens/SettingsPage.h"

namespace vell {

class SyntaxColorSettings;

class SettingsColorsPage : public SettingsPage {
    Q_OBJECT

public:
    explicit SettingsColorsPage(AppSettings& settings);

    void refresh() override;
    void recolor(const SettingsInks& inks) override;

private:
    SyntaxColorSettings* colors_;
};

} // namespace vell
