#pragma once

// The display section of the settings screen: appearance, how the sheets are listed, the named values in
// the sidebar, the text size and the answer column's width.

#include "Screens/SettingsPage.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace vell {

class SettingsDisplayPage : public SettingsPage {
    Q_OBJECT

public:
    // The width the answer column's reset goes back to.
    static constexpr double standardColumnWidth = 180;
    // The width row's text: the width rounded half away from zero, then " pt".
    static QString widthText(double width);

    explicit SettingsDisplayPage(AppSettings& settings);

    void refresh() override;
    void resetColumnWidth();

private:
    void showColumnWidth();

    QLabel* appearanceCaption_ = nullptr;
    SegmentedPicker* appearancePicker_;
    QLabel* sheetListCaption_ = nullptr;
    SegmentedPicker* sheetListPicker_;
    QCheckBox* namedValuesToggle_;
    QLabel* textSizeCaption_ = nullptr;
    SegmentedPicker* textSizePicker_;
    QLabel* columnWidthTitle_ = nullptr;
    QLabel* columnWidthLabel_;
    QPushButton* resetWidthButton_;
};

} // namespace vell
