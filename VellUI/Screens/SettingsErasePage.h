#pragma once

// The last section of the settings screen: erasing all content, after a question.

#include "Screens/SettingsPage.h"

#include <QPointer>

namespace vell {

class DocumentStore;
class PromptDialog;

class SettingsErasePage : public SettingsPage {
    Q_OBJECT

public:
    // The store must outlive the page.
    SettingsErasePage(AppSettings& settings, DocumentStore& store);

    void refresh() override;
    void recolor(const SettingsInks& inks) override;

    // Asks first, in a question named "eraseConfirmation" over the page's window.
    void askToErase();

signals:
    // After all content was erased.
    void erased();

private:
    DocumentStore& store_;
    QPushButton* eraseButton_;
    QPointer<PromptDialog> confirmation_;
};

} // namespace vell
