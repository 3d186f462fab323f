#include "Saving/DocumentSaver.h"

#include "Document/CopyFold.h"
#include "Saving/CloudExchange.h"
#include "Saving/RescuePlace.h"
#include "Saving/RescueTakeIn.h"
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
      exchange_(store_, notices_, clock_, services.cloudPollInterval,
                CloudExchange::Hooks{
                    .adopt = [this](VellDocument document) { adopt(std::move(document)); },
                    .writeNow =
                        [this] {
                            requestWrite();
                            return progress_.requestedGeneration();
                        },
                    .finishWrites =
                        [this] {
                            if (writer_) writer_->finish();
                        },
                    .bytesToPush = [this] { return bytesToPush(); },
                    .encoded = [this] { return std::make_shared<const std::string>(encodedDocument()); },
                }) {
    if (file_) {
        DocumentWriter::Fallback fallback;
        if (!services.rescueRoots.empty()) {
            RescueCopy rescue(file_->path(), std::move(services.rescueRoots));
            fallback = RescuePlace::fallback(rescue);
            takeIn_ = std::make_unique<RescueTakeIn>(
                std::move(rescue), store_, notices_, clock_,
                RescueTakeIn::Hooks{
                    .adopt = [this](VellDocument document) { adopt(std::move(document)); },
                    .save = [this] { saveNow(); },
                    .version = [this] { return documentVersion_; },
                    .onDisk =
                        [this](std::optional<std::uint64_t> version) {
                            return isOnDisk() && (!version || progress_.holds(*version));
                        },
                });
            connect(takeIn_.get(), &RescueTakeIn::takenIn, this, &DocumentSaver::rescueCopiesTakenIn);
        }
        writer_ = std::make_unique<DocumentWriter>(
            *file_,
            [this](std::uint64_t generation, std::shared_ptr<const std::string> bytes, int errorNumber) {
                writeFinished(generation, std::move(bytes), errorNumber);
            },
            std::move(fallback));
    }
    connect(&settings_, &AppSettings::languageChanged, this, &DocumentSaver::updateNotices);

    follow();
    // What the store repaired or took from the keypad while it opened the document goes to disk.
    if (store_.changedWhileOpening()) scheduleSave();
    if (file_) exchange_.start(settings_.syncFolder(), file_->path());
    if (takeIn_) takeIn_->start();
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
    if (exchange_.isConcluding()) writer_->finish();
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
    // The pushes those writes brought about, and the base they leave.
    exchange_.finishWrites();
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
        if (takeIn_) takeIn_->removeOnDisk();
    } else if (report.answersRequest) {
        updateNotices();
    }
    std::optional<CloudExchange::Concluding> concluded =
        exchange_.writeReported(generation, bytes != nullptr, report.answersRequest);
    if (!bytes) return;
    emit saved();
    // What a push without a change since sends.
    if (exchange_.attached()) progress_.keepWritten(generation, bytes);
    exchange_.pushWritten(std::move(bytes), std::move(concluded));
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
    if (takeIn_) takeIn_->retell();
}

const CloudSync* DocumentSaver::cloud() const {
    return exchange_.cloud();
}

void DocumentSaver::scheduleMerge() {
    exchange_.scheduleMerge();
}

void DocumentSaver::mergeFromCloud() {
    exchange_.merge();
}

void DocumentSaver::syncNow() {
    flushPendingSave();
    exchange_.syncNow();
}

std::shared_ptr<const std::string> DocumentSaver::bytesToPush() {
    stageForWriting();
    // A write of the document as it stands is on its way: it pushes what it writes.
    if (writer_ && progress_.isWritingStaged()) return nullptr;
    // The bytes last written are the document as it stands: nothing to encode.
    if (auto written = progress_.stagedBytes()) return written;
    return std::make_shared<const std::string>(encodedDocument());
}

void DocumentSaver::adopt(VellDocument document) {
    adopting_ = true;
    store_.adoptDocument(std::move(document));
    adopting_ = false;
    documentChanged();
}

} // namespace vell
