/*
 * Offers one destructive link that, after a confirmation prompt, clears every sheet through
 * DocumentStore and emits erased. askToErase builds a PromptDialog over the window with Erase and
 * Cancel buttons and a message that mentions other devices only when a non-empty sync folder is
 * set; only the destructive answer clears the store. A click while confirmation_ is set opens no
 * second prompt.
 */
#include "Screens/SettingsErasePage.h"

#include "Dialogs/PromptDialog.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"
#include "Stores/DocumentStore.h"

#include <QPushButton>

namespace vell {

SettingsErasePage::SettingsErasePage(AppSettings& settings, DocumentStore& store)
    : SettingsPage(settings, Texts::footer), store_(store) {
    eraseButton_ = addLink(QStringLiteral("erase"));
    connect(eraseButton_, &QPushButton::clicked, this, &SettingsErasePage::askToErase);
}

void SettingsErasePage::refresh() {
    setTexts(QString(),
             uiText("すべてのシートを消して、空のシート 1 枚から始め直します。"
                    "同期フォルダを使っているときは、それを共有するほかのコンピューターからも消えます。",
                    "Removes every sheet and starts over with one empty sheet. With a sync folder, "
                    "sheets are also removed from the other computers that share it."));
    eraseButton_->setText(uiText("全ての内容を消去", "Erase All Content"));
}

void SettingsErasePage::recolor(const SettingsInks& inks) {
    SettingsPage::recolor(inks);
    // The trash glyph in the destructive ink marks the link as one that deletes.
    styleLink(eraseButton_, Glyph::trash, inks.destructive);
}

void SettingsErasePage::askToErase() {
    if (confirmation_) return;
    auto* prompt = new PromptDialog(*window());
    prompt->setObjectName(QStringLiteral("eraseConfirmation"));
    prompt->setTitle(uiText("全ての内容を消去しますか？", "Erase All Content?"));
    // Only a sync folder carries the erase to other computers.
    const std::optional<QString>& folder = settings().syncFolder();
    // An absent folder and an empty folder path both count as no sync folder.
    prompt->setMessage(folder && !folder->isEmpty()
                           ? uiText("すべてのシートが消え、元に戻せません。他の端末からも消えます。",
                                    "All sheets will be deleted. This can’t be undone, and they will "
                                    "disappear from your other devices too.")
                           : uiText("すべてのシートが消え、元に戻せません。",
                                    "All sheets will be deleted. This can’t be undone."));
    QPushButton* erase = prompt->addButton(uiText("消去する", "Erase"), PromptDialog::Role::destructive);
    erase->setObjectName(QStringLiteral("confirmErase"));
    QPushButton* cancel = prompt->addButton(uiText("キャンセル", "Cancel"), PromptDialog::Role::cancel);
    cancel->setObjectName(QStringLiteral("cancelErase"));
    connect(prompt, &PromptDialog::answered, this, [this](PromptDialog::Role role) {
        // Cancel, or any answer other than the destructive one, leaves the sheets as they are.
        if (role != PromptDialog::Role::destructive) return;
        store_.clearAllContent();
        // Emitted only after the store is cleared; the settings view's own erased signal accepts
        // its dialog.
        emit erased();
    });
    confirmation_ = prompt;
    // The answer arrives later through answered, which is connected before the prompt opens.
    prompt->open();
}

} // namespace vell
