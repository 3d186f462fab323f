#include "Window/NamedValueModel.h"

#include "Engine/L10n.h"
#include "Engine/ValueFormatter.h"
#include "Sheet/SheetEvaluationCache.h"
#include "Stores/SheetSession.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace vell {

NamedValueModel::NamedValueModel(SheetSession& session, QObject* parent)
    : QAbstractListModel(parent), session_(session) {
    connect(&session_, &SheetSession::resultsChanged, this, &NamedValueModel::sync);
    sync();
}

int NamedValueModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QString NamedValueModel::name(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    return rows_[static_cast<std::size_t>(row)].name;
}

QVariant NamedValueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    // A screen reader reads the answer with the name, as the row shows it.
    case Qt::AccessibleTextRole:
        return row.name + QStringLiteral(" = ") + row.value;
    case valueTextRole:
        return row.value;
    case lineRole:
        return QVariant::fromValue<qint64>(row.line);
    case Qt::ToolTipRole: {
        const std::string number = std::to_string(row.line + 1);
        return QString::fromStdString(
            L10n::text(number + " 行目 — 押すと式に入ります", "Line " + number + " — tap to insert"));
    }
    default:
        return {};
    }
}

Qt::ItemFlags NamedValueModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

std::pair<std::size_t, std::size_t> NamedValueModel::rowsOf(std::int64_t from, std::int64_t to) const {
    const auto byLine = [](const Row& row, std::int64_t line) { return row.line < line; };
    const auto first = std::lower_bound(rows_.begin(), rows_.end(), from, byLine);
    const auto last = std::lower_bound(first, rows_.end(), to, byLine);
    return {static_cast<std::size_t>(first - rows_.begin()), static_cast<std::size_t>(last - rows_.begin())};
}

void NamedValueModel::takeLine(const SheetResults& results, std::int64_t line) {
    const LineResult& result = results[static_cast<std::size_t>(line)];
    const Value* value = result.outcome.as<Value>();
    const auto [at, end] = rowsOf(line, line + 1);
    const int row = static_cast<int>(at);
    if (!value || !result.name) {
        if (at == end) return;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
        endRemoveRows();
        return;
    }
    Row made{line, QString::fromStdString(*result.name),
             QString::fromStdString(ValueFormatter::format(*value, true))};
    if (at == end) {
        beginInsertRows({}, row, row);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(made));
        endInsertRows();
        return;
    }
    if (rows_[at] == made) return;
    rows_[at] = std::move(made);
    emit dataChanged(index(row), index(row));
}

void NamedValueModel::follow(const SheetResults& results, const ResultChanges& changes) {
    const auto from = static_cast<std::int64_t>(changes.from);
    const auto shift =
        static_cast<std::int64_t>(changes.inserted) - static_cast<std::int64_t>(changes.removed);
    const auto changedWhere = [&](bool below) {
        std::vector<std::int64_t> lines;
        for (const std::size_t line : changes.changed)
            if ((line >= changes.from + changes.inserted) == below)
                lines.push_back(static_cast<std::int64_t>(line));
        return lines;
    };
    // Above the lines replaced: the lines that changed.
    for (const std::int64_t line : changedWhere(false))
        takeLine(results, line);

    // The lines replaced: the rows whose names come again in order, at either end, stay the rows of those
    // names; the others go, and the new named lines come in, each as one run.
    const auto [first, last] = rowsOf(from, from + static_cast<std::int64_t>(changes.removed));
    std::vector<Row> made;
    for (std::size_t line = changes.from; line < changes.from + changes.inserted; ++line) {
        const LineResult& result = results[line];
        if (const Value* value = result.outcome.as<Value>(); value && result.name)
            made.push_back({static_cast<std::int64_t>(line), QString::fromStdString(*result.name),
                            QString::fromStdString(ValueFormatter::format(*value, true))});
    }
    std::size_t head = 0;
    while (head < made.size() && first + head < last && rows_[first + head].name == made[head].name)
        ++head;
    std::size_t tail = 0;
    while (tail < made.size() - head && first + head + tail < last &&
           rows_[last - 1 - tail].name == made[made.size() - 1 - tail].name)
        ++tail;
    // Rows whose text changed, and rows that only moved to another line, each told in runs.
    struct Run {
        std::optional<std::size_t> from;
        std::size_t to = 0;
        QList<int> roles;
    };
    Run shown;
    Run moved{std::nullopt, 0, {lineRole, Qt::ToolTipRole}};
    const auto tell = [this](Run& run) {
        if (!run.from) return;
        emit dataChanged(index(static_cast<int>(*run.from)), index(static_cast<int>(run.to)), run.roles);
        run.from.reset();
    };
    const auto add = [&](Run& run, Run& other, std::size_t from, std::size_t to) {
        tell(other);
        if (run.from && run.to + 1 != from) tell(run);
        if (!run.from) run.from = from;
        run.to = to;
    };
    const auto keep = [&](std::size_t row, Row& with) {
        const bool otherLine = rows_[row].line != with.line;
        const bool otherText = rows_[row].name != with.name || rows_[row].value != with.value;
        rows_[row] = std::move(with);
        if (otherText)
            add(shown, moved, row, row);
        else if (otherLine)
            add(moved, shown, row, row);
    };
    for (std::size_t i = 0; i < head; ++i)
        keep(first + i, made[i]);
    const std::size_t gone = last - first - head - tail;
    const std::size_t come = made.size() - head - tail;
    const std::size_t middle = first + head;
    if (gone > 0 || come > 0) {
        tell(shown);
        tell(moved);
    }
    if (gone > 0) {
        beginRemoveRows({}, static_cast<int>(middle), static_cast<int>(middle + gone) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(middle),
                    rows_.begin() + static_cast<std::ptrdiff_t>(middle + gone));
        endRemoveRows();
    }
    if (come > 0) {
        beginInsertRows({}, static_cast<int>(middle), static_cast<int>(middle + come) - 1);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(middle),
                     std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(head)),
                     std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(head + come)));
        endInsertRows();
    }
    for (std::size_t i = 0; i < tail; ++i)
        keep(middle + come + i, made[head + come + i]);

    // Below: every row moves by as many lines as the sheet grew, told as one run, then the lines that
    // changed.
    const std::size_t below = middle + come + tail;
    if (shift != 0 && below < rows_.size()) {
        for (std::size_t row = below; row < rows_.size(); ++row)
            rows_[row].line += shift;
        add(moved, shown, below, rows_.size() - 1);
    }
    tell(shown);
    tell(moved);
    for (const std::int64_t line : changedWhere(true))
        takeLine(results, line);
}

void NamedValueModel::sync() {
    const FormatSettings settings{EngineSettings::current(), L10n::isEnglish()};
    const bool sameSettings = formattedIn_ == settings;
    formattedIn_ = settings;
    const std::shared_ptr<const SheetResults> now = session_.sharedResults();
    if (now->sameVersion(*shown_) && sameSettings) return;
    if (const ResultChanges* changes = now->changesSince(*shown_); changes && sameSettings) {
        follow(*now, *changes);
        shown_ = now;
        lineCount_ = static_cast<std::int64_t>(now->size());
        return;
    }
    // The named lines with a value, read in place: the results are shared, and kept as those the rows
    // were made from.
    struct Named {
        std::int64_t line;
        const std::string& name;
        const Value& value;
    };
    const std::shared_ptr<const SheetResults>& results = now;
    std::vector<Named> named;
    named.reserve(rows_.size());
    std::int64_t lineAt = 0;
    for (const LineResult& result : *results) {
        if (const Value* value = result.outcome.as<Value>(); value && result.name)
            named.push_back({lineAt, *result.name, *value});
        ++lineAt;
    }
    // What a row's text was made from.
    const auto shownName = [this](std::size_t row) -> const std::string& {
        return *(*shown_)[static_cast<std::size_t>(rows_[row].line)].name;
    };
    const auto shownValue = [this](std::size_t row) -> const Value& {
        return *(*shown_)[static_cast<std::size_t>(rows_[row].line)].outcome.as<Value>();
    };
    const auto lineCount = static_cast<std::int64_t>(results->size());
    const std::int64_t shift = lineCount - lineCount_;
    lineCount_ = lineCount;

    // Which row each named line takes over, if any. An edit changes one stretch of lines: the rows
    // above it keep their lines and those below it move by as many lines as the sheet grew, each keeping
    // its name; a row whose line moved is the same row on another line. In between, rows go by line.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> takes(named.size(), none);
    std::size_t head = 0;
    while (head < rows_.size() && head < named.size() && rows_[head].line == named[head].line &&
           shownName(head) == named[head].name) {
        takes[head] = head;
        ++head;
    }
    std::size_t oldEnd = rows_.size();
    std::size_t newEnd = named.size();
    while (oldEnd > head && newEnd > head && rows_[oldEnd - 1].line + shift == named[newEnd - 1].line &&
           shownName(oldEnd - 1) == named[newEnd - 1].name)
        takes[--newEnd] = --oldEnd;
    for (std::size_t old = head, index = head; index < newEnd; ++index) {
        while (old < oldEnd && rows_[old].line < named[index].line)
            ++old;
        if (old < oldEnd && rows_[old].line == named[index].line) takes[index] = old++;
    }

    // A line whose name and value are those of the row it takes keeps its text: formatting every answer
    // again at every key costs more than the rest of this together.
    std::vector<Row> next;
    next.reserve(named.size());
    for (std::size_t index = 0; index < named.size(); ++index) {
        const Named& value = named[index];
        const std::size_t old = takes[index];
        const bool same = sameSettings && old != none && shownName(old) == value.name &&
                          SheetEvaluationCache::identical(shownValue(old), value.value);
        next.push_back(
            {value.line, same ? rows_[old].name : QString::fromStdString(value.name),
             same ? rows_[old].value : QString::fromStdString(ValueFormatter::format(value.value, true))});
    }

    // Rows that no line takes leave and rows of new lines come in, each run at once; the rest change in
    // place, told in runs too.
    const std::size_t oldCount = rows_.size();
    shown_ = results;
    std::size_t at = 0;    // the model's row
    std::size_t old = 0;   // the row it was before this change
    std::size_t index = 0; // the named line
    // Rows whose text changed, and rows that only moved to another line (their help changes, not what
    // they show), each told in runs.
    struct Run {
        std::size_t from = none;
        QList<int> roles;
    };
    Run shown;
    Run moved{none, {lineRole, Qt::ToolTipRole}};
    const auto tell = [this, &at](Run& run) {
        if (run.from == none) return;
        emit dataChanged(this->index(static_cast<int>(run.from)), this->index(static_cast<int>(at) - 1),
                         run.roles);
        run.from = none;
    };
    const auto tellChanged = [&tell, &shown, &moved] {
        tell(shown);
        tell(moved);
    };
    while (old < oldCount || index < next.size()) {
        std::size_t taken = index;
        while (taken < next.size() && takes[taken] == none)
            ++taken;
        const std::size_t kept = taken < next.size() ? takes[taken] : oldCount;
        if (kept > old) {
            tellChanged();
            const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(at);
            beginRemoveRows({}, static_cast<int>(at), static_cast<int>(at + kept - old) - 1);
            rows_.erase(first, first + static_cast<std::ptrdiff_t>(kept - old));
            endRemoveRows();
            old = kept;
        }
        if (taken > index) {
            tellChanged();
            beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + taken - index) - 1);
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                         std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(index)),
                         std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(taken)));
            endInsertRows();
            at += taken - index;
            index = taken;
        }
        if (index == next.size()) break;
        Row& row = rows_[at];
        const bool sameText = row.name == next[index].name && row.value == next[index].value;
        if (!sameText) {
            tell(moved);
            if (shown.from == none) shown.from = at;
        } else if (row.line != next[index].line) {
            tell(shown);
            if (moved.from == none) moved.from = at;
        } else {
            tellChanged();
        }
        row = std::move(next[index]);
        ++at;
        ++old;
        ++index;
    }
    tellChanged();
}

} // namespace vell
