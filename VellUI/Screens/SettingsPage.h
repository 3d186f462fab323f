#pragma once

// One section of the settings screen: a header, a rounded panel of rows and a footer, the first and
// last optional. A page writes each control through the settings at once, shows its texts and the stored
// values on refresh() and takes the appearance's colours on recolor(); the screen stacks the pages.

#include "Screens/SegmentedPicker.h"
#include "Settings/QtText.h"

#include <QColor>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vell {

class AppSettings;
class Divider;

// The settings screen's colours in one appearance.
struct SettingsInks {
    bool dark = false;
    QColor ink;
    QColor secondary;
    QColor stroke;
    // Links stand on the section panels, where the plain accent reads below 4.5:1.
    QColor link;
    QColor destructive;

    static SettingsInks of(bool dark);
};

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    // The small pictures before the link buttons.
    enum class Glyph {
        help,
        document,
        trash,
    };

    // Every text, option and tooltip in the interface language, and every control as stored.
    virtual void refresh() = 0;
    virtual void recolor(const SettingsInks& inks);

protected:
    enum class Texts {
        none,
        header,
        footer,
        headerAndFooter,
    };
    // `settings` must outlive the page.
    SettingsPage(AppSettings& settings, Texts texts);

    AppSettings& settings() const { return settings_; }
    QVBoxLayout* rows() const { return rows_; }
    void setTexts(const QString& header, const QString& footer);

    // A caption above a row of segments.
    SegmentedPicker* addPickerRow(QLabel** caption);
    // A title, space, then whatever the caller adds to the row.
    QHBoxLayout* addTitledRow(QLabel** title);
    QCheckBox* addToggle(const QString& objectName);
    QPushButton* addLink(const QString& objectName);
    void addHairline();
    // Painted in the ink, or the secondary ink, of the appearance.
    void inInk(QLabel* label) { inkLabels_.push_back(label); }
    void inSecondaryInk(QLabel* label) { secondaryLabels_.push_back(label); }
    void colorPicker(SegmentedPicker* picker) { pickers_.push_back(picker); }

    // A flat button drawn as a link in `color`, with its picture before the text.
    static void styleLink(QPushButton* button, Glyph glyph, const QColor& color);

    // One segment per case, each named "prefix.rawValue".
    template <class Enum, std::size_t N, class RawValue>
    static void addOptions(SegmentedPicker* picker, std::string_view prefix, const std::array<Enum, N>& cases,
                           RawValue rawValue) {
        for (Enum option : cases)
            picker->addOption(fromU8(prefix) + QLatin1Char('.') + fromU8(rawValue(option)));
    }
    // The option texts and the stored value, put back without announcing them as the user's choice.
    template <class Enum, std::size_t N, class Label>
    static void showOptions(SegmentedPicker* picker, const std::array<Enum, N>& cases, Label label,
                            Enum current) {
        const QSignalBlocker blocker(picker);
        for (std::size_t i = 0; i < N; ++i)
            picker->setOptionText(static_cast<int>(i), QString::fromStdString(label(cases[i])));
        picker->setCurrent(indexOf(cases, current));
    }
    // The caption's text, which also names the picker to assistive tools.
    static void labelPicker(SegmentedPicker* picker, QLabel* caption, const QString& text);

    template <class Enum, std::size_t N>
    static int indexOf(const std::array<Enum, N>& cases, Enum value) {
        const auto found = std::find(cases.begin(), cases.end(), value);
        return found == cases.end() ? -1 : static_cast<int>(found - cases.begin());
    }
    template <class Enum, std::size_t N>
    static std::optional<Enum> caseAt(const std::array<Enum, N>& cases, int index) {
        if (index < 0 || index >= static_cast<int>(N)) return std::nullopt;
        return cases[static_cast<std::size_t>(index)];
    }

private:
    AppSettings& settings_;
    QLabel* header_ = nullptr;
    QWidget* panel_;
    QVBoxLayout* rows_;
    QLabel* footer_ = nullptr;
    std::vector<Divider*> hairlines_;
    std::vector<QLabel*> inkLabels_;
    std::vector<QLabel*> secondaryLabels_;
    std::vector<QCheckBox*> toggles_;
    std::vector<SegmentedPicker*> pickers_;
};

} // namespace vell
