#include "Saving/DocumentSaver.h"

#include "Document/CopyFold.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"
#include "Stores/DocumentStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <unordered_map>
#include <utility>

namespace vell {

namespace {

QString saveNotice(int errorNumber) {
    return uiText("最新の変更を保存できていません（%1）。数秒ごとに保存し直しています。",
                  "Your latest changes are not saved: %1. Vell tries again every few seconds.")
        .arg(DocumentFile::describeError(errorNumber));
}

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

// The copy this run keeps in the rescue place: one folder, brought up to date while the saves keep failing
// and when the run ends, and removed once the file holds what it held. The writer's fallback: called one
// at a time, on the writer's thread or on the one that ends the process, so the copy at hand, not the
// store's.
class RescuePlace {
public:
    explicit RescuePlace(RescueCopy rescue) : rescue_(std::move(rescue)) {}

    bool keep(std::string_view bytes, bool ending) {
        const std::optional<QString> before = path();
        QString error;
        if (const auto kept = rescue_.replace(bytes, kept_, &error)) {
            failureLogged_ = false;
            if (ending)
                tellKeptAtEnd(*kept);
            else if (kept != before)
                qWarning().noquote()
                    << uiText("Vell: 書類を保存できないため、保存できるようになるまで %1 に写しを残し、"
                              "最新に保ちます。その前に終了しても、次に起動したときに書類へ戻します",
                              "Vell: The document cannot be saved, so a copy is kept in %1 and kept up to "
                              "date until it can; should Vell end before, the next start takes it back "
                              "into the document")
                           .arg(*kept);
            toldAtEnd_ = ending;
            return true;
        }
        if (before) {
            // Said once while the saves fail; at the end, whatever was said before.
            if (ending || !failureLogged_)
                qWarning().noquote()
                    << uiText("Vell: 書類を保存できず、%1 の写しも最新にできませんでした: %2。写しには"
                              "以前の版が残っています",
                              "Vell: The document could not be saved, and the copy in %1 could not be "
                              "brought up to date: %2; it holds an earlier version")
                           .arg(*before, error);
        } else if (ending) {
            qWarning().noquote() << uiText("Vell: 書類を保存できず、写しもどこにも残せませんでした: %1",
                                           "Vell: The document could not be saved, and no copy could be kept "
                                           "anywhere: %1")
                                        .arg(error);
        } else if (!failureLogged_) {
            qWarning().noquote() << uiText("Vell: 書類を保存できず、写しもどこにも残せません: %1",
                                           "Vell: The document cannot be saved, and no copy can be kept "
                                           "anywhere either: %1")
                                        .arg(error);
        }
        failureLogged_ = !ending;
        return false;
    }

    void keptAtEnd() {
        if (const auto kept = path(); kept && !toldAtEnd_) tellKeptAtEnd(*kept);
        toldAtEnd_ = true;
    }

    void discard() {
        if (!kept_) return;
        const QString folder = kept_->folder();
        if (rescue_.remove(*kept_))
            qWarning().noquote() << uiText("Vell: 書類を保存できるようになったため、その間 %1 に残していた"
                                           "写しを削除しました",
                                           "Vell: The document is saved again, so the copy kept in %1 "
                                           "meanwhile was removed")
                                        .arg(folder);
        else
            qWarning().noquote() << uiText("Vell: 書類を保存できるようになりましたが、その間 %1 に残して"
                                           "いた写しを削除できませんでした",
                                           "Vell: The document is saved again, but the copy kept in %1 "
                                           "meanwhile could not be removed")
                                        .arg(folder);
        kept_.reset();
        toldAtEnd_ = false;
        failureLogged_ = false;
    }

private:
    std::optional<QString> path() const {
        if (!kept_) return std::nullopt;
        return kept_->folder() + QLatin1Char('/') + QLatin1String(RescueCopy::fileName);
    }

    static void tellKeptAtEnd(const QString& path) {
        qWarning().noquote()
            << uiText("Vell: 書類を保存できなかったため、%1 に写しを残しました。次に起動したとき"
                      "に書類へ戻します",
                      "Vell: The document could not be saved, so a copy was kept in %1; the "
                      "next start takes it back into the document")
                   .arg(path);
    }

    RescueCopy rescue_;
    // The folder made for the copy, while there is one.
    std::optional<RescueCopy::Found> kept_;
    // The end of the run said where the copy is; a failure to keep it was said while the saves fail.
    bool toldAtEnd_ = false;
    bool failureLogged_ = false;
};

} // namespace

std::optional<QString> DocumentSaver::defaultStorageURL() {
    return DocumentFile::defaultLocation();
}

DocumentSaver::Opened DocumentSaver::open(std::optional<QString> storageURL, Date::Clock clock) {
    Opened opened;
    if (!storageURL) return opened;
    opened.file.emplace(std::move(*storageURL), clock ? std::move(clock) : Date::Clock(Date::now));
    opened.document = opened.file->load();
    return opened;
}

DocumentSaver::DocumentSaver(std::optional<DocumentFile> file, DocumentStore& store, AppSettings& settings,
                             Services services, QObject* parent)
    : QObject(parent), store_(store), settings_(settings),
      clock_(services.clock ? std::move(services.clock) : Date::Clock(Date::now)), file_(std::move(file)),
      encodings_(store), ownSaveTimer_(services.saveTimer ? nullptr : SaveTimer::system()),
      saveTimer_(services.saveTimer ? services.saveTimer : ownSaveTimer_.get()),
      cloudPollInterval_(services.cloudPollInterval) {
    if (file_) {
        DocumentWriter::Fallback fallback;
        if (!services.rescueRoots.empty()) {
            rescue_.emplace(file_->path(), std::move(services.rescueRoots));
            auto place = std::make_shared<RescuePlace>(*rescue_);
            fallback.keep = [place](std::string_view bytes, bool ending) {
                return place->keep(bytes, ending);
            };
            fallback.keptAtEnd = [place] { place->keptAtEnd(); };
            fallback.discard = [place] { place->discard(); };
        }
        writer_ = std::make_unique<DocumentWriter>(
            *file_,
            [this](std::uint64_t generation, std::shared_ptr<const std::string> bytes, int errorNumber) {
                writeFinished(generation, std::move(bytes), errorNumber);
            },
            std::move(fallback));
    }
    mergeTimer_.setSingleShot(true);
    mergeTimer_.setTimerType(Qt::PreciseTimer);
    mergeTimer_.setInterval(mergeDelayMilliseconds);
    connect(&mergeTimer_, &QTimer::timeout, this, &DocumentSaver::mergeFromCloud);
    connect(&settings_, &AppSettings::languageChanged, this, &DocumentSaver::updateNotices);

    follow();
    // What the store repaired or took from the keypad while it opened the document goes to disk.
    if (store_.changedWhileOpening()) scheduleSave();
    startCloudSync();
    findRescueCopies();
    // Every sheet is encoded once, soon after the windows are up, rather than at the first key.
    QTimer::singleShot(std::chrono::milliseconds(500), this, &DocumentSaver::encodeAhead);
}

DocumentSaver::DocumentSaver(std::optional<DocumentFile> file, DocumentStore& store, AppSettings& settings,
                             QObject* parent)
    : DocumentSaver(std::move(file), store, settings, Services{}, parent) {}

DocumentSaver::~DocumentSaver() {
    // A timer handed in may outlive the saver.
    saveTimer_->cancel();
    // A merge's result is agreed on with the shared copy, and pushed, once it is written.
    if (concluding_) writer_->finish();
    // The write asked for last is made before the file goes.
    writer_.reset();
}

std::optional<QString> DocumentSaver::storageURL() const {
    if (!file_) return std::nullopt;
    return file_->path();
}

// --- Following the store ------------------------------------------------------------------------------

void DocumentSaver::follow() {
    connect(&store_, &DocumentStore::sheetTextChanged, this, [this] { documentChanged(); });
    connect(&store_, &DocumentStore::sheetLocksChanged, this, &DocumentSaver::documentChanged);
    connect(&store_, &DocumentStore::sheetListChanged, this, &DocumentSaver::listChanged);
    connect(&store_, &DocumentStore::selectionChanged, this, &DocumentSaver::documentChanged);
    connect(&store_, &DocumentStore::keyLayoutsChanged, this, &DocumentSaver::documentChanged);
}

void DocumentSaver::listChanged(const SheetListChange& change) {
    documentChanged();
    // Several sheets at once (a merge, everything erased) go to disk at once; a merge this saver adopts
    // writes it itself.
    if (change.kind == SheetListChange::Kind::replaced && !adopting_) saveNow();
}

void DocumentSaver::documentChanged() {
    ++documentVersion_;
    // What an adoption tells, a sheet at a time, is staged once when it is over.
    if (adopting_) return;
    stageForWriting();
    scheduleSave();
}

// --- Saving and the life cycle --------------------------------------------------------------------------

void DocumentSaver::scheduleSave() {
    saveScheduled_ = true;
    if (!file_) return;
    progress_.want(documentVersion_);
    saveSchedule_.edited(saveTimer_->now());
    setSaveDeadline();
}

void DocumentSaver::setSaveDeadline() {
    if (const auto due = saveSchedule_.due())
        saveTimer_->setDeadline(*due, [this] { saveNow(); });
    else
        saveTimer_->cancel();
}

void DocumentSaver::saveNow() {
    if (file_) requestWrite();
}

void DocumentSaver::finishWrites() {
    if (writer_) writer_->finish();
    if (!cloud_) return;
    // The pushes those writes brought about, and the base they leave; a merge read meanwhile lands now
    // and is written and sent too.
    cloud_->finishWrites();
    while (sync_.landNow()) {
        if (writer_) writer_->finish();
        cloud_->finishWrites();
    }
}

void DocumentSaver::requestWrite() {
    stageForWriting();
    progress_.request(documentVersion_);
    saveSchedule_.started();
    setSaveDeadline();
    // A crash or a kill while the saves fail would lose all typed since they began: once they have failed
    // for a while, each one that fails keeps the document in the rescue place too, up to date at the pace
    // of the saves.
    const std::optional<SaveTimer::Clock::time_point> failingSince = progress_.failingSince();
    const bool failingForAWhile = failingSince && saveTimer_->now() - *failingSince >= keepElsewhereAfter;
    writer_->write(failingForAWhile ? DocumentWriter::OnFailure::keepElsewhere
                                    : DocumentWriter::OnFailure::retry);
}

void DocumentSaver::writeFinished(std::uint64_t generation, std::shared_ptr<const std::string> bytes,
                                  int errorNumber) {
    const SaveTimer::Clock::time_point reportedAt = saveTimer_->now();
    const WriteProgress::Report report =
        progress_.report(generation, bytes != nullptr, errorNumber, reportedAt);
    if (report.answersRequest) {
        if (bytes)
            saveSchedule_.written(report.holdsStaged);
        else
            saveSchedule_.failed(reportedAt);
        setSaveDeadline();
    }
    if (bytes) {
        notices_.clear(StorageNotices::Topic::save);
        removeRescueCopiesOnDisk();
    } else if (report.answersRequest) {
        updateNotices();
    }
    // The write a merge waited for: its result goes out with the versions it took in (see landMerge).
    std::optional<Concluding> concluded;
    if (concluding_ && generation >= concluding_->generation)
        concluded = std::exchange(concluding_, std::nullopt);
    if (pushAwaitsWrite_ && report.answersRequest) {
        pushAwaitsWrite_ = false;
        // The shared copy may be the one place left for the document: it is pushed all the same.
        if (!bytes && !concluded && !concluding_ && sync_.attached())
            pushToCloud(std::make_shared<const std::string>(encodedDocument()));
    }
    if (!bytes) return;
    emit saved();
    // What a push without a change since sends.
    if (sync_.attached()) progress_.keepWritten(generation, bytes);
    if (concluded) return sync_.conclude(concluded->takenIn, std::move(bytes));
    // Written before the merge's result: it lacks what the merge brought, and is not pushed.
    if (concluding_) return;
    if (sync_.attached()) pushToCloud(std::move(bytes));
}

void DocumentSaver::stageForWriting() {
    if (!writer_ || progress_.hasStaged(documentVersion_)) return;
    staged_ = encodings_.stage();
    writer_->stage(progress_.stage(documentVersion_), staged_);
}

void DocumentSaver::encodeAhead() {
    if (!writer_) return;
    switch (encodings_.encodeAhead()) {
    case SheetEncodings::Ahead::unneeded:
        break;
    case SheetEncodings::Ahead::sliced:
        QTimer::singleShot(0, this, &DocumentSaver::encodeAhead);
        break;
    case SheetEncodings::Ahead::finished:
        stageForWriting();
        break;
    }
}

std::string DocumentSaver::encodedDocument() {
    if (!writer_) return store_.document().encode();
    stageForWriting();
    return staged_->join();
}

void DocumentSaver::flushPendingSave() {
    // A failed save waiting for its retry is pending too.
    if (!saveScheduled_ && !saveSchedule_.due()) return;
    saveScheduled_ = false;
    saveNow();
}

void DocumentSaver::applicationDidBecomeActive() {
    syncNow();
}

void DocumentSaver::applicationWillResignActive() {
    flushPendingSave();
}

void DocumentSaver::applicationWillTerminate() {
    flushPendingSave();
    finishWrites();
}

bool DocumentSaver::isOnDisk() const {
    return !file_ || progress_.isOnDisk();
}

std::optional<QString> DocumentSaver::saveFailure() const {
    if (progress_.error() == 0) return std::nullopt;
    return DocumentFile::describeError(progress_.error());
}

bool DocumentSaver::saveAndWait() {
    if (!isOnDisk()) {
        saveScheduled_ = false;
        saveNow();
    }
    finishWrites();
    return isOnDisk();
}

void DocumentSaver::retryFailedSave() {
    if (progress_.error() != 0) flushPendingSave();
}

bool DocumentSaver::keepRescueCopy() {
    if (!writer_ || isOnDisk()) return true;
    stageForWriting();
    return writer_->keepStagedElsewhere();
}

void DocumentSaver::updateNotices() {
    if (progress_.error() != 0) notices_.set(StorageNotices::Topic::save, saveNotice(progress_.error()));
    if (takenIn_ && notices_.message(StorageNotices::Topic::recovered))
        notices_.set(StorageNotices::Topic::recovered,
                     takenInNotice(takenIn_->folders, takenIn_->conflictingCopies));
}

// --- Copies kept in the rescue place by an earlier run ------------------------------------------------

// The copies an earlier run kept, read and folded into the document as it stood when the search found
// them, off the UI thread; what the reading had to say is logged when they land.
struct DocumentSaver::RescueFold {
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

void DocumentSaver::findRescueCopies() {
    if (!rescue_) return;
    // The roots are shared with everyone: looked at off the UI thread, and brought back only to a saver
    // that still exists.
    QThreadPool::globalInstance()->start([rescue = *rescue_, saver = QPointer<DocumentSaver>(this)] {
        std::vector<RescueCopy::Found> found = rescue.find();
        QCoreApplication* application = QCoreApplication::instance();
        if (found.empty() || !application) return;
        QMetaObject::invokeMethod(
            application,
            [saver, found = std::move(found)]() mutable {
                if (saver) saver->foldRescueCopies(std::move(found));
            },
            Qt::QueuedConnection);
    });
}

void DocumentSaver::foldRescueCopies(std::vector<RescueCopy::Found> found) {
    // Read and folded into the document as it stands now, away from this thread; what is typed meanwhile
    // is folded in when they land.
    auto fold = std::make_shared<RescueFold>();
    fold->local = std::make_shared<const VellDocument>(store_.document());
    fold->usingStarter = store_.usingStarterDocument();
    fold->version = documentVersion_;
    fold->now = now();
    fold->found = std::move(found);
    QThreadPool::globalInstance()->start([fold, saver = QPointer<DocumentSaver>(this)] {
        fold->readAndFold();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [saver, fold] {
                if (saver) saver->takeInRescueCopies(std::move(*fold));
            },
            Qt::QueuedConnection);
    });
}

void DocumentSaver::takeInRescueCopies(RescueFold fold) {
    for (const auto& [path, repairs] : fold.repairs)
        DocumentFile::logRepairs(path, repairs);
    for (const QString& line : fold.unreadable)
        qWarning().noquote() << line;
    if (fold.copies.empty()) return;
    CopyFold folded = std::move(fold.folded);
    std::vector<ConflictingCopy> conflicts = std::move(folded.conflicts);
    if (folded.document && documentVersion_ != fold.version) {
        // The document changed while the copies were read (a key typed): what the fold made of it comes
        // in as one more copy, against the document it was made from, so that neither side loses anything.
        CopyFold again =
            foldCopies(store_.document(), store_.usingStarterDocument(),
                       std::vector<const VellDocument*>{&*folded.document}, {fold.local.get()}, now());
        conflicts.insert(conflicts.end(), again.conflicts.begin(), again.conflicts.end());
        folded.document = std::move(again.document);
    }
    TakenIn takenIn;
    for (RescueCopy::Found& copy : fold.copies) {
        takenIn.folders.push_back(copy.folder());
        takenIn.copies.push_back(std::move(copy));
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
            takenIn.conflictingCopies.push_back(QString::fromStdString(*name->second));
    if (folded.document) {
        store_.leaveStarterDocument();
        adopt(std::move(*folded.document));
    }
    for (const QString& folder : takenIn.folders)
        qWarning().noquote() << uiText("Vell: 前回保存できなかったときに %1 に残した写しを書類に戻しました",
                                       "Vell: The copy kept in %1 when Vell could not save has been taken "
                                       "back into the document")
                                    .arg(folder);
    if (folded.document) takenIn.version = documentVersion_;
    takenIn_ = std::move(takenIn);
    notices_.set(StorageNotices::Topic::recovered,
                 takenInNotice(takenIn_->folders, takenIn_->conflictingCopies));
    emit rescueCopiesTakenIn();
    // The copies go once the file holds what they brought, pushed to the shared copy as every save is.
    if (folded.document) saveNow();
    removeRescueCopiesOnDisk();
}

void DocumentSaver::removeRescueCopiesOnDisk() {
    if (!takenIn_ || takenIn_->copies.empty() || !rescue_ || !isOnDisk()) return;
    if (takenIn_->version && !progress_.holds(*takenIn_->version)) return;
    for (const RescueCopy::Found& copy : takenIn_->copies) {
        if (rescue_->remove(copy))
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

void DocumentSaver::startCloudSync() {
    if (!file_) return;
    // Read once: a folder changed later takes effect at the next start.
    DocumentSync::lookUp(settings_.syncFolder(), file_->path(), this,
                         [this](DocumentSync::Found found) { attachCloud(std::move(found)); });
}

void DocumentSaver::attachCloud(DocumentSync::Found found) {
    // The watch belongs to the store and goes with it, so its callback never outlives the store.
    cloud_ = std::make_unique<CloudSync>(
        found.sharedCopy, [this] { scheduleMerge(); }, cloudPollInterval_);
    const auto showProblem = [this] {
        if (const std::optional<QString> problem = cloud_->problem())
            notices_.set(StorageNotices::Topic::sync, *problem);
        else
            notices_.clear(StorageNotices::Topic::sync);
    };
    connect(cloud_.get(), &CloudSync::problemChanged, this, showProblem);
    showProblem();
    sync_.keepBaseIn(std::move(found.baseFile), found.sharedCopy, std::move(found.base));
    sync_.attach(cloud_.get());
    sync_.mergeInBackground(
        this, [this](DocumentSync::Fetched fetched) { landMerge(std::move(fetched)); },
        [this] { pushToCloud(); });
    scheduleMerge();
}

void DocumentSaver::scheduleMerge() {
    mergeTimer_.start();
}

void DocumentSaver::mergeFromCloud() {
    sync_.fetchInBackground();
}

void DocumentSaver::keepTypedSheetsInPlace(const DocumentSync::Fetched& fetched) {
    // The user is in the middle of typing into these: their text is the later edit, whatever the dates
    // say (each key dates a sheet a second past its last date), and stays where the keys go; the other
    // version becomes the conflicting copy. Unless the keys have paused and the other computer has seen
    // this very text and kept its own in place all the same, as its user is typing there: it takes the
    // place here, so that the two settle on one text and one copy.
    for (const auto& [id, typedAt] : store_.sheetsBeingTyped()) {
        const Sheet* ours = store_.sheet(id);
        if (!ours) continue;
        const bool paused = now().microsecondsSince(typedAt) > keyGapMicroseconds;
        // clang does not capture a structured binding
        const auto outdate = [&, sheetId = id](const VellDocument& theirs) {
            const Sheet* their = nullptr;
            for (const Sheet& each : theirs.sheets) {
                if (paused && each.text == ours->text) return;
                if (each.id == sheetId) their = &each;
            }
            if (their && their->text != ours->text) store_.stampAfter(sheetId, their->updatedAt);
        };
        if (fetched.copy) outdate(*fetched.copy);
        for (const auto& version : fetched.versions)
            outdate(version.second);
    }
}

void DocumentSaver::landMerge(DocumentSync::Fetched fetched) {
    // The merge before this one is agreed on first, so that this one folds against it (the rare merge
    // that comes while the one before it is still being written waits for that write).
    if (concluding_) writer_->finish();
    keepTypedSheetsInPlace(fetched);
    // Folded into the document as it stands now, with whatever was typed while it was read.
    auto merge = sync_.land(std::move(fetched), store_.document(), store_.usingStarterDocument(), now());
    if (!merge) return;
    if (merge->replacesStarter) store_.leaveStarterDocument();
    if (merge->document)
        adopt(std::move(*merge->document));
    else if (merge->takenIn.empty())
        return pushToCloud();
    if (!writer_) return;
    // Written at once, off this thread; the conflict versions go and the result is pushed once the file
    // holds it (writeFinished). A merge that lands before the write of the one before it reports is
    // concluded with it by the later write, which holds both.
    requestWrite();
    std::vector<SharedCopy::ConflictVersion> takenIn = std::move(merge->takenIn);
    if (concluding_)
        takenIn.insert(takenIn.begin(), std::make_move_iterator(concluding_->takenIn.begin()),
                       std::make_move_iterator(concluding_->takenIn.end()));
    concluding_ = Concluding{progress_.requestedGeneration(), std::move(takenIn)};
}

void DocumentSaver::pushToCloud() {
    if (!sync_.attached()) return;
    if (auto bytes = bytesToPush()) pushToCloud(std::move(bytes));
}

std::shared_ptr<const std::string> DocumentSaver::bytesToPush() {
    stageForWriting();
    // A write of the document as it stands is on its way: it pushes what it writes.
    if (writer_ && progress_.isWritingStaged()) {
        pushAwaitsWrite_ = true;
        return nullptr;
    }
    // The bytes last written are the document as it stands: nothing to encode.
    if (auto written = progress_.stagedBytes()) return written;
    return std::make_shared<const std::string>(encodedDocument());
}

void DocumentSaver::pushToCloud(std::shared_ptr<const std::string> bytes) {
    // A copy another computer changed since it was last read here is not written over: the push finds
    // out where the write is made, merges first and pushes the result instead.
    if (sync_.attached()) sync_.push(std::move(bytes));
}

void DocumentSaver::syncNow() {
    flushPendingSave();
    mergeTimer_.stop();
    // What stopped syncing may be gone by now.
    if (cloud_) cloud_->retry();
    mergeFromCloud();
    pushToCloud();
}

void DocumentSaver::adopt(VellDocument document) {
    adopting_ = true;
    store_.adoptDocument(std::move(document));
    adopting_ = false;
    documentChanged();
}

} // namespace vell
