#pragma once

// The sheets' encodings for the saves, kept in the store's order: it follows the store's changes and
// stages the document as it stands in pieces (DocumentPieces), encoding only the sheets changed since the
// last staging and sharing every other sheet's piece with it. The first encoding of every sheet can be
// made ahead, a slice at a time. Main thread only.

#include "Document/DocumentPieces.h"
#include "Document/Uuid.h"
#include "Stores/SheetListChange.h"

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vell {

class DocumentStore;

class SheetEncodings : public QObject {
    Q_OBJECT

public:
    // A slice of the first encoding takes a millisecond or two.
    static constexpr std::size_t aheadSlice = 4096;

    // Follows the store from now on: whoever stages after a change of the store's must have made this
    // before following the store itself, so that the change is taken in first.
    explicit SheetEncodings(const DocumentStore& store, QObject* parent = nullptr);

    // The document as it stands.
    std::shared_ptr<const DocumentPieces> stage();

    enum class Ahead {
        // Every sheet's encoding is at hand already: nothing was encoded.
        unneeded,
        // A slice was encoded; more are to come.
        sliced,
        // The last slice was encoded: the whole list is at hand.
        finished,
    };
    // The next slice of the first encoding of every sheet, while the whole list waits to be encoded. A
    // change of the store between two slices begins it again.
    Ahead encodeAhead(std::size_t slice = aheadSlice);
    // The same a slice at a time while the program is idle, so that a window's paints and keys go between
    // them; `finished` once the whole list is at hand.
    void encodeAheadWhileIdle(std::function<void()> finished);

private:
    void sheetChanged(const Uuid& sheetID);
    void listChanged(const SheetListChange& change);
    // The part around the sheets changed: the selection, the keypad layouts, the order's date.
    void frameChanged();
    // Every sheet's encoding again, in the store's order.
    void encodeEverySheet();

    const DocumentStore& store_;
    // Each sheet's encoding in the store's order, with the sheets changed since it was made.
    std::vector<Uuid> order_;
    SheetPieceList pieces_;
    std::unordered_set<Uuid> changedSheets_;
    // The whole list must be encoded again (a document from elsewhere, several sheets moved at once).
    bool orderStale_ = true;
    // The part of the encoding around the sheets, made again when what it holds may have changed.
    std::shared_ptr<const DocumentFrame> frame_;
    // Counts the store's changes, so that the first encoding knows when it began on another document.
    std::uint64_t changes_ = 0;
    // The first encoding, as far as encodeAhead() came with the document after that many changes.
    std::vector<Uuid> aheadOrder_;
    SheetPieceList aheadPieces_;
    std::uint64_t aheadChanges_ = 0;
};

} // namespace vell
