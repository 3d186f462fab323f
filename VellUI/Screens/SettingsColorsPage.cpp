/*
 * Wraps a SyntaxColorSettings widget in the common settings page frame, and after the page's own
 * header, footer and inks are set, passes refresh and recolor through to it.
 */
#include "Screens/SettingsColorsPage.h"

#include "Screens/SyntaxColorSettings.h"

#include <QVBoxLayout>

namespace vell {

SettingsColorsPage::SettingsColorsPage(AppSettings& settings)
    : SettingsPage(settings, Texts::headerAndFooter), colors_(new SyntaxColorSettings(settings)) {
    rows()->addWidget(colors_);
}

void SettingsColorsPage::refresh() {
    setTexts(SyntaxColorSettings::title(), SyntaxColorSettings::footer());
    colors_->refresh();
}

void SettingsColorsPage::recolor(const SettingsInks& inks) {
    SettingsPage::recolor(inks);
    colors_->recolor(inks.ink, inks.secondary);
}

} // namespace vell
