#include "Saving/RescueTakeIn.h"

#include "Document/CopyFold.h"
#include "Saving/DocumentFile.h"
#include "Saving/StorageNotices.h"
#include "Settings/UiText.h"
#include "Stores/DocumentStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vell {

namespace {

QString takenInNotice(const QStringList& folders, const QStringList& conflictingCopies) {
    const QString separator = uiText("、", ", ");
    QString text = uiText("前回の終了時に書類を保存できなかったため、%1 に写しを残していました。その写しを"
                          "書類に戻しました。",
                          "Vell could not save your document when it last ended and kept a copy in %1. "
                          "That copy is back in the document now.")
                       .arg(folders.join(separator));
    if (!conflictingCopies.isEmpty())
        text += uiText("内容の違うシートは両方を残し、写しの側を「%1」としました。",
                       " A sheet that differed is kept twice, the copy's version as “%1”.")
                    .arg(conflictingCopies.join(uiText("」「", "”, “")));
    return text;
}

} // namespace

// The copies an earlier run kept, read and folded into the document as it stood when the search found
// them, off the UI thread; what the reading had to say is logged when they land.
struct RescueTakeIn::Fold {
    std::shared_ptr<const VellDocument> local;
    bool usingStarter = false;
    std::uint64_t version = 0;
    Date now;
    std::vector<RescueCopy::Found> found;
    // Those that read, without their bytes, and what was mended in them or why the others did not read.
    std::vector<RescueCopy::Found> copies;
    std::vector<std::pair<QString, DocumentRepairs>> repairs;
    QStringList unreadable;
    CopyFold folded;

    void readAndFold() {
        std::vector<VellDocument> documents;
        for (RescueCopy::Found& copy : found) {
            const QString path = QDir(copy.folder()).filePath(QString::fromUtf8(RescueCopy::fileName));
            try {
                DocumentRepairs mended;
                documents.push_back(VellDocument::read(
                    std::string_view(copy.bytes.constData(), static_cast<std::size_t>(copy.bytes.size())),
                    mended));
                if (!mended.empty()) repairs.emplace_back(path, std::move(mended));
            } catch (const std::exception& error) {
                unreadable.push_back(QStringLiteral("Vell: %1 could not be read and is left where it is: %2")
                                         .arg(path, QString::fromUtf8(error.what())));
                continue;
            }
            copy.bytes.clear();
            copies.push_back(std::move(copy));
        }
        found.clear();
        // Taken in like a sync tool's conflict versions: nothing typed on either side is lost.
        if (!documents.empty()) folded = foldCopies(*local, usingStarter, documents, {}, now);
    }
};

RescueTakeIn::RescueTakeIn(RescueCopy rescue, DocumentStore& store, StorageNotices& notices,
                           Date::Clock clock, Hooks hooks, QObject* parent)
    : QObject(parent), rescue_(std::move(rescue)), store_(store), notices_(notices), clock_(std::move(clock)),
      hooks_(std::move(hooks)) {}

void RescueTakeIn::start() {
    // The roots are shared with everyone: looked at off the UI thread, and brought back only while this
    // (and the saver it works for) still exists.
    QThreadPool::globalInstance()->start([rescue = rescue_, takeIn = QPointer<RescueTakeIn>(this)] {
        std::vector<RescueCopy::Found> found = rescue.find();
        QCoreApplication* application = QCoreApplication::instance();
        if (found.empty() || !application) return;
        QMetaObject::invokeMethod(
            application,
            [takeIn, found = std::move(found)]() mutable {
                if (takeIn) takeIn->fold(std::move(found));
            },
            Qt::QueuedConnection);
    });
}

void RescueTakeIn::fold(std::vector<RescueCopy::Found> found) {
    // Read and folded into the document as it stands now, away from this thread; what is typed meanwhile
    // is folded in when they land.
    auto fold = std::make_shared<Fold>();
    fold->local = std::make_shared<const VellDocument>(store_.document());
    fold->usingStarter = store_.usingStarterDocument();
    fold->version = hooks_.version();
    fold->now = now();
    fold->found = std::move(found);
    QThreadPool::globalInstance()->start([fold, takeIn = QPointer<RescueTakeIn>(this)] {
        fold->readAndFold();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [takeIn, fold] {
                if (takeIn) takeIn->land(std::move(*fold));
            },
            Qt::QueuedConnection);
    });
}

void RescueTakeIn::land(Fold fold) {
    for (const auto& [path, repairs] : fold.repairs)
        DocumentFile::logRepairs(path, repairs);
    for (const QString& line : fold.unreadable)
        qWarning().noquote() << line;
    if (fold.copies.empty()) return;
    CopyFold folded = std::move(fold.folded);
    std::vector<ConflictingCopy> conflicts = std::move(folded.conflicts);
    if (folded.document && hooks_.version() != fold.version) {
        // The document changed while the copies were read (a key typed): what the fold made of it comes
        // in as one more copy, against the document it was made from, so that neither side loses anything.
        CopyFold again =
            foldCopies(store_.document(), store_.usingStarterDocument(),
                       std::vector<const VellDocument*>{&*folded.document}, {fold.local.get()}, now());
        conflicts.insert(conflicts.end(), again.conflicts.begin(), again.conflicts.end());
        folded.document = std::move(again.document);
    }
    TakenIn landed;
    for (RescueCopy::Found& copy : fold.copies) {
        landed.folders.push_back(copy.folder());
        landed.copies.push_back(std::move(copy));
    }
    // Named as they are in the document now, each once.
    const VellDocument& result = folded.document ? *folded.document : store_.document();
    std::unordered_map<Uuid, const std::string*> names;
    for (const Sheet& sheet : result.sheets)
        names.emplace(sheet.id, &sheet.name);
    std::unordered_set<Uuid> named;
    for (const ConflictingCopy& conflict : conflicts)
        if (const auto name = names.find(conflict.copyID);
            name != names.end() && named.insert(conflict.copyID).second)
            landed.conflictingCopies.push_back(QString::fromStdString(*name->second));
    if (folded.document) {
        store_.leaveStarterDocument();
        hooks_.adopt(std::move(*folded.document));
    }
    for (const QString& folder : landed.folders)
        qWarning().noquote() << uiText("Vell: 前回保存できなかったときに %1 に残した写しを書類に戻しました",
                                       "Vell: The copy kept in %1 when Vell could not save has been taken "
                                       "back into the document")
                                    .arg(folder);
    if (folded.document) landed.version = hooks_.version();
    takenIn_ = std::move(landed);
    notices_.set(StorageNotices::Topic::recovered,
                 takenInNotice(takenIn_->folders, takenIn_->conflictingCopies));
    emit takenIn();
    // The copies go once the file holds what they brought, pushed to the shared copy as every save is.
    if (folded.document) hooks_.save();
    removeOnDisk();
}

void RescueTakeIn::removeOnDisk() {
    if (!takenIn_ || takenIn_->copies.empty() || !hooks_.onDisk(takenIn_->version)) return;
    for (const RescueCopy::Found& copy : takenIn_->copies) {
        if (rescue_.remove(copy))
            qWarning().noquote() << uiText(
                                        "Vell: 書類に戻した写し %1 を削除しました",
                                        "Vell: The copy in %1, now part of the saved document, was removed")
                                        .arg(copy.folder());
        else
            qWarning().noquote() << uiText("Vell: 書類に戻した写し %1 を削除できませんでした",
                                           "Vell: The copy in %1, now part of the saved document, could not "
                                           "be removed")
                                        .arg(copy.folder());
    }
    takenIn_->copies.clear();
}

void RescueTakeIn::retell() {
    if (takenIn_ && notices_.message(StorageNotices::Topic::recovered))
        notices_.set(StorageNotices::Topic::recovered,
                     takenInNotice(takenIn_->folders, takenIn_->conflictingCopies));
}

} // namespace vell
