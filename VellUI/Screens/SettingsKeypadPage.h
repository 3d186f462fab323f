#pragma once

// The keypad section of the settings screen: the size of its keys and the side it sits on.

#include "Screens/SettingsPage.h"

namespace vell {

class SettingsKeypadPage : public SettingsPage {
    Q_OBJECT

public:
    explicit SettingsKeypadPage(AppSettings& settings);

    void refresh() override;

private:
    QLabel* sizeCaption_ = nullptr;
    SegmentedPicker* sizePicker_;
    QLabel* sideCaption_ = nullptr;
    SegmentedPicker* sidePicker_;
};

} // namespace vell
