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
    DocumentPieces(const VellDocument& document, std::vector<SheetPiece> sheets);
    // The same with the frame made already.
    DocumentPieces(std::shared_ptr<const DocumentFrame> frame, std::vector<SheetPiece> sheets);

    // The bytes of VellDocument::encode for the document the pieces were made from.
    std::string join() const;
    std::size_t size() const;
    bool empty() const { return !frame_; }

private:
    std::shared_ptr<const DocumentFrame> frame_;
    std::vector<SheetPiece> sheets_;
};

} // namespace vell
