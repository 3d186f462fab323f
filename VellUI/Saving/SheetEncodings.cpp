#include "Saving/SheetEncodings.h"

#include "Stores/DocumentStore.h"

#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

namespace vell {

SheetEncodings::SheetEncodings(const DocumentStore& store, QObject* parent) : QObject(parent), store_(store) {
    connect(&store_, &DocumentStore::sheetTextChanged, this, [this](const Uuid& id) { sheetChanged(id); });
    connect(&store_, &DocumentStore::sheetLocksChanged, this, &SheetEncodings::sheetChanged);
    connect(&store_, &DocumentStore::sheetListChanged, this, &SheetEncodings::listChanged);
    connect(&store_, &DocumentStore::selectionChanged, this, &SheetEncodings::frameChanged);
    connect(&store_, &DocumentStore::keyLayoutsChanged, this, &SheetEncodings::frameChanged);
}

void SheetEncodings::sheetChanged(const Uuid& sheetID) {
    ++changes_;
    changedSheets_.insert(sheetID);
}

void SheetEncodings::frameChanged() {
    ++changes_;
    frame_.reset();
}

void SheetEncodings::listChanged(const SheetListChange& change) {
    using Kind = SheetListChange::Kind;
    // The order's date, the deletions and the selection stand around the sheets.
    frameChanged();
    const auto at = [this, &change](std::size_t index) {
        return !orderStale_ && index < order_.size() && order_[index] == change.sheetID;
    };
    switch (change.kind) {
    case Kind::added:
        if (orderStale_ || change.to > order_.size()) {
            orderStale_ = true;
            break;
        }
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(change.to), change.sheetID);
        pieces_.insert(change.to, SheetPiece{});
        changedSheets_.insert(change.sheetID);
        break;
    case Kind::removed:
        if (!at(change.from)) {
            orderStale_ = true;
            break;
        }
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(change.from));
        pieces_.erase(change.from);
        changedSheets_.erase(change.sheetID);
        break;
    case Kind::moved: {
        if (!at(change.from) || change.to >= order_.size()) {
            orderStale_ = true;
            break;
        }
        const auto from = static_cast<std::ptrdiff_t>(change.from);
        const auto to = static_cast<std::ptrdiff_t>(change.to);
        if (to > from) {
            std::rotate(order_.begin() + from, order_.begin() + from + 1, order_.begin() + to + 1);
        } else {
            std::rotate(order_.begin() + to, order_.begin() + from, order_.begin() + from + 1);
        }
        pieces_.move(change.from, change.to);
        // It took a new place in the order: encoded again from where it stands (its id may repeat).
        if (const std::vector<Sheet>& sheets = store_.sheets();
            change.to < sheets.size() && sheets[change.to].id == change.sheetID)
            pieces_.set(change.to, DocumentPieces::pieceOf(sheets[change.to]));
        else
            orderStale_ = true;
        break;
    }
    case Kind::renamed:
        changedSheets_.insert(change.sheetID);
        break;
    case Kind::replaced:
        // A document from elsewhere may hold other content under the same ids and dates.
        orderStale_ = true;
        break;
    }
}

std::shared_ptr<const DocumentPieces> SheetEncodings::stage() {
    const std::vector<Sheet>& sheets = store_.sheets();
    if (orderStale_ || order_.size() != sheets.size()) {
        encodeEverySheet();
    } else {
        for (const Uuid& id : changedSheets_) {
            const std::optional<std::size_t> index = store_.selectedIndex(id);
            // A change that does not fit the order kept (none should) has every sheet encoded again.
            if (!index || *index >= order_.size() || order_[*index] != id) {
                encodeEverySheet();
                break;
            }
            pieces_.set(*index, DocumentPieces::pieceOf(sheets[*index]));
        }
    }
    changedSheets_.clear();
    if (!frame_) frame_ = DocumentFrame::of(store_.document());
    return std::make_shared<const DocumentPieces>(frame_, pieces_);
}

void SheetEncodings::encodeEverySheet() {
    const std::vector<Sheet>& sheets = store_.sheets();
    order_.clear();
    pieces_.clear();
    order_.reserve(sheets.size());
    for (const Sheet& sheet : sheets) {
        order_.push_back(sheet.id);
        pieces_.pushBack(DocumentPieces::encodeSheet(sheet));
    }
    orderStale_ = false;
    frame_.reset();
}

SheetEncodings::Ahead SheetEncodings::encodeAhead(std::size_t slice) {
    // A staging meanwhile encoded every sheet at once.
    if (!orderStale_) {
        aheadOrder_.clear();
        aheadPieces_.clear();
        return Ahead::unneeded;
    }
    if (aheadOrder_.empty() || aheadChanges_ != changes_) {
        aheadOrder_.clear();
        aheadPieces_.clear();
        aheadChanges_ = changes_;
    }
    const std::vector<Sheet>& sheets = store_.sheets();
    const std::size_t end = std::min(sheets.size(), aheadOrder_.size() + slice);
    for (std::size_t index = aheadOrder_.size(); index < end; ++index) {
        aheadOrder_.push_back(sheets[index].id);
        aheadPieces_.pushBack(DocumentPieces::encodeSheet(sheets[index]));
    }
    if (end < sheets.size()) return Ahead::sliced;
    order_ = std::exchange(aheadOrder_, {});
    pieces_ = std::exchange(aheadPieces_, {});
    orderStale_ = false;
    frame_.reset();
    return Ahead::finished;
}

void SheetEncodings::encodeAheadWhileIdle(std::function<void()> finished) {
    switch (encodeAhead()) {
    case Ahead::unneeded:
        break;
    case Ahead::sliced:
        QTimer::singleShot(0, this, [this, finished = std::move(finished)]() mutable {
            encodeAheadWhileIdle(std::move(finished));
        });
        break;
    case Ahead::finished:
        finished();
        break;
    }
}

} // namespace vell
