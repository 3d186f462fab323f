#pragma once

// The saver's exchange with the shared copy in the sync folder: it finds the copy at start and watches it,
// merges what the other computers wrote into the store's document (line by line, what is typed meanwhile
// included), has the result written and agrees on it with the shared copy once the file holds it, and
// pushes every document written. The protocol is DocumentSync's, the folder CloudSync's. Main thread only.

#include "Document/Date.h"
#include "Document/VellDocument.h"
#include "Saving/CloudSync.h"
#include "Saving/DocumentSync.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vell {

class DocumentStore;
class StorageNotices;

class CloudExchange : public QObject {
    Q_OBJECT

public:
    using Bytes = std::shared_ptr<const std::string>;

    static constexpr int mergeDelayMilliseconds = 300;

    // What it asks of the saver it works for.
    struct Hooks {
        // A merge's result becomes the store's document, staged for the writer.
        std::function<void(VellDocument)> adopt;
        // The document as it stands is written at once: the generation of that write.
        std::function<std::uint64_t()> writeNow;
        // Blocks until the writes of the file asked for are made, and reports them.
        std::function<void()> finishFileWrites;
        // The document's encoding for a push; none while a write of the document as it stands is on its
        // way, whose report pushes it.
        std::function<Bytes()> bytesToPush;
        // The document's encoding, made now if need be.
        std::function<Bytes()> encoded;
    };

    CloudExchange(DocumentStore& store, StorageNotices& notices, Date::Clock clock,
                  std::chrono::milliseconds pollInterval, Hooks hooks, QObject* parent = nullptr);

    // Looks for the shared copy in the sync folder off the UI thread, and watches it from then on and
    // merges it in shortly. Read once: a folder changed later takes effect at the next start.
    void start(std::optional<QString> syncFolder, const QString& localFile);
    // None until the shared copy was found.
    const CloudSync* cloud() const { return cloud_.get(); }
    bool attached() const { return sync_.attached(); }

    // Reads the shared copy and the sync tool's conflict versions off the UI thread; they are folded into
    // the document as it stands when they have been read.
    void merge();
    // What stopped syncing is looked at again, then a merge and a push.
    void syncNow();
    // Blocks until the pushes and the base they leave are written; a merge read meanwhile lands now and is
    // written and sent too.
    void finishWrites();

    // A merge's result on its way to the file (the write of that generation or a later one): once the file
    // holds it, the conflict versions it took in go and it is pushed.
    struct Concluding {
        std::uint64_t generation = 0;
        std::vector<SharedCopy::ConflictVersion> takenIn;
    };
    bool isConcluding() const { return concluding_.has_value(); }
    // The writer reported on a write, before anyone hears it was saved: the merge that write concludes, if
    // it wrote it. `answersRequest`: it answers the write asked for last (WriteProgress::Report).
    std::optional<Concluding> writeReported(std::uint64_t generation, bool written, bool answersRequest);
    // Then what it wrote goes out: it concludes the merge, or is pushed unless a merge's result is still
    // on its way to the file.
    void pushWritten(Bytes bytes, std::optional<Concluding> concluded);

private:
    void attach(DocumentSync::Found found);
    // Merges 0.3 s after the last of a burst of calls.
    void scheduleMerge();
    // Folds a merge read off the UI thread into the document as it stands now.
    void land(DocumentSync::Fetched fetched);
    // Sends the document to the shared copy in the background unless that copy holds it already.
    void push();
    void push(Bytes bytes);
    Date now() const { return clock_(); }

    DocumentStore& store_;
    StorageNotices& notices_;
    Date::Clock clock_;
    std::chrono::milliseconds pollInterval_;
    Hooks hooks_;
    // A push waits for the write asked for last, and goes out after it.
    bool pushAwaitsWrite_ = false;
    // The merge's result on its way to the file: the writes that report before it push nothing.
    std::optional<Concluding> concluding_;
    DocumentSync sync_;
    // After sync_, so that it goes first and drops what its writes would report.
    std::unique_ptr<CloudSync> cloud_;
    QTimer mergeTimer_;
};

} // namespace vell
