/*
 * Keeps a list model of the document's sheets, one row per sheet with its id and name, in step
 * with the store for views that show and reorder them. The constructor copies the sheets, and
 * every sheetListChanged signal goes to apply. apply patches the rows for the one change the
 * signal names when that change fits them, and otherwise falls back to sync. sync first restores
 * the order through reorder, which tells views the fewest insertions, removals and moves it can,
 * or one reset past a budget, and then announces names that differ. A drag carries row numbers as
 * text, and a drop only asks the store to move the sheets.
 */
#include "Stores/SheetListModel.h"

#include "Stores/DocumentStore.h"
#include "Stores/SheetListChange.h"

#include <QMimeData>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vell {

namespace {

// The drag format's name as a QString, built from the class's rowsFormat constant for the mime
// calls below.
QString format() {
    return QString::fromLatin1(SheetListModel::rowsFormat);
}

// Reads back the row numbers mimeData wrote, separated by commas; parts that are not numbers or
// are negative are skipped, so "2,x,-1,0" gives {2, 0}.
std::vector<std::size_t> rowsIn(const QMimeData& data) {
    std::vector<std::size_t> rows;
    const QList<QByteArray> parts = data.data(format()).split(',');
    for (const QByteArray& part : parts) {
        bool ok = false;
        const int row = part.toInt(&ok);
        if (ok && row >= 0) rows.push_back(static_cast<std::size_t>(row));
    }
    return rows;
}

// The fewest changes that bring the rows in step with the sheets: a removal for each run of rows whose
// sheets went, an insertion for each run of new sheets, and a move for each row outside the longest
// series of rows already in the document's order.
template <class Row>
std::size_t fewestChanges(const std::vector<Row>& rows, const std::unordered_map<Uuid, std::size_t>& place,
                          const std::unordered_set<Uuid>& shown, const std::vector<Sheet>& sheets) {
    std::size_t changes = 0;
    std::size_t kept = 0;
    bool gone = false;
    // The smallest last place of a series of each length, for the longest series (patience sorting).
    std::vector<std::size_t> ends;
    // A run of neighbouring rows whose sheets are gone costs one removal: gone is cleared only by
    // a row that stays, so three gone rows side by side count once.
    for (const Row& row : rows) {
        const auto found = place.find(row.id);
        if (found == place.end()) {
            if (!gone) ++changes;
            gone = true;
            continue;
        }
        gone = false;
        ++kept;
        // lower_bound keeps the series strictly increasing, and the places are distinct because
        // reorder gives up on repeated ids before calling this. For places 2, 0, 1, ends goes [2],
        // then [0], then [0, 1]: a series of two, so one of the three kept rows moves.
        const auto longer = std::lower_bound(ends.begin(), ends.end(), found->second);
        if (longer == ends.end())
            ends.push_back(found->second);
        else
            *longer = found->second;
    }
    // kept is never less than ends.size(), since each kept row adds at most one entry.
    changes += kept - ends.size();
    bool added = false;
    // Each run of sheets that no row shows yet is one insertion, as reorder inserts such a run at
    // once.
    for (const Sheet& sheet : sheets) {
        const bool isNew = !shown.count(sheet.id);
        if (isNew && !added) ++changes;
        added = isNew;
    }
    return changes;
}

} // namespace

// Each Row keeps the name twice: as the store's std::string, which sync compares with no
// conversion, and as the QString that views read.
SheetListModel::SheetListModel(DocumentStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {
    for (const Sheet& sheet : store_.sheets())
        rows_.push_back({sheet.id, sheet.name, QString::fromStdString(sheet.name)});
    connect(&store_, &DocumentStore::sheetListChanged, this, &SheetListModel::apply);
}

// An index out of range gives no id rather than failing, so a caller may pass -1 or a stale row.
std::optional<Uuid> SheetListModel::sheetID(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return std::nullopt;
    return rows_[static_cast<std::size_t>(row)].id;
}

int SheetListModel::row(const Uuid& sheetID) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == sheetID; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// For an out-of-range row this returns a reference to an empty string that lives on, so the result
// never dangles.
const std::string& SheetListModel::storedName(int row) const {
    static const std::string none;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return none;
    return rows_[static_cast<std::size_t>(row)].storedName;
}

int SheetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SheetListModel::data(const QModelIndex& index, int role) const {
    // Rows at or past the end give an empty value; a valid index is never negative.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.name;
    case sheetIDRole:
        return QString::fromStdString(row.id.uuidString());
    default:
        return {};
    }
}

Qt::ItemFlags SheetListModel::flags(const QModelIndex& index) const {
    // Only the list itself takes drops, not a row, so a dragged sheet lands between rows and never
    // inside one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList SheetListModel::mimeTypes() const {
    return {format()};
}

// Each valid index's row goes in as text, joined by commas: rows 3 and 1 give "3,1", which rowsIn
// reads back.
QMimeData* SheetListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QByteArray> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid()) rows.append(QByteArray::number(index.row()));
    auto* data = new QMimeData;
    data->setData(format(), rows.join(','));
    return data;
}

bool SheetListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                     const QModelIndex&) const {
    // Only moves in this model's own format are accepted; a copy or a drag in another format is
    // refused.
    return data && action == Qt::MoveAction && data->hasFormat(format());
}

bool SheetListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const std::vector<std::size_t> offsets = rowsIn(*data);
    if (offsets.empty()) return false;
    // With no row and no parent, the drop went below the last row and the sheets go to the end; a
    // drop onto a row takes that row's place.
    std::size_t destination = store_.sheets().size();
    if (row >= 0)
        destination = static_cast<std::size_t>(row);
    else if (parent.isValid())
        destination = static_cast<std::size_t>(parent.row());
    // The rows are left alone here; they change only in apply, on the store's sheetListChanged
    // signal.
    store_.moveSheets(offsets, destination);
    return true;
}

void SheetListModel::apply(const SheetListChange& change) {
    using Kind = SheetListChange::Kind;
    const std::vector<Sheet>& sheets = store_.sheets();
    // A change is followed only where both sides agree with it: rowIs checks the model's rows,
    // sheetIs the store's sheets, and an index past the end counts as no match.
    const auto rowIs = [&](std::size_t at) { return at < rows_.size() && rows_[at].id == change.sheetID; };
    const auto sheetIs = [&](std::size_t at) {
        return at < sheets.size() && sheets[at].id == change.sheetID;
    };
    // A change that does not fit the rows as they are (none should) is found out by comparing them all.
    switch (change.kind) {
    case Kind::added:
        // to may equal rows_.size(), which is an insertion after the last row.
        if (!sheetIs(change.to) || change.to > rows_.size()) break;
        beginInsertRows({}, static_cast<int>(change.to), static_cast<int>(change.to));
        rows_.insert(
            rows_.begin() + static_cast<std::ptrdiff_t>(change.to),
            Row{change.sheetID, sheets[change.to].name, QString::fromStdString(sheets[change.to].name)});
        endInsertRows();
        return;
    case Kind::removed:
        if (!rowIs(change.from)) break;
        beginRemoveRows({}, static_cast<int>(change.from), static_cast<int>(change.from));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(change.from));
        endRemoveRows();
        return;
    case Kind::moved: {
        if (!rowIs(change.from) || !sheetIs(change.to)) break;
        // A move to its own place changes nothing and is not told to the views.
        if (change.from == change.to) return;
        const int from = static_cast<int>(change.from);
        const int to = static_cast<int>(change.to);
        // Qt counts the destination among the rows before the move, so moving down names the row
        // after the target. Moving from 1 to 3 passes 4, and rotating [1, 4) puts the row from 1
        // at 3.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        if (to > from)
            std::rotate(rows_.begin() + from, rows_.begin() + from + 1, rows_.begin() + to + 1);
        else
            std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
        endMoveRows();
        return;
    }
    case Kind::renamed: {
        // A rename keeps the sheet's place, so the row and the sheet must both sit at change.to.
        if (!rowIs(change.to) || !sheetIs(change.to)) break;
        Row& row = rows_[change.to];
        row.storedName = sheets[change.to].name;
        row.name = QString::fromStdString(row.storedName);
        const QModelIndex changed = index(static_cast<int>(change.to));
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
        return;
    }
    case Kind::replaced:
        break;
    }
    // Reached by replaced and by any change that did not fit the rows.
    sync();
}

void SheetListModel::sync() {
    const std::vector<Sheet>& sheets = store_.sheets();
    // Most changes are edits of a sheet's text, which leave every row where it is.
    const bool sameOrder = std::equal(sheets.begin(), sheets.end(), rows_.begin(), rows_.end(),
                                      [](const Sheet& sheet, const Row& row) { return sheet.id == row.id; });
    // Once reorder returns, each row matches the sheet at its index, which the name loop below
    // relies on when it indexes rows_ by the sheet's index.
    if (!sameOrder) reorder();
    // Renamed rows are told at once, as one span from the first to the last of them.
    std::optional<std::size_t> first;
    std::size_t last = 0;
    // Renames at rows 0 and 5 tell rows 0 through 5 as changed, the unchanged rows between
    // included.
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        if (rows_[index].storedName == sheets[index].name) continue;
        rows_[index].storedName = sheets[index].name;
        rows_[index].name = QString::fromStdString(sheets[index].name);
        if (!first) first = index;
        last = index;
    }
    if (first)
        emit dataChanged(this->index(static_cast<int>(*first)), this->index(static_cast<int>(last)),
                         {Qt::DisplayRole, Qt::EditRole});
}

void SheetListModel::reorder() {
    const std::vector<Sheet>& sheets = store_.sheets();
    const auto rowOf = [](const Sheet& sheet) {
        return Row{sheet.id, sheet.name, QString::fromStdString(sheet.name)};
    };
    // One sheet added or deleted, as the user does it: the rows before and after it stay.
    const std::size_t shorter = std::min(sheets.size(), rows_.size());
    std::size_t before = 0;
    while (before < shorter && sheets[before].id == rows_[before].id)
        ++before;
    // after counts matches from the end but stops where before's matches begin, so no entry is
    // counted from both sides.
    std::size_t after = 0;
    while (after < shorter - before &&
           sheets[sheets.size() - 1 - after].id == rows_[rows_.size() - 1 - after].id)
        ++after;
    // Rows A B C against sheets A X B C give before 1 and after 2. Together they cover all three
    // entries of the shorter side, and the other side has one more, so X is inserted at row 1.
    if (before + after == shorter && std::max(sheets.size(), rows_.size()) == shorter + 1) {
        const int at = static_cast<int>(before);
        if (sheets.size() > rows_.size()) {
            beginInsertRows({}, at, at);
            rows_.insert(rows_.begin() + at, rowOf(sheets[before]));
            endInsertRows();
        } else {
            beginRemoveRows({}, at, at);
            rows_.erase(rows_.begin() + at);
            endRemoveRows();
        }
        return;
    }

    // Every change told makes each view walk all its rows again: past a number of them that depends on
    // the size of the list (many scattered sheets moved at once), one reset costs the views less.
    const std::size_t allowed =
        std::max(minimumChangeCount,
                 changeWorkBudget / std::max<std::size_t>(1, std::max(sheets.size(), rows_.size())));
    // allowed shrinks as the list grows but never falls below minimumChangeCount; told counts each
    // change as it is about to be told, and the first one past allowed turns the rest into a
    // reset.
    std::size_t told = 0;
    const auto mayTell = [&] { return ++told <= allowed; };
    const auto resetRows = [&] {
        beginResetModel();
        rows_.clear();
        rows_.reserve(sheets.size());
        for (const Sheet& sheet : sheets)
            rows_.push_back(rowOf(sheet));
        endResetModel();
    };

    std::unordered_map<Uuid, std::size_t> place;
    place.reserve(sheets.size());
    for (std::size_t index = 0; index < sheets.size(); ++index)
        place.emplace(sheets[index].id, index);
    // A document that repeats an id has no row order to follow.
    if (place.size() != sheets.size()) return resetRows();
    const auto present = [&](const Row& row) { return place.count(row.id) > 0; };
    std::unordered_set<Uuid> shown;
    shown.reserve(rows_.size());
    for (const Row& row : rows_)
        shown.insert(row.id);
    // The estimate is made before anything is told, so a large reordering goes straight to a reset
    // rather than stopping part way.
    if (fewestChanges(rows_, place, shown, sheets) > allowed) return resetRows();

    // The rows of sheets that went, a run of neighbours at a time, from the end.
    for (std::size_t end = rows_.size(); end > 0;) {
        if (present(rows_[end - 1])) {
            --end;
            continue;
        }
        // begin walks back over neighbours whose sheets also went, so each run is one removal;
        // working from the end keeps the row numbers before the run valid.
        std::size_t begin = end - 1;
        while (begin > 0 && !present(rows_[begin - 1]))
            --begin;
        if (!mayTell()) return resetRows();
        beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(begin),
                    rows_.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = begin;
    }

    // The rows before `index` follow the document.
    for (std::size_t index = 0; index < sheets.size();) {
        const Sheet& sheet = sheets[index];
        // After the removals every row's sheet is still in the document, so a row that does not
        // match here belongs further down.
        if (index < rows_.size() && rows_[index].id == sheet.id) {
            ++index;
            continue;
        }
        if (!mayTell()) return resetRows();
        // New sheets side by side come as one run of rows.
        if (!shown.count(sheet.id)) {
            std::size_t end = index + 1;
            while (end < sheets.size() && !shown.count(sheets[end].id))
                ++end;
            std::vector<Row> added;
            added.reserve(end - index);
            for (std::size_t at = index; at < end; ++at)
                added.push_back(rowOf(sheets[at]));
            beginInsertRows({}, static_cast<int>(index), static_cast<int>(end) - 1);
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index),
                         std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
            endInsertRows();
            index = end;
            continue;
        }
        // A row in the way whose sheet comes next moved on by itself: one move, not one for every row
        // it passed.
        if (index + 1 < rows_.size() && rows_[index + 1].id == sheet.id) {
            const Uuid moved = rows_[index].id;
            const auto place = std::find_if(sheets.begin() + static_cast<std::ptrdiff_t>(index), sheets.end(),
                                            [&](const Sheet& later) { return later.id == moved; });
            const auto to = static_cast<std::size_t>(place - sheets.begin());
            // The moved row's sheet lies at or after index, since the rows before index already
            // match theirs; when it lies past the last row, this single move does not fit and the
            // general move below is used.
            if (place != sheets.end() && to < rows_.size()) {
                const int from = static_cast<int>(index);
                // As in apply, the destination is counted before the move, hence to + 1 for a row
                // moving down.
                beginMoveRows({}, from, from, {}, static_cast<int>(to) + 1);
                std::rotate(rows_.begin() + from, rows_.begin() + from + 1,
                            rows_.begin() + static_cast<std::ptrdiff_t>(to) + 1);
                endMoveRows();
                ++index;
                continue;
            }
        }
        // The sheet's row is found at or after index: its id was shown, so the row was not
        // removed, and the rows before index belong to other sheets. That row is then moved up to
        // index.
        const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(index), rows_.end(),
                                        [&](const Row& row) { return row.id == sheet.id; });
        const int from = static_cast<int>(found - rows_.begin());
        const int to = static_cast<int>(index);
        beginMoveRows({}, from, from, {}, to);
        std::rotate(rows_.begin() + to, found, found + 1);
        endMoveRows();
        ++index;
    }
}

} // namespace vell
