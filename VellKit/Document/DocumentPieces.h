#pragma once

// The document's encoding in pieces: each sheet's part of VellDocument::encode on its own, and the rest
// around them. A piece never changes once made, so a change of one sheet makes that sheet's piece again
// and the others are joined as they were, also on another thread than the one that made them. A piece
// made at a key holds a copy of the sheet and is encoded where it is first read: by the writer, once.

#include "Document/Sheet.h"
#include "Document/VellDocument.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vell {

// A sheet as it stands in the encoded list of sheets: indented, without the comma between sheets.
// Read from any thread.
class SheetPiece {
public:
    SheetPiece() = default;
    // The encoded sheet, encoded now if it was not.
    const std::string& operator*() const;
    const std::string* operator->() const { return &**this; }

private:
    friend class DocumentPieces;
    struct State {
        std::once_flag encoded;
        // Until encoded; apart, so that an encoded piece, of which a document holds one a sheet, stays small.
        std::unique_ptr<const Sheet> sheet;
        std::string text;
    };
    std::shared_ptr<State> state_;
};

// The sheets' pieces in order, kept in runs that copies of the list share: a copy costs a pointer a
// run, and a change copies the one run it changes, never one that another copy holds. The copies go to
// the writer at every key, and a document may hold 100,000 sheets. Copied and changed on one thread;
// a copy is read from any.
class SheetPieceList {
public:
    SheetPieceList() = default;
    explicit SheetPieceList(const std::vector<SheetPiece>& pieces);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const SheetPiece& operator[](std::size_t index) const;
    void set(std::size_t index, SheetPiece piece);
    // At the index, before the piece there; at size(), at the end.
    void insert(std::size_t index, SheetPiece piece);
    void erase(std::size_t index);
    // The piece at `from` taken out and put in again where it then stands at `to`.
    void move(std::size_t from, std::size_t to);
    void pushBack(SheetPiece piece) { insert(size_, std::move(piece)); }
    void clear();

    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const std::shared_ptr<Run>& run : runs_)
            for (const SheetPiece& piece : *run)
                visit(piece);
    }

private:
    using Run = std::vector<SheetPiece>;
    // A run grows to twice this before it is split.
    static constexpr std::size_t runLength = 256;

    struct Place {
        std::size_t run;
        std::size_t offset;
    };
    // The run holding the index, or for size() the end of the last run.
    Place find(std::size_t index) const;
    // The run, copied first when another list shares it.
    Run& own(std::size_t run);

    std::vector<std::shared_ptr<Run>> runs_;
    std::size_t size_ = 0;
};

// Everything of the encoded document but its sheets, and where the list of sheets stands in it.
struct DocumentFrame {
    std::string text;
    std::size_t sheetsAt = 0;

    static std::shared_ptr<const DocumentFrame> of(const VellDocument& document);
};

class DocumentPieces {
public:
    // The sheet's piece, encoded now.
    static SheetPiece encodeSheet(const Sheet& sheet);
    // The sheet's piece, encoded when first read.
    static SheetPiece pieceOf(const Sheet& sheet);

    DocumentPieces() = default;
    // Everything of the document but its sheets, with those pieces standing for them, in order.
    DocumentPieces(const VellDocument& document, const std::vector<SheetPiece>& sheets);
    // The same with the frame made already.
    DocumentPieces(std::shared_ptr<const DocumentFrame> frame, SheetPieceList sheets);

    // The bytes of VellDocument::encode for the document the pieces were made from.
    std::string join() const;
    std::size_t size() const;
    bool empty() const { return !frame_; }

private:
    std::shared_ptr<const DocumentFrame> frame_;
    SheetPieceList sheets_;
};

} // namespace vell
