// The sheets' rows follow a document from elsewhere (a merge, a rescue copy taken back) with as few
// changes as it takes: sheets that came or went side by side are one run of rows however many there are,
// since every change told makes each tab bar and sidebar walk all its rows again.

#include "DocumentStoreFixture.h"
#include "Stores/SheetListModel.h"
#include "Support/WarningLog.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vell {
namespace {

using testsupport::DocumentStoreTest;
using testsupport::numberedId;
using testsupport::WarningLog;

class SheetListModelTest : public DocumentStoreTest {
protected:
    Sheet numbered(std::uint32_t number, std::string name = {}) const {
        if (name.empty()) name = "Sheet " + std::to_string(number);
        return Sheet{numberedId(number), std::move(name), std::to_string(number), clock(), {}};
    }
    // The sheets numbered first to last, in that order (or the other way round when last < first).
    std::vector<Sheet> run(std::uint32_t first, std::uint32_t last) const {
        std::vector<Sheet> sheets;
        for (std::uint32_t number = first;; number += first <= last ? 1 : -1) {
            sheets.push_back(numbered(number));
            if (number == last) break;
        }
        return sheets;
    }
    static std::vector<Sheet> joined(std::initializer_list<std::vector<Sheet>> parts) {
        std::vector<Sheet> sheets;
        for (const std::vector<Sheet>& part : parts)
            sheets.insert(sheets.end(), part.begin(), part.end());
        return sheets;
    }
};

struct Told {
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int renamed = 0;
    int resets = 0;
    friend bool operator==(const Told&, const Told&) = default;
};

void PrintTo(const Told& told, std::ostream* out) {
    *out << "inserted " << told.inserted << ", removed " << told.removed << ", moved " << told.moved
         << ", renamed " << told.renamed << ", resets " << told.resets;
}

TEST_F(SheetListModelTest, ADocumentFromElsewhereIsToldAsOneChangePerRunOfSheets) {
    struct Case {
        const char* what;
        std::vector<Sheet> before;
        std::vector<Sheet> after;
        Told told;
    };
    std::vector<Sheet> renamed = run(1, 2000);
    for (Sheet& sheet : renamed)
        sheet.name += " (renamed)";
    std::vector<Sheet> exchanged = run(1, 5'000);
    std::swap(exchanged[1], exchanged[4'998]);
    const std::vector<Case> cases = {
        {"many new sheets after the one there was", run(1, 1), run(1, 5'000), {.inserted = 1}},
        {"many new sheets before it", run(5'000, 5'000), run(1, 5'000), {.inserted = 1}},
        {"two runs of new sheets between those there were",
         joined({run(1, 1), run(2'000, 2'001), run(4'000, 4'000)}),
         run(1, 4'000),
         {.inserted = 2}},
        {"every sheet replaced by new ones", run(1, 3), run(4, 4'000), {.inserted = 1, .removed = 1}},
        {"runs of sheets deleted",
         run(1, 5'000),
         joined({run(1, 1), run(2'000, 2'000), run(5'000, 5'000)}),
         {.removed = 2}},
        {"one sheet moved far and new ones beside it",
         run(1, 8),
         joined({run(8, 8), run(1, 7), run(9, 4'000)}),
         {.inserted = 1, .moved = 1}},
        {"two sheets far apart exchanged", run(1, 5'000), exchanged, {.moved = 2}},
        {"every sheet renamed", run(1, 2000), renamed, {.renamed = 1}},
        // A change for each would cost each view a walk of 20,000 rows 20,000 times.
        {"every sheet moved", run(1, 5'000), run(5'000, 1), {.resets = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeDocument(documentOf(c.before));
        auto store = open();
        SheetListModel model(*store);
        // Checks that each change told fits the rows as they are; it says so in the log.
        WarningLog log;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy renamedRows(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        store->adoptDocument(documentOf(c.after));
        EXPECT_EQ((Told{static_cast<int>(inserted.count()), static_cast<int>(removed.count()),
                        static_cast<int>(moved.count()), static_cast<int>(renamedRows.count()),
                        static_cast<int>(resets.count())}),
                  c.told);
        ASSERT_EQ(model.rowCount(), static_cast<int>(c.after.size()));
        for (std::size_t row = 0; row < c.after.size(); ++row) {
            const QModelIndex index = model.index(static_cast<int>(row));
            ASSERT_EQ(model.sheetID(index.row()), c.after[row].id) << "row " << row;
            ASSERT_EQ(model.data(index).toString().toStdString(), c.after[row].name) << "row " << row;
        }
        EXPECT_TRUE(WarningLog::lines().empty()) << WarningLog::lines().front().toStdString();
    }
}

} // namespace
} // namespace vell
