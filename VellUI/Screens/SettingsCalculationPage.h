#pragma once

// The calculation section of the settings screen: digit grouping while typing, the most decimal places an
// answer shows and the unit of angles.

#include "Screens/SettingsPage.h"

class QCheckBox;
class QComboBox;

namespace vell {

class SettingsCalculationPage : public SettingsPage {
    Q_OBJECT

public:
    static constexpr int maxDecimalPlaces = 10;

    explicit SettingsCalculationPage(AppSettings& settings);

    void refresh() override;

private:
    QCheckBox* groupDigitsToggle_;
    QLabel* decimalsTitle_ = nullptr;
    QComboBox* decimalsBox_;
    QLabel* angleTitle_ = nullptr;
    SegmentedPicker* anglePicker_;
};

} // namespace vell
