#pragma once

// The sync section of the settings screen: the folder a file-sync tool shares, chosen, cleared, or refused
// with the reason it cannot hold the shared copy.

#include "Screens/SettingsPage.h"

#include <QPointer>
#include <functional>
#include <optional>

class QMessageBox;

namespace vell {

class SettingsSyncPage : public SettingsPage {
    Q_OBJECT

public:
    // Asks for a folder, starting at `start`; none when the user cancels.
    using FolderPicker =
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& start)>;
    static FolderPicker defaultFolderPicker();

    // Why a folder cannot be the sync folder, in the interface language; none when it can. A folder must
    // be an existing writable folder, and its "Vell/document.json" must not be `ownDocument`.
    static std::optional<QString> syncFolderProblem(const QString& folder,
                                                    const std::optional<QString>& ownDocument);

    // `documentPath` is the document's own file, which no sync folder may hold; none while it lives in
    // memory only.
    SettingsSyncPage(AppSettings& settings, std::optional<QString> documentPath);

    void setFolderPicker(FolderPicker picker) { folderPicker_ = std::move(picker); }

    void refresh() override;

    void chooseSyncFolder();
    // Stores the folder, or explains why it cannot be the sync folder (in a message box named
    // "syncFolderRefusal") and stores nothing.
    bool useSyncFolder(const QString& folder);
    void clearSyncFolder();

private:
    void showSyncFolder();
    void refuseSyncFolder(const QString& message);

    std::optional<QString> documentPath_;
    FolderPicker folderPicker_;
    QLabel* title_ = nullptr;
    QPushButton* chooseButton_;
    QPushButton* clearButton_;
    // Shows the folder elided; its tooltip holds it whole.
    QLabel* folderLabel_;
    QPointer<QMessageBox> refusal_;
};

} // namespace vell
