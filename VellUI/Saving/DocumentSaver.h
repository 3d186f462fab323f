#pragma once

// The document's way to the disk and to the other computers, as the application meets it: it follows the
// store and saves every change, schedules the saves, syncs with the shared copy in the sync folder, and
// ends the run with the document on disk or in the rescue place. The machinery (the sheets' encodings, the
// write progress, the writer thread, the sync protocol and the rescue copies) is its own business. Main
// thread only, but for its last resort (LastResort).

#include "Document/Date.h"
#include "Saving/DocumentFile.h"
#include "Saving/SaveSchedule.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vell {

class AppSettings;
class CloudSync;
class DocumentStore;
class LastResort;
class SaveTimer;
class StorageNotices;

class DocumentSaver : public QObject {
    Q_OBJECT

public:
    // What the saver works with besides its file and its store, for tests and benchmarks to replace.
    struct Services {
        // The dates of merges and of files set aside; an empty clock means the system's.
        Date::Clock clock = {};
        // How often the sync folder is looked at for changes no file event reports; none: CloudSync's own.
        std::optional<std::chrono::milliseconds> cloudPollInterval = std::nullopt;
        // The timer the saves run on; none means one of the saver's own on the system's clock. Must
        // outlive the saver.
        SaveTimer* saveTimer = nullptr;
        // Where the document goes when the run ends while it cannot be saved, and where the next start
        // looks for such copies (RescueCopy); none: nowhere.
        std::vector<QString> rescueRoots = {};
        // Where a process that must end at once finds this saver, from its start to its end; none:
        // nowhere. Must outlive the saver.
        LastResort* lastResort = nullptr;
    };

    // The pause after a burst of changes before they are saved.
    static constexpr int saveDelayMilliseconds = static_cast<int>(SaveSchedule::pause.count());
    // Once the saves have failed this long, each save that fails keeps the document in the rescue place
    // as well (the first is the retry a few seconds after the failure, or a save the typing brings):
    // one copy for the run, brought up to date, and removed once a save succeeds again.
    static constexpr std::chrono::seconds keepElsewhereAfter{3};

    // "document.json" in the folder "Vell" of the user's data folder, which is created when missing; none
    // when there is no data folder.
    static std::optional<QString> defaultStorageURL();

    // The file at a path, and the document read from it (leniently, each repair logged) for the store to
    // open with; none when there is no file or it cannot be used. Without a path: neither.
    struct Opened {
        std::optional<DocumentFile> file;
        std::optional<VellDocument> document;
    };
    static Opened open(std::optional<QString> storageURL, Date::Clock clock = {});

    // Saves the store's document into the file from now on; without a file the document lives in memory
    // only and is never synced. When a sync folder is set, the shared copy is looked for in the background;
    // the rescue place is searched for copies an earlier run left.
    DocumentSaver(std::optional<DocumentFile> file, DocumentStore& store, AppSettings& settings,
                  Services services, QObject* parent = nullptr);
    DocumentSaver(std::optional<DocumentFile> file, DocumentStore& store, AppSettings& settings,
                  QObject* parent = nullptr);
    // The write asked for last is made before the saver goes.
    ~DocumentSaver() override;

    std::optional<QString> storageURL() const;

    // --- Saving and the application's life cycle

    // Saves 0.4 s after the last of a burst of calls, and while the calls go on, 2 s after the first one
    // not saved yet. Every change of the store asks for it.
    void scheduleSave();
    // Has the file replaced atomically with the document as it stands, in the background; `saved` follows
    // once it is written. A failure goes to the log and to the notices, and is tried again after a wait of
    // at most 5 s, or sooner after the next change.
    void saveNow();
    // Blocks until every write asked for is made, and reports them.
    void finishWrites();
    // A pending save is written at once, then the shared copy is merged in and the document pushed.
    void applicationDidBecomeActive();
    // A pending save is written at once.
    void applicationWillResignActive();
    // A pending save is written at once, and every write is made before it returns.
    void applicationWillTerminate();

    // True while the file holds the document as it stands: always without a file, and while nothing was
    // asked to be saved since the document was read.
    bool isOnDisk() const;
    // Counts the changes of the store's document: the same count, no change between.
    std::uint64_t documentVersion() const;
    // Why the last write failed, in the interface language, while no write has succeeded since.
    std::optional<QString> saveFailure() const;
    // Writes at once what is not on disk yet and waits for it (and for the pushes it brings about);
    // isOnDisk() afterwards.
    bool saveAndWait();
    // While saves fail, the retry is made at once: a window was activated, and the user may have made
    // room.
    void retryFailedSave();
    // The run ends while the document is not on disk: it goes to the rescue copy unless that holds it
    // already (kept up to date while the saves failed); whether it is kept there. Logged either way.
    bool keepRescueCopy();

    // What the windows tell the user while saving or syncing fails.
    StorageNotices& notices();
    const StorageNotices& notices() const;

    // --- The shared copy in the sync folder

    // None until the background lookup at start found the sync folder.
    const CloudSync* cloud() const;
    // Folds the shared copy and the sync tool's conflict versions into the document, sheet by sheet (a
    // sheet changed on both sides since they last agreed keeps both versions); a changed result is
    // adopted, saved and pushed. A copy this saver wrote or read last is not merged again. They are read
    // and decoded off the UI thread, and folded into the document as it stands when they have been.
    void mergeFromCloud();
    // What becoming active does: a pending save at once, a look at what stopped syncing, then a merge
    // and a push.
    void syncNow();

signals:
    // After the document was written to its file.
    void saved();
    // Copies kept in the rescue place when an earlier run could not save were taken into the document.
    void rescueCopiesTakenIn();

private:
    struct Machinery;
    std::unique_ptr<Machinery> machinery_;
};

} // namespace vell
