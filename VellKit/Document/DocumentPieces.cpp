#include "Document/DocumentPieces.h"

#include "Unicode/Unicode.h"

#include <atomic>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

namespace vell {

namespace {

// A sheet's piece stands two levels deep: four spaces before each of its lines.
constexpr std::string_view pieceIndent = "    ";
constexpr std::string_view sheetsMember = "\n  \"sheets\": []";

// As the JSON writer quotes valid UTF-8 without escaping what is not ASCII.
void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    out.append(text.substr(plain));
    out.push_back('"');
}

void appendText(std::string& out, const std::string& text) {
    if (unicode::isValidUtf8(text))
        appendQuoted(out, text);
    else
        appendQuoted(out, unicode::sanitized(text));
}

// Members a later version wrote are placed among the known ones by their keys: the JSON writer does that.
std::string encodeThroughJson(const Sheet& sheet) {
    const std::string dumped = sheet.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string piece;
    piece.reserve(dumped.size() + dumped.size() / 8 + pieceIndent.size());
    piece.append(pieceIndent);
    for (const char c : dumped) {
        piece.push_back(c);
        if (c == '\n') piece.append(pieceIndent);
    }
    return piece;
}

std::string encode(const Sheet& sheet) {
    if (!sheet.unknownMembers.empty()) return encodeThroughJson(sheet);
    std::string out;
    out.reserve(sheet.text.size() + sheet.text.size() / 16 + sheet.name.size() + 160);
    out += "    {\n      \"id\": ";
    appendQuoted(out, sheet.id.uuidString());
    if (const std::optional<std::string> form = sheet.linesForm()) {
        out += ",\n      \"lines\": ";
        appendQuoted(out, *form);
    }
    out += ",\n      \"lockedLines\": ";
    if (sheet.lockedLines.empty()) {
        out += "[]";
    } else {
        out += "[";
        for (std::size_t i = 0; i < sheet.lockedLines.size(); ++i) {
            out += i == 0 ? "\n        " : ",\n        ";
            out += std::to_string(sheet.lockedLines[i]);
        }
        out += "\n      ]";
    }
    out += ",\n      \"name\": ";
    appendText(out, sheet.name);
    if (!sheet.position.empty()) {
        out += ",\n      \"position\": ";
        appendQuoted(out, sheet.positionForm());
    }
    out += ",\n      \"text\": ";
    appendText(out, sheet.text);
    out += ",\n      \"updatedAt\": ";
    appendQuoted(out, sheet.updatedAt.iso8601());
    out += "\n    }";
    return out;
}

} // namespace

const std::string& SheetPiece::operator*() const {
    static const std::string none;
    if (!state_) return none;
    State& state = *state_;
    std::call_once(state.encoded, [&state] {
        if (!state.sheet) return;
        state.text = encode(*state.sheet);
        state.sheet.reset();
    });
    return state.text;
}

SheetPiece DocumentPieces::encodeSheet(const Sheet& sheet) {
    // Without a sheet to encode, the piece is its text as it stands.
    SheetPiece piece;
    piece.state_ = std::make_shared<SheetPiece::State>();
    piece.state_->text = encode(sheet);
    return piece;
}

SheetPiece DocumentPieces::pieceOf(const Sheet& sheet) {
    SheetPiece piece;
    piece.state_ = std::make_shared<SheetPiece::State>();
    piece.state_->sheet = std::make_unique<const Sheet>(sheet);
    return piece;
}

std::shared_ptr<const DocumentFrame> DocumentFrame::of(const VellDocument& document) {
    VellDocument frame;
    frame.selectedSheetID = document.selectedSheetID;
    frame.deletedSheets = document.deletedSheets;
    frame.deletedSheetsSeen = document.deletedSheetsSeen;
    frame.keyLayouts = document.keyLayouts;
    frame.keyLayoutsUpdatedAt = document.keyLayoutsUpdatedAt;
    frame.sheetOrderUpdatedAt = document.sheetOrderUpdatedAt;
    frame.unknownMembers = document.unknownMembers;
    auto made = std::make_shared<DocumentFrame>();
    made->text = frame.encode();
    // A line break inside a string is written as an escape, and nothing else is a member of the top level
    // named "sheets": this is the list of sheets and nothing else.
    made->sheetsAt = made->text.find(sheetsMember) + sheetsMember.size() - 2;
    return made;
}

SheetPieceList::SheetPieceList(const std::vector<SheetPiece>& pieces) {
    for (const SheetPiece& piece : pieces)
        pushBack(piece);
}

SheetPieceList::Place SheetPieceList::find(std::size_t index) const {
    if (runs_.empty()) return {0, 0};
    if (index >= size_) return {runs_.size() - 1, runs_.back()->size()};
    // From the nearer end.
    if (index < size_ / 2) {
        std::size_t run = 0;
        while (index >= runs_[run]->size()) {
            index -= runs_[run]->size();
            ++run;
        }
        return {run, index};
    }
    std::size_t run = runs_.size() - 1;
    std::size_t start = size_ - runs_[run]->size();
    while (index < start) {
        --run;
        start -= runs_[run]->size();
    }
    return {run, index - start};
}

SheetPieceList::Run& SheetPieceList::own(std::size_t run) {
    std::shared_ptr<Run>& shared = runs_[run];
    if (shared.use_count() > 1) {
        shared = std::make_shared<Run>(*shared);
    } else {
        // Another thread may just have let go of its copy: what it read comes before what is changed.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *shared;
}

const SheetPiece& SheetPieceList::operator[](std::size_t index) const {
    const Place place = find(index);
    return (*runs_[place.run])[place.offset];
}

void SheetPieceList::set(std::size_t index, SheetPiece piece) {
    const Place place = find(index);
    own(place.run)[place.offset] = std::move(piece);
}

void SheetPieceList::insert(std::size_t index, SheetPiece piece) {
    if (runs_.empty() || (index == size_ && runs_.back()->size() >= runLength)) {
        runs_.push_back(std::make_shared<Run>());
        runs_.back()->reserve(runLength);
    }
    const Place place = find(index);
    Run& run = own(place.run);
    run.insert(run.begin() + static_cast<std::ptrdiff_t>(place.offset), std::move(piece));
    ++size_;
    if (run.size() >= 2 * runLength) {
        // Split in two halves.
        const auto half = run.begin() + static_cast<std::ptrdiff_t>(runLength);
        auto second =
            std::make_shared<Run>(std::make_move_iterator(half), std::make_move_iterator(run.end()));
        run.erase(half, run.end());
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(place.run) + 1, std::move(second));
    }
}

void SheetPieceList::erase(std::size_t index) {
    const Place place = find(index);
    if (runs_[place.run]->size() == 1) {
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(place.run));
    } else {
        Run& run = own(place.run);
        run.erase(run.begin() + static_cast<std::ptrdiff_t>(place.offset));
    }
    --size_;
}

void SheetPieceList::move(std::size_t from, std::size_t to) {
    SheetPiece piece = (*this)[from];
    erase(from);
    insert(to, std::move(piece));
}

void SheetPieceList::clear() {
    runs_.clear();
    size_ = 0;
}

DocumentPieces::DocumentPieces(const VellDocument& document, const std::vector<SheetPiece>& sheets)
    : DocumentPieces(DocumentFrame::of(document), SheetPieceList(sheets)) {}

DocumentPieces::DocumentPieces(std::shared_ptr<const DocumentFrame> frame, SheetPieceList sheets)
    : frame_(std::move(frame)), sheets_(std::move(sheets)) {}

std::size_t DocumentPieces::size() const {
    if (!frame_) return 0;
    std::size_t total = frame_->text.size() + 6;
    sheets_.forEach([&total](const SheetPiece& sheet) { total += sheet->size() + 2; });
    return total;
}

std::string DocumentPieces::join() const {
    if (!frame_) return {};
    const std::string& frame = frame_->text;
    const std::size_t sheetsAt = frame_->sheetsAt;
    if (sheets_.empty()) return frame;
    std::string out;
    out.reserve(size());
    out.append(frame, 0, sheetsAt);
    out += "[\n";
    bool first = true;
    sheets_.forEach([&](const SheetPiece& sheet) {
        if (!first) out += ",\n";
        first = false;
        out += *sheet;
    });
    out += "\n  ]";
    out.append(frame, sheetsAt + 2);
    return out;
}

} // namespace vell
