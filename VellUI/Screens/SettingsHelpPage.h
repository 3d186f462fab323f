#pragma once

// The help section of the settings screen: links that open the help and the terms as dialogs above it.

#include "Dialogs/WindowDialog.h"
#include "Screens/SettingsPage.h"

#include <QPointer>

namespace vell {

class SettingsHelpPage : public SettingsPage {
    Q_OBJECT

public:
    // The store and the session must outlive the page; `screens` makes the help and the terms. Each opens
    // as a dialog named "helpScreen" or "termsScreen" over the page's window.
    SettingsHelpPage(AppSettings& settings, DocumentStore& store, SheetSession& session,
                     DialogBodyFactory screens);

    void refresh() override;
    void recolor(const SettingsInks& inks) override;

    void openHelp();
    void openTerms();

private:
    void open(WindowDialogKind kind);
    // The help or terms dialog opened from here while it is open, else none.
    WindowDialog* openScreen(WindowDialogKind kind) const;

    DocumentStore& store_;
    SheetSession& session_;
    DialogBodyFactory screens_;
    QPushButton* helpButton_;
    QPushButton* termsButton_;
    QPointer<WindowDialog> helpDialog_;
    QPointer<WindowDialog> termsDialog_;
};

} // namespace vell
