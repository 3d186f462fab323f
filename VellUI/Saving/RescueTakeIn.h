#pragma once

// The copies an earlier run kept in the rescue place, on their way back into the document: looked for,
// read and folded into the document off the UI thread, landed into the document as it stands when they
// are (a key typed meanwhile is kept), told in the log and the notices, and removed once the file holds
// what they brought. Main thread only.

#include "Document/Date.h"
#include "Document/VellDocument.h"
#include "Saving/RescueCopy.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vell {

class DocumentStore;
class StorageNotices;

class RescueTakeIn : public QObject {
    Q_OBJECT

public:
    // What it asks of the saver.
    struct Hooks {
        // The document with the copies folded in becomes the store's, staged for the writer.
        std::function<void(VellDocument)> adopt;
        // The document as it stands is written at once.
        std::function<void()> save;
        // Counts the store's changes: the same count, no change between.
        std::function<std::uint64_t()> version;
        // The file holds the document as it stands, and that version of it when one is named.
        std::function<bool(std::optional<std::uint64_t> version)> onDisk;
    };

    RescueTakeIn(RescueCopy rescue, DocumentStore& store, StorageNotices& notices, Date::Clock clock,
                 Hooks hooks, QObject* parent = nullptr);

    // Looks for the copies off the UI thread; those found are folded in there and land when they are.
    void start();
    // The copies taken in go once the file holds what they brought.
    void removeOnDisk();
    // The notice about them, while it stands, in the interface language as it is now.
    void retell();

signals:
    // Copies were taken into the document.
    void takenIn();

private:
    struct Fold;
    void fold(std::vector<RescueCopy::Found> found);
    // Lands the fold into the document as it stands then.
    void land(Fold fold);
    Date now() const { return clock_(); }

    RescueCopy rescue_;
    DocumentStore& store_;
    StorageNotices& notices_;
    Date::Clock clock_;
    Hooks hooks_;
    // The copies taken in, removed once the file holds this version (none: the document held what they
    // brought already); the notice's words about them while it stands.
    struct TakenIn {
        std::vector<RescueCopy::Found> copies;
        std::optional<std::uint64_t> version;
        QStringList folders;
        QStringList conflictingCopies;
    };
    std::optional<TakenIn> takenIn_;
};

} // namespace vell
