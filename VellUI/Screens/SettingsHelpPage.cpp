/*
 * Shows two link buttons that open the help and the terms. Each click goes through open(), which
 * builds a WindowDialog over the page's window, asks the body factory for its content and keeps
 * the dialog in helpDialog_ or termsDialog_. A second click while that dialog is visible does
 * nothing. Because these are QPointers, they turn null once the finished dialog is deleted.
 */
#include "Screens/SettingsHelpPage.h"

#include "Settings/UiText.h"

#include <QPushButton>

namespace vell {

SettingsHelpPage::SettingsHelpPage(AppSettings& settings, DocumentStore& store, SheetSession& session,
                                   DialogBodyFactory screens)
    : SettingsPage(settings, Texts::header), store_(store), session_(session), screens_(std::move(screens)) {
    helpButton_ = addLink(QStringLiteral("help"));
    addHairline();
    termsButton_ = addLink(QStringLiteral("terms"));
    connect(helpButton_, &QPushButton::clicked, this, &SettingsHelpPage::openHelp);
    connect(termsButton_, &QPushButton::clicked, this, &SettingsHelpPage::openTerms);
}

void SettingsHelpPage::refresh() {
    setTexts(uiText("使い方", "Help"), QString());
    helpButton_->setText(uiText("Vell の使い方", "How to Use Vell"));
    termsButton_->setText(uiText("利用規約", "Terms of Use"));
}

void SettingsHelpPage::recolor(const SettingsInks& inks) {
    SettingsPage::recolor(inks);
    styleLink(helpButton_, Glyph::help, inks.link);
    styleLink(termsButton_, Glyph::document, inks.link);
}

void SettingsHelpPage::openHelp() {
    open(WindowDialogKind::help);
}

void SettingsHelpPage::openTerms() {
    open(WindowDialogKind::terms);
}

WindowDialog* SettingsHelpPage::openScreen(WindowDialogKind kind) const {
    // Any kind other than help maps to termsDialog_. A dialog that still exists but is hidden
    // counts as not open.
    const QPointer<WindowDialog>& dialog = kind == WindowDialogKind::help ? helpDialog_ : termsDialog_;
    return dialog && dialog->isVisible() ? dialog.data() : nullptr;
}

void SettingsHelpPage::open(WindowDialogKind kind) {
    // The settings kind is never opened from here. A visible dialog of the same kind blocks a
    // second one, and an empty factory opens nothing.
    if (kind == WindowDialogKind::settings || openScreen(kind) || !screens_) return;
    auto* dialog = new WindowDialog(kind, *window());
    dialog->setObjectName(kind == WindowDialogKind::help ? QStringLiteral("helpScreen")
                                                         : QStringLiteral("termsScreen"));
    QWidget* body = screens_(kind, WindowDialogContext{store_, session_, *dialog, false});
    // A factory that returns no body leaves no dialog. The new dialog is deleted before it is
    // stored, so the kept pointer keeps its earlier value.
    if (!body) {
        delete dialog;
        return;
    }
    (kind == WindowDialogKind::help ? helpDialog_ : termsDialog_) = dialog;
    // Deleting the dialog when it finishes nulls the QPointer, so the next click opens a fresh
    // dialog.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->present(body, true);
}

} // namespace vell
