// Versions of a sheet's results made one from another at random, across the chunks they are kept in:
// each is the lines it was given, keeps its count, plots and total as a new version of the same lines
// would, shares the lines it did not change with the version it was made from, tells which it did, and
// leaves that version as it was.

#include "Engine/UnitRegistry.h"
#include "Sheet/SheetResults.h"
#include "Sheet/SheetTotal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vell::resultversions {
namespace {

class Made {
public:
    explicit Made(std::uint64_t seed) : random_(seed) {}

    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // A result of one of the kinds the status bar and the views tell apart.
    SheetResults::Entry entry() {
        switch (pick(8)) {
        case 0:
            return std::make_shared<const LineResult>(LineResult{LineOutcome::blank(), std::nullopt});
        case 1:
            return std::make_shared<const LineResult>(LineResult{LineOutcome::comment(), std::nullopt});
        case 2:
            return std::make_shared<const LineResult>(LineResult{LineOutcome::failure("no"), std::nullopt});
        case 3: {
            PlotSpec plot;
            plot.kind = PlotSpec::Kind::curve;
            return std::make_shared<const LineResult>(LineResult{LineOutcome::plot(plot), std::nullopt});
        }
        case 4:
            // A length among numbers: the total has none while it is there.
            if (pick(20) == 0)
                return std::make_shared<const LineResult>(
                    LineResult{LineOutcome::value(Value(1.0, UnitRegistry::lookup("m"))), std::nullopt});
            [[fallthrough]];
        default:
            return std::make_shared<const LineResult>(LineResult{
                LineOutcome::value(Value(static_cast<double>(pick(100)))),
                pick(3) == 0 ? std::optional<std::string>("n" + std::to_string(pick(5))) : std::nullopt});
        }
    }

private:
    std::mt19937_64 random_;
};

std::vector<LineResult> copied(const std::vector<SheetResults::Entry>& entries) {
    std::vector<LineResult> results;
    for (const SheetResults::Entry& entry : entries)
        results.push_back(*entry);
    return results;
}

TEST(SheetResults, VersionsShareWhatTheyDidNotChangeTellWhatTheyDidAndKeepTheirSums) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        Made lines(seed);
        std::vector<SheetResults::Entry> model;
        for (std::size_t i = 0, count = 1 + lines.pick(1500); i < count; ++i)
            model.push_back(lines.entry());
        SheetResults results{std::span<const SheetResults::Entry>(model)};
        for (int step = 0; step < 80; ++step) {
            const SheetResults earlier = results;
            const std::vector<SheetResults::Entry> was = model;
            // Lines replaced: now and then many, across chunks, or all of them.
            const std::size_t from = lines.pick(was.size() + 1);
            std::size_t removed = lines.pick(4) == 0 ? lines.pick(was.size() - from + 1)
                                                     : std::min(was.size() - from, lines.pick(4));
            std::vector<SheetResults::Entry> inserted;
            for (std::size_t i = 0, count = lines.pick(4) == 0 ? lines.pick(600) : lines.pick(4); i < count;
                 ++i)
                inserted.push_back(lines.entry());
            // A sheet has a line at least.
            if (was.size() - removed + inserted.size() == 0) inserted.push_back(lines.entry());
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(from),
                        model.begin() + static_cast<std::ptrdiff_t>(from + removed));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(from), inserted.begin(), inserted.end());
            // Lines outside that changed, ascending.
            std::vector<std::pair<std::size_t, SheetResults::Entry>> changed;
            for (std::size_t line = 0; line < model.size(); ++line) {
                if (line >= from && line < from + inserted.size()) continue;
                if (lines.pick(50) != 0) continue;
                model[line] = lines.entry();
                changed.emplace_back(line, model[line]);
            }
            results = earlier.edited(from, removed, inserted, changed);
            const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step);

            // The lines it was given, and the sums of those lines.
            ASSERT_EQ(results.size(), model.size()) << where;
            for (std::size_t line = 0; line < model.size(); ++line)
                ASSERT_EQ(results.entry(line), model[line]) << where << ", line " << line;
            const std::vector<LineResult> now = copied(model);
            std::size_t calculated = 0;
            bool plots = false;
            for (const LineResult& result : now) {
                calculated += result.outcome.kind() == LineOutcome::Case::value;
                plots = plots || result.outcome.kind() == LineOutcome::Case::plot;
            }
            EXPECT_EQ(results.calculatedCount(), calculated) << where;
            EXPECT_EQ(results.hasPlots(), plots) << where;
            EXPECT_TRUE(identical(results.total(), SheetTotal::of(now))) << where;
            EXPECT_EQ(results.toVector(), now) << where;

            // What changed, told: every line not named is the earlier version's, the same entry.
            const ResultChanges* changes = results.changesSince(earlier);
            ASSERT_NE(changes, nullptr) << where;
            EXPECT_EQ(results.size() + changes->removed, earlier.size() + changes->inserted) << where;
            EXPECT_TRUE(std::is_sorted(changes->changed.begin(), changes->changed.end())) << where;
            std::size_t told = 0;
            for (std::size_t line = 0; line < results.size(); ++line) {
                if (told < changes->changed.size() && changes->changed[told] == line) {
                    ++told;
                    continue;
                }
                if (const auto before = changes->earlierLine(line)) {
                    ASSERT_EQ(results.entry(line), earlier.entry(*before)) << where << ", line " << line;
                }
            }
            EXPECT_EQ(told, changes->changed.size()) << where << ": lines told outside the sheet";

            // The earlier version stays as it was, and is no version made from this one.
            ASSERT_EQ(earlier.size(), was.size()) << where;
            for (std::size_t line = 0; line < was.size(); ++line)
                ASSERT_EQ(earlier.entry(line), was[line]) << where << ", line " << line;
            EXPECT_EQ(earlier.changesSince(results), nullptr) << where;
            EXPECT_FALSE(results.sameVersion(earlier)) << where;
        }
    }
}

TEST(SheetResults, OnlyTheVersionMadeFromAnotherTellsWhatChangedSinceIt) {
    const std::vector<LineResult> lines(3, LineResult{LineOutcome::value(Value(1.0)), std::nullopt});
    const SheetResults first(lines);
    const SheetResults second = first.edited(1, 0, {std::make_shared<const LineResult>()}, {});
    const SheetResults third = second.edited(0, 1, {}, {});
    ASSERT_NE(second.changesSince(first), nullptr);
    EXPECT_EQ(second.changesSince(first)->inserted, 1u);
    EXPECT_EQ(third.changesSince(first), nullptr) << "two versions on";
    EXPECT_EQ(third.changesSince(SheetResults(lines)), nullptr) << "the same lines, another version";
    EXPECT_TRUE(third == SheetResults(std::vector<LineResult>{LineResult{}, lines[0], lines[0]}));
    EXPECT_EQ(third.calculatedCount(), 2u);
}

} // namespace
} // namespace vell::resultversions
