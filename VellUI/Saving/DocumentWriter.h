#pragma once

// Writes the document file on a thread of its own, so that the UI thread only hands over the document's
// pieces (DocumentPieces) and never joins nor writes them. The writes are made one after the other, each
// of the newest document handed over by then: one handed over while a write runs waits for it, and a
// document overtaken by a newer one before its write began is never written, so the file never goes
// back to an older document. When the file cannot take the newest document, it goes to the fallback, a
// second place (RescueCopy) that holds one copy: while the writes keep failing, when the saver asks for it
// with a write, and when the process ends; once the file holds as much, the copy goes. Made, used and
// destroyed on one thread (the main one), except writeStagedNow.

#include "Document/DocumentPieces.h"
#include "Saving/DocumentFile.h"

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vell {

class DocumentWriter : public QObject {
    Q_OBJECT

public:
    // The bytes a write of that generation put in the file, or none when it failed (logged by the file),
    // with the system's error number then.
    using Finished = std::function<void(std::uint64_t generation, std::shared_ptr<const std::string> bytes,
                                        int errorNumber)>;
    // The second place. Its functions run on the thread that asks (the writer's own while writes fail, the
    // one that ends the process at its end), one call at a time.
    struct Fallback {
        // Keeps the bytes in place of the copy kept before; whether it did. `ending`: the process ends, and
        // it says where the copy is or that there is none; otherwise the writes fail for a while.
        std::function<bool(std::string_view bytes, bool ending)> keep = {};
        // The process ends and the copy kept while the writes failed holds the newest document.
        std::function<void()> keptAtEnd = {};
        // The file holds all the copy held: it goes.
        std::function<void()> discard = {};
    };
    enum class OnFailure {
        // The caller tries again later.
        retry,
        // The writes have failed for a while: the document goes to the fallback as well.
        keepElsewhere,
    };

    // Writes through `file`, which must outlive the writer and is used by nothing else from now on.
    // `finished` runs on the writer's thread of creation, once for each write made.
    DocumentWriter(DocumentFile& file, Finished finished, Fallback fallback, QObject* parent = nullptr);
    // Without a fallback.
    DocumentWriter(DocumentFile& file, Finished finished, QObject* parent = nullptr);
    // Makes the write asked for last, if it has not been made, and stops.
    ~DocumentWriter() override;

    // The document as it stands now; the generations handed over must grow.
    void stage(std::uint64_t generation, std::shared_ptr<const DocumentPieces> pieces);
    std::uint64_t stagedGeneration() const;
    // Has the newest staged document written.
    void write(OnFailure onFailure = OnFailure::retry);
    // Blocks until no write is asked for or running, then reports what finished.
    void finish();

    // The file does not hold the newest staged document (its write failed) and the process ends: the
    // document goes to the fallback, unless it holds it already. Waits for the write that runs. Whether
    // the file or the fallback holds it now.
    bool keepStagedElsewhere();

    // For a process that must end at once, from any thread while the writer lives: the write that runs
    // ends, and the newest staged document is written there and then unless it is written already; when
    // the file does not take it, it goes to the fallback. No write is made after it.
    void writeStagedNow();

private:
    struct Result {
        std::uint64_t generation;
        std::shared_ptr<const std::string> bytes;
        int errorNumber = 0;
    };

    void run();
    // With fileMutex_ held.
    Result writeStaged(std::uint64_t generation, const std::shared_ptr<const DocumentPieces>& pieces);
    // With fileMutex_ held and mutex_ not: the newest staged document to the fallback, once.
    bool keepElsewhere(std::uint64_t generation, const std::shared_ptr<const DocumentPieces>& pieces,
                       bool ending);
    // With fileMutex_ held: the file holds that generation now.
    void writtenToFile(std::uint64_t generation);
    void deliver();

    DocumentFile& file_;
    Finished finished_;
    Fallback fallback_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::uint64_t stagedGeneration_ = 0;
    std::shared_ptr<const DocumentPieces> staged_;
    // Writes asked for, and how many of them the write running or made last answers.
    std::uint64_t requests_ = 0;
    std::uint64_t served_ = 0;
    // A write asked for and not begun yet goes to the fallback too when it fails.
    bool keepOnFailure_ = false;
    // The process ends: writeStagedNow made the last write.
    bool emergency_ = false;
    // The newest generation the file holds, and the one the fallback holds, 0 for none (under fileMutex_).
    std::uint64_t written_ = 0;
    std::uint64_t keptElsewhere_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::vector<Result> results_;
    // Held by whoever writes the file.
    std::mutex fileMutex_;

    std::thread thread_;
};

} // namespace vell
