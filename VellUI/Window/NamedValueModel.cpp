#include "Window/NamedValueModel.h"

#include "Engine/L10n.h"
#include "Engine/ValueFormatter.h"
#include "Sheet/SheetEvaluationCache.h"
#include "Stores/SheetSession.h"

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

void NamedValueModel::sync() {
    const FormatSettings settings{EngineSettings::current(), L10n::isEnglish()};
    const bool sameSettings = formattedIn_ == settings;
    formattedIn_ = settings;
    // The named lines with a value, read in place: the results are shared, and kept as those the rows
    // were made from.
    struct Named {
        std::int64_t line;
        const std::string& name;
        const Value& value;
    };
    const std::shared_ptr<const std::vector<LineResult>> results = session_.sharedResults();
    std::vector<Named> named;
    named.reserve(rows_.size());
    for (std::size_t line = 0; line < results->size(); ++line) {
        const LineResult& result = (*results)[line];
        if (const Value* value = result.outcome.as<Value>(); value && result.name)
            named.push_back({static_cast<std::int64_t>(line), *result.name, *value});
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
