/*
 * Lets the user choose or clear the sync folder, or refuses a chosen folder with a reason.
 * chooseSyncFolder asks the folder picker, a QFileDialog unless setFolderPicker replaced it, and
 * passes the answer to useSyncFolder. useSyncFolder checks the folder with syncFolderProblem, then
 * either stores a cleaned absolute path or opens a window-modal warning. The page does not redraw
 * itself after storing: showSyncFolder runs from refresh(), which the settings view calls on
 * syncFolderChanged.
 */
#include "Screens/SettingsSyncPage.h"

#include "Appearance/Fonts.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace vell {

namespace {

// One line of text cut with an ellipsis in the middle to the width it is given; the whole text is in
// the tooltip.
class ElidedLabel : public QLabel {
public:
    ElidedLabel() {
        // The ignored horizontal policy lets the label shrink below its text width, so the layout
        // decides the width and elide cuts the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextFormat(Qt::PlainText);
    }
    void setFullText(const QString& text) {
        full_ = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // The floor of 40 keeps some text before the label has its real size. For example, a width of
    // 0 at construction still elides to 40 pixels.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 40))); }
    QString full_;
};

// Two paths name one file, whether or not it exists yet: by the canonical folder and the name.
bool sameLocation(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    std::error_code error;
    // When both files exist, std::filesystem::equivalent decides. An error is swallowed through
    // the error_code, and the check falls through to the name test.
    if (first.exists() && second.exists() &&
        std::filesystem::equivalent(a.toStdString(), b.toStdString(), error))
        return true;
    // Otherwise the names must match exactly. The folders are then compared canonically, which
    // resolves links but needs both folders to exist.
    if (first.fileName() != second.fileName()) return false;
    const QString firstFolder = QFileInfo(first.absolutePath()).canonicalFilePath();
    const QString secondFolder = QFileInfo(second.absolutePath()).canonicalFilePath();
    if (!firstFolder.isEmpty() && !secondFolder.isEmpty()) return firstFolder == secondFolder;
    // A missing folder gives an empty canonical path, so the cleaned absolute paths are compared
    // as text instead. For example, "/a/./b/x" matches "/a/b/x".
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

} // namespace

SettingsSyncPage::FolderPicker SettingsSyncPage::defaultFolderPicker() {
    return [](QWidget* parent, const QString& title, const QString& start) -> std::optional<QString> {
        const QString folder =
            QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
        // A cancelled dialog returns an empty string, which is mapped to none.
        if (folder.isEmpty()) return std::nullopt;
        return folder;
    };
}

std::optional<QString> SettingsSyncPage::syncFolderProblem(const QString& folder,
                                                           const std::optional<QString>& ownDocument) {
    const QFileInfo info(folder);
    // An empty, relative, missing, non-folder or read-only path all get the same message.
    if (folder.isEmpty() || QDir::isRelativePath(folder) || !info.isDir() || !info.isWritable())
        return uiText("このフォルダには書き込めません", "Vell can't write to this folder");
    // The shared copy would be the local file itself, and the store would quietly sync nothing.
    if (ownDocument &&
        sameLocation(QDir(folder).filePath(QStringLiteral("Vell/document.json")), *ownDocument))
        return uiText("ここは Vell 自身の書類の場所です", "This is where Vell keeps its own document");
    // Without a document path the second check is skipped, so any writable absolute folder passes.
    return std::nullopt;
}

SettingsSyncPage::SettingsSyncPage(AppSettings& settings, std::optional<QString> documentPath)
    : SettingsPage(settings, Texts::headerAndFooter), documentPath_(std::move(documentPath)),
      folderPicker_(defaultFolderPicker()) {
    // The title sits on the left, with the choose and clear buttons pushed right by the row's
    // stretch. The path label goes alone on the row below.
    QHBoxLayout* row = addTitledRow(&title_);
    chooseButton_ = new QPushButton;
    chooseButton_->setObjectName(QStringLiteral("syncFolder.choose"));
    chooseButton_->setAutoDefault(false);
    clearButton_ = new QPushButton;
    clearButton_->setObjectName(QStringLiteral("syncFolder.clear"));
    clearButton_->setAutoDefault(false);
    connect(chooseButton_, &QPushButton::clicked, this, &SettingsSyncPage::chooseSyncFolder);
    connect(clearButton_, &QPushButton::clicked, this, &SettingsSyncPage::clearSyncFolder);
    row->addWidget(chooseButton_);
    row->addWidget(clearButton_);
    auto* path = new ElidedLabel;
    path->setObjectName(QStringLiteral("syncFolder.path"));
    path->setFont(Fonts::system(12));
    folderLabel_ = path;
    rows()->addWidget(folderLabel_);
    // The label is an ElidedLabel from here on, which keeps the cast in showSyncFolder valid.
    // Filing it in the secondary ink lets recolor paint it.
    inSecondaryInk(folderLabel_);
}

void SettingsSyncPage::refresh() {
    setTexts(uiText("同期", "Sync"),
             uiText("同期ツールで共有しているフォルダを選ぶと、その中の「Vell」フォルダで同期します。"
                    "次の起動から有効です。",
                    "Choose a folder your file-sync tool shares; Vell keeps its copy in a “Vell” folder "
                    "inside it. Takes effect at the next start."));
    title_->setText(uiText("同期フォルダ", "Sync Folder"));
    chooseButton_->setText(uiText("選ぶ…", "Choose…"));
    clearButton_->setText(uiText("外す", "Clear"));
    showSyncFolder();
}

void SettingsSyncPage::showSyncFolder() {
    const std::optional<QString>& folder = settings().syncFolder();
    // An empty stored string counts as unset, the same as none. The label then reads None, the
    // tooltip is blank and the clear button is hidden.
    const bool set = folder && !folder->isEmpty();
    static_cast<ElidedLabel*>(folderLabel_)
        ->setFullText(set ? QDir::toNativeSeparators(*folder) : uiText("なし", "None"));
    folderLabel_->setToolTip(set ? QDir::toNativeSeparators(*folder) : QString());
    clearButton_->setVisible(set);
}

void SettingsSyncPage::chooseSyncFolder() {
    if (!folderPicker_) return;
    const std::optional<QString>& current = settings().syncFolder();
    // The dialog opens at the current folder, or at the home folder when none is set.
    const QString start = current && !current->isEmpty()
                              ? *current
                              : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const std::optional<QString> chosen =
        folderPicker_(window(), uiText("同期フォルダ", "Sync Folder"), start);
    // A cancel stores nothing and shows nothing.
    if (chosen) useSyncFolder(*chosen);
}

bool SettingsSyncPage::useSyncFolder(const QString& folder) {
    if (const std::optional<QString> problem = syncFolderProblem(folder, documentPath_)) {
        refuseSyncFolder(*problem);
        return false;
    }
    // The path is stored cleaned and absolute, so "/home/u/Sync/" is stored as "/home/u/Sync".
    settings().setSyncFolder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    return true;
}

void SettingsSyncPage::clearSyncFolder() {
    // Clearing stores none without any check.
    settings().setSyncFolder(std::nullopt);
}

void SettingsSyncPage::refuseSyncFolder(const QString& message) {
    // Closing the earlier refusal keeps at most one open. WA_DeleteOnClose deletes it, and
    // refusal_ then turns null.
    if (refusal_) refusal_->close();
    auto* box = new QMessageBox(QMessageBox::Warning, uiText("同期フォルダ", "Sync Folder"), message,
                                QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("syncFolderRefusal"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    refusal_ = box;
    // open() returns at once, so useSyncFolder returns false before the user dismisses the
    // warning.
    box->open();
}

} // namespace vell
