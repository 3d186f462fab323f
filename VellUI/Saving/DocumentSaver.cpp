#include "Saving/DocumentSaver.h"

#include "Saving/CloudExchange.h"
#include "Saving/DocumentWriter.h"
#include "Saving/HeldBytes.h"
#include "Saving/LastResort.h"
#include "Saving/RescuePlace.h"
#include "Saving/RescueTakeIn.h"
#include "Saving/SaveSchedule.h"
#include "Saving/SaveTimer.h"
#include "Saving/SheetEncodings.h"
#include "Saving/StorageNotices.h"
#include "Saving/WriteProgress.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"
#include "Stores/DocumentStore.h"

#include <QTimer>
#include <string>
#include <utility>

namespace vell {

namespace {

QString saveNotice(int errorNumber) {
    return uiText("最新の変更を保存できていません（%1）。数秒ごとに保存し直しています。",
                  "Your latest changes are not saved: %1. Vell tries again every few seconds.")
        .arg(DocumentFile::describeError(errorNumber));
}

} // namespace

// The saver's state and its wiring: the store's changes staged for the writer, the saves on their
// schedule, what the writes report, and the pieces that keep the encodings, the rescue copies and the
// exchange with the shared copy, each told what concerns it.
struct DocumentSaver::Machinery {
    using Bytes = std::shared_ptr<const std::string>;

    Machinery(DocumentSaver& owner, std::optional<DocumentFile> documentFile, DocumentStore& documentStore,
              AppSettings& appSettings, Services services);

    void follow();
    // The document changed (what changed was noted already): it is staged for the writer and saved.
    void documentChanged();
    // Sets the save timer to what the schedule asks for next.
    void setSaveDeadline();
    void flushPendingSave();
    // Hands the document as it stands to the writer, unless it has it already.
    void stageForWriting();
    std::string encodedDocument();
    // The write of the document as it stands: its generation.
    std::uint64_t requestWrite();
    void writeFinished(std::uint64_t generation, Bytes bytes, int errorNumber);
    void updateNotices();
    // A document from elsewhere (a merge, the rescue copies) becomes the store's; this saver writes it.
    void adopt(VellDocument document);
    // The document's encoding for a push: the bytes last written when nothing changed since; none when a
    // write of the document as it stands is on its way, which pushes it.
    Bytes bytesToPush();

    DocumentSaver& saver;
    DocumentStore& store;
    AppSettings& settings;
    Date::Clock clock;
    std::optional<DocumentFile> file;
    // Counts the store's changes: what the file, the staging and a write hold is told by it.
    std::uint64_t documentVersion = 0;
    // Made before the saver follows the store, so that a change is taken in before it is staged.
    SheetEncodings encodings;
    // While this saver has the store adopt a document, which it writes itself.
    bool adopting = false;
    // The pieces staged last.
    std::shared_ptr<const DocumentPieces> staged;
    WriteProgress progress;
    // After the file, which it writes.
    std::unique_ptr<DocumentWriter> writer;
    std::unique_ptr<SaveTimer> ownSaveTimer;
    SaveTimer* saveTimer;
    // Set by every schedule and kept after the save ran, until a life-cycle flush consumes it.
    bool saveScheduled = false;
    SaveSchedule saveSchedule;
    StorageNotices notices;
    // The copies an earlier run kept in the rescue place, while some may be on their way in.
    std::unique_ptr<RescueTakeIn> takeIn;
    // After the notices, which it tells.
    CloudExchange exchange;
    // Holds this saver while it lives.
    LastResort* lastResort;
};

DocumentSaver::Machinery::Machinery(DocumentSaver& owner, std::optional<DocumentFile> documentFile,
                                    DocumentStore& documentStore, AppSettings& appSettings, Services services)
    : saver(owner), store(documentStore), settings(appSettings),
      clock(services.clock ? std::move(services.clock) : Date::Clock(Date::now)),
      file(std::move(documentFile)), encodings(store),
      ownSaveTimer(services.saveTimer ? nullptr : SaveTimer::system()),
      saveTimer(services.saveTimer ? services.saveTimer : ownSaveTimer.get()),
      exchange(store, notices, clock, services.cloudPollInterval.value_or(CloudSync::defaultPollInterval),
               CloudExchange::Hooks{
                   .adopt = [this](VellDocument document) { adopt(std::move(document)); },
                   .writeNow = [this] { return requestWrite(); },
                   .finishFileWrites =
                       [this] {
                           if (writer) writer->finish();
                       },
                   .bytesToPush = [this] { return bytesToPush(); },
                   .encoded = [this] { return heldBytes(encodedDocument()); },
               }),
      lastResort(services.lastResort) {
    if (!file) return;
    DocumentWriter::Fallback fallback;
    if (!services.rescueRoots.empty()) {
        RescueCopy rescue(file->path(), std::move(services.rescueRoots));
        fallback = RescuePlace::fallback(rescue);
        takeIn = std::make_unique<RescueTakeIn>(
            std::move(rescue), store, notices, clock,
            RescueTakeIn::Hooks{
                .adopt = [this](VellDocument document) { adopt(std::move(document)); },
                .save = [this] { saver.saveNow(); },
                .version = [this] { return documentVersion; },
                .onDisk =
                    [this](std::optional<std::uint64_t> version) {
                        return saver.isOnDisk() && (!version || progress.holds(*version));
                    },
            });
        QObject::connect(takeIn.get(), &RescueTakeIn::takenIn, &saver, &DocumentSaver::rescueCopiesTakenIn);
    }
    writer = std::make_unique<DocumentWriter>(
        *file,
        [this](std::uint64_t generation, Bytes bytes, int errorNumber) {
            writeFinished(generation, std::move(bytes), errorNumber);
        },
        std::move(fallback));
}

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
    : QObject(parent),
      machinery_(std::make_unique<Machinery>(*this, std::move(file), store, settings, std::move(services))) {
    Machinery& m = *machinery_;
    // From the thread of a process that must end at once: the writer writes the newest document staged.
    if (m.lastResort)
        m.lastResort->hold(this, [&m] {
            if (m.writer) m.writer->writeStagedNow();
        });
    connect(&m.settings, &AppSettings::languageChanged, this, [&m] { m.updateNotices(); });
    m.follow();
    // What the store repaired or took from the keypad while it opened the document goes to disk.
    if (store.changedWhileOpening()) scheduleSave();
    if (m.file) m.exchange.start(m.settings.syncFolder(), m.file->path());
    if (m.takeIn) m.takeIn->start();
    // Every sheet is encoded once, soon after the windows are up, rather than at the first key, and staged.
    QTimer::singleShot(std::chrono::milliseconds(500), this, [&m] {
        if (m.writer) m.encodings.encodeAheadWhileIdle([&m] { m.stageForWriting(); });
    });
}

DocumentSaver::DocumentSaver(std::optional<DocumentFile> file, DocumentStore& store, AppSettings& settings,
                             QObject* parent)
    : DocumentSaver(std::move(file), store, settings, Services{}, parent) {}

DocumentSaver::~DocumentSaver() {
    Machinery& m = *machinery_;
    // A timer handed in may outlive the saver.
    m.saveTimer->cancel();
    // A merge's result is agreed on with the shared copy, and pushed, once it is written.
    if (m.exchange.isConcluding()) m.writer->finish();
    if (m.lastResort) m.lastResort->release(this);
    // The write asked for last is made before the file goes.
    m.writer.reset();
}

std::optional<QString> DocumentSaver::storageURL() const {
    if (!machinery_->file) return std::nullopt;
    return machinery_->file->path();
}

// --- Following the store ------------------------------------------------------------------------------

void DocumentSaver::Machinery::follow() {
    const auto changed = [this] { documentChanged(); };
    QObject::connect(&store, &DocumentStore::sheetTextChanged, &saver, changed);
    QObject::connect(&store, &DocumentStore::sheetLocksChanged, &saver, changed);
    QObject::connect(&store, &DocumentStore::selectionChanged, &saver, changed);
    QObject::connect(&store, &DocumentStore::keyLayoutsChanged, &saver, changed);
    QObject::connect(&store, &DocumentStore::sheetListChanged, &saver, [this](const SheetListChange& change) {
        documentChanged();
        // Several sheets at once (a merge, everything erased) go to disk at once; a merge this saver
        // adopts writes it itself.
        if (change.kind == SheetListChange::Kind::replaced && !adopting) saver.saveNow();
    });
}

void DocumentSaver::Machinery::documentChanged() {
    ++documentVersion;
    // What an adoption tells, a sheet at a time, is staged once when it is over.
    if (adopting) return;
    stageForWriting();
    saver.scheduleSave();
}

void DocumentSaver::Machinery::adopt(VellDocument document) {
    adopting = true;
    store.adoptDocument(std::move(document));
    adopting = false;
    documentChanged();
}

// --- Saving and the life cycle --------------------------------------------------------------------------

void DocumentSaver::scheduleSave() {
    Machinery& m = *machinery_;
    m.saveScheduled = true;
    if (!m.file) return;
    m.progress.want(m.documentVersion);
    m.saveSchedule.edited(m.saveTimer->now());
    m.setSaveDeadline();
}

void DocumentSaver::Machinery::setSaveDeadline() {
    if (const auto due = saveSchedule.due())
        saveTimer->setDeadline(*due, [this] { saver.saveNow(); });
    else
        saveTimer->cancel();
}

void DocumentSaver::saveNow() {
    if (machinery_->file) machinery_->requestWrite();
}

void DocumentSaver::finishWrites() {
    if (machinery_->writer) machinery_->writer->finish();
    // The pushes those writes brought about, and the base they leave.
    machinery_->exchange.finishWrites();
}

std::uint64_t DocumentSaver::Machinery::requestWrite() {
    stageForWriting();
    progress.request(documentVersion);
    saveSchedule.started();
    setSaveDeadline();
    // A crash or a kill while the saves fail would lose all typed since they began: once they have failed
    // for a while, each one that fails keeps the document in the rescue place too, up to date at the pace
    // of the saves.
    const std::optional<SaveTimer::Clock::time_point> failingSince = progress.failingSince();
    const bool failingForAWhile = failingSince && saveTimer->now() - *failingSince >= keepElsewhereAfter;
    writer->write(failingForAWhile ? DocumentWriter::OnFailure::keepElsewhere
                                   : DocumentWriter::OnFailure::retry);
    return progress.requestedGeneration();
}

void DocumentSaver::Machinery::writeFinished(std::uint64_t generation, Bytes bytes, int errorNumber) {
    const SaveTimer::Clock::time_point reportedAt = saveTimer->now();
    const WriteProgress::Report report =
        progress.report(generation, bytes != nullptr, errorNumber, reportedAt);
    if (report.answersRequest) {
        if (bytes)
            saveSchedule.written(report.holdsStaged);
        else
            saveSchedule.failed(reportedAt);
        setSaveDeadline();
    }
    if (bytes) {
        notices.clear(StorageNotices::Topic::save);
        if (takeIn) takeIn->removeOnDisk();
    } else if (report.answersRequest) {
        updateNotices();
    }
    std::optional<CloudExchange::Concluding> concluded =
        exchange.writeReported(generation, bytes != nullptr, report.answersRequest);
    if (!bytes) return;
    emit saver.saved();
    // What a push without a change since sends.
    if (exchange.attached()) progress.keepWritten(generation, bytes);
    exchange.pushWritten(std::move(bytes), std::move(concluded));
}

void DocumentSaver::Machinery::stageForWriting() {
    if (!writer || progress.hasStaged(documentVersion)) return;
    // What is written holds the identities of every line as it stands.
    store.commitLines();
    staged = encodings.stage();
    writer->stage(progress.stage(documentVersion), staged);
}

std::string DocumentSaver::Machinery::encodedDocument() {
    if (!writer) {
        store.commitLines();
        return store.document().encode();
    }
    stageForWriting();
    return staged->join();
}

void DocumentSaver::Machinery::flushPendingSave() {
    // A failed save waiting for its retry is pending too.
    if (!saveScheduled && !saveSchedule.due()) return;
    saveScheduled = false;
    saver.saveNow();
}

void DocumentSaver::applicationDidBecomeActive() {
    syncNow();
}

void DocumentSaver::applicationWillResignActive() {
    machinery_->flushPendingSave();
}

void DocumentSaver::applicationWillTerminate() {
    machinery_->flushPendingSave();
    finishWrites();
}

bool DocumentSaver::isOnDisk() const {
    return !machinery_->file || machinery_->progress.isOnDisk();
}

std::uint64_t DocumentSaver::documentVersion() const {
    return machinery_->documentVersion;
}

std::optional<QString> DocumentSaver::saveFailure() const {
    if (machinery_->progress.error() == 0) return std::nullopt;
    return DocumentFile::describeError(machinery_->progress.error());
}

bool DocumentSaver::saveAndWait() {
    if (!isOnDisk()) {
        machinery_->saveScheduled = false;
        saveNow();
    }
    finishWrites();
    return isOnDisk();
}

void DocumentSaver::retryFailedSave() {
    if (machinery_->progress.error() != 0) machinery_->flushPendingSave();
}

bool DocumentSaver::keepRescueCopy() {
    if (!machinery_->writer || isOnDisk()) return true;
    machinery_->stageForWriting();
    return machinery_->writer->keepStagedElsewhere();
}

StorageNotices& DocumentSaver::notices() {
    return machinery_->notices;
}

const StorageNotices& DocumentSaver::notices() const {
    return machinery_->notices;
}

void DocumentSaver::Machinery::updateNotices() {
    if (progress.error() != 0) notices.set(StorageNotices::Topic::save, saveNotice(progress.error()));
    if (takeIn) takeIn->retell();
}

// --- The shared copy --------------------------------------------------------------------------------------

const CloudSync* DocumentSaver::cloud() const {
    return machinery_->exchange.cloud();
}

void DocumentSaver::mergeFromCloud() {
    machinery_->exchange.merge();
}

void DocumentSaver::syncNow() {
    machinery_->flushPendingSave();
    machinery_->exchange.syncNow();
}

DocumentSaver::Machinery::Bytes DocumentSaver::Machinery::bytesToPush() {
    stageForWriting();
    // A write of the document as it stands is on its way: it pushes what it writes.
    if (writer && progress.isWritingStaged()) return nullptr;
    // The bytes last written are the document as it stands: nothing to encode.
    if (Bytes written = progress.stagedBytes()) return written;
    return heldBytes(encodedDocument());
}

} // namespace vell
