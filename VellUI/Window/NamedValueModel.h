#pragma once

// The named values of the sheet a window shows, one row per named line in line order, each with its
// answer as the sidebar shows it. Rows are keyed by line, so a name assigned on two lines gives two
// rows; they change in place with every evaluation, never by a reset, and a row whose line moves (lines
// added or taken away above it) stays the same row on its new line.

#include "Engine/EngineSettings.h"
#include "Engine/Value.h"
#include "Sheet/LineResult.h"
#include "Sheet/SheetResults.h"

#include <QAbstractListModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vell {

class SheetSession;

class NamedValueModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The answer with "," digit grouping, whatever the grouping preference.
        valueTextRole = Qt::UserRole + 1,
        // The zero-based line index.
        lineRole,
    };

    explicit NamedValueModel(SheetSession& session, QObject* parent = nullptr);

    // The name, the answer, then "Line 1 — tap to insert" as help (resolved in the language of the moment).
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The name that a click on the row puts in.
    QString name(int row) const;

private:
    struct Row {
        std::int64_t line = 0;
        QString name;
        QString value;

        friend bool operator==(const Row&, const Row&) = default;
    };
    // The settings and language answers are formatted in.
    struct FormatSettings {
        EngineSettings engine;
        bool english = true;
        friend bool operator==(const FormatSettings&, const FormatSettings&) = default;
    };

    void sync();
    // The same when the results tell what changed since those the rows were made from: only the rows
    // of those lines change, and the rows below move by as many lines as the sheet grew.
    void follow(const SheetResults& results, const ResultChanges& changes);
    // The rows of lines [from, to), as the row indices [first, last).
    std::pair<std::size_t, std::size_t> rowsOf(std::int64_t from, std::int64_t to) const;
    // The line's row now: its text made again, or the row gone or made, as the line is named or not.
    void takeLine(const SheetResults& results, std::int64_t line);

    SheetSession& session_;
    std::vector<Row> rows_;
    // The results the rows were made from, for a row of the same name and value to keep its text
    // instead of formatting it again.
    std::shared_ptr<const SheetResults> shown_ = std::make_shared<const SheetResults>();
    std::optional<FormatSettings> formattedIn_;
    std::int64_t lineCount_ = 0; // of the sheet the rows were taken from
};

} // namespace vell
