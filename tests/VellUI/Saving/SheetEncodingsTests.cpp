// The sheets' encodings follow the store: whatever the store does to its sheets and their list, in any
// order and however many changes fall between two stagings, the pieces staged join to the very bytes of
// the whole document encoded at once, also while the first encoding is made a slice at a time.

#include "Saving/SheetEncodings.h"
#include "Stores/DocumentStoreFixture.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vell {
namespace {

using testsupport::DocumentStoreTest;

class SheetEncodingsTest : public DocumentStoreTest {
protected:
    DocumentStore openOn(std::vector<std::string> texts) {
        return DocumentStore(sheetsWithTexts(texts), keyLayouts, DocumentStore::Services{clock});
    }
};

// One thing the user, the sync or the keypad does to the store, chosen at random.
struct Change {
    const char* name;
    std::function<void(DocumentStore&, std::mt19937&)> make;
};

std::size_t below(std::mt19937& random, std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

const Uuid& someSheet(const DocumentStore& store, std::mt19937& random) {
    return store.sheets()[below(random, store.sheets().size())].id;
}

std::string someText(std::mt19937& random) {
    static const char* const lines[] = {
        "1 + 1", "rent = 1200", "rent × 12", "\"quoted\" \\ text", "ünïcode €", ""};
    std::string text;
    for (std::size_t line = below(random, 4); line > 0; --line)
        text += std::string(lines[below(random, std::size(lines))]) + "\n";
    return text + lines[below(random, std::size(lines))];
}

std::vector<Change> changes(KeyLayoutStore& keyLayouts) {
    return {
        {"typed", [](DocumentStore& store,
                     std::mt19937& random) { store.setText(someSheet(store, random), someText(random)); }},
        {"locked",
         [](DocumentStore& store, std::mt19937& random) { store.toggleLock(someSheet(store, random), 0); }},
        {"undone", [](DocumentStore& store, std::mt19937& random) { store.undo(someSheet(store, random)); }},
        {"renamed",
         [](DocumentStore& store, std::mt19937& random) {
             store.renameSheet(someSheet(store, random), "Sheet " + std::to_string(below(random, 100)));
         }},
        {"added", [](DocumentStore& store, std::mt19937&) { store.addSheet(); }},
        {"deleted",
         [](DocumentStore& store, std::mt19937& random) { store.deleteSheet(someSheet(store, random)); }},
        {"duplicated",
         [](DocumentStore& store, std::mt19937& random) { store.duplicateSheet(someSheet(store, random)); }},
        {"exchanged",
         [](DocumentStore& store, std::mt19937& random) {
             const auto by = static_cast<std::int64_t>(below(random, 5)) - 2;
             store.moveSheet(someSheet(store, random), by);
         }},
        {"moved onto another",
         [](DocumentStore& store, std::mt19937& random) {
             const Uuid moved = someSheet(store, random);
             store.moveSheet(moved, someSheet(store, random));
         }},
        {"several dragged",
         [](DocumentStore& store, std::mt19937& random) {
             const std::size_t count = store.sheets().size();
             std::vector<std::size_t> offsets;
             for (std::size_t offset = 0; offset < count; ++offset)
                 if (below(random, 3) == 0) offsets.push_back(offset);
             store.moveSheets(offsets, below(random, count + 1));
         }},
        {"selected", [](DocumentStore& store,
                        std::mt19937& random) { store.setCurrentSheetID(someSheet(store, random)); }},
        {"keypad rearranged",
         [&keyLayouts](DocumentStore&, std::mt19937&) {
             keyLayouts.addBlank(KeyLayoutStore::Kind::units);
             QCoreApplication::processEvents();
         }},
        {"adopted from elsewhere",
         [](DocumentStore& store, std::mt19937& random) {
             // Another copy's versions under the same ids and dates, in another order, one sheet fewer
             // and one more.
             VellDocument other = store.document();
             std::shuffle(other.sheets.begin(), other.sheets.end(), random);
             for (Sheet& sheet : other.sheets)
                 if (below(random, 2) == 0)
                     std::replace_if(
                         sheet.text.begin(), sheet.text.end(), [](char c) { return c != '\n'; }, '7');
             if (other.sheets.size() > 1) other.sheets.pop_back();
             other.sheets.push_back(
                 Sheet{testsupport::numberedId(static_cast<std::uint32_t>(200 + below(random, 50))),
                       "From elsewhere",
                       someText(random),
                       other.sheets.front().updatedAt,
                       {}});
             other.removeDuplicateSheets(other.sheets.front().updatedAt);
             other.selectedSheetID = other.sheets.front().id;
             store.adoptDocument(std::move(other));
         }},
        {"erased", [](DocumentStore& store, std::mt19937&) { store.clearAllContent(); }},
    };
}

TEST_F(SheetEncodingsTest, AnySequenceOfChangesStagesPiecesThatJoinToTheWholeEncoding) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        DocumentStore store = openOn({"1", "2\n3", "rent = 4", "", "5"});
        const std::vector<Change> made = changes(keyLayouts);
        SheetEncodings encodings(store);
        std::vector<std::string> since;
        const auto check = [&](const std::shared_ptr<const DocumentPieces>& staged) {
            std::string told;
            for (const std::string& each : since)
                told += each + "; ";
            ASSERT_EQ(staged->join(), store.document().encode()) << "seed " << seed << ", after: " << told;
            since.clear();
        };
        for (int step = 0; step < 150; ++step) {
            // Erasing everything is rare, so that lists grow long.
            const Change& change = made[below(random, made.size() - (below(random, 20) == 0 ? 0 : 1))];
            change.make(store, random);
            since.push_back(change.name);
            clock.advance(1);
            switch (below(random, 6)) {
            case 0:
            case 1:
                check(encodings.stage());
                break;
            case 2:
                // A few sheets of the first encoding at a time, as the saver makes it while the program is
                // idle; staged as soon as it is whole.
                if (encodings.encodeAhead(2) == SheetEncodings::Ahead::finished) check(encodings.stage());
                break;
            default:
                break;
            }
            if (testing::Test::HasFatalFailure()) return;
        }
        check(encodings.stage());
    }
}

// The first encoding goes a slice at a time and tells when it is whole; a change in the middle begins it
// again, and once the list is at hand there is nothing more to encode ahead.
TEST_F(SheetEncodingsTest, TheFirstEncodingGoesASliceAtATime) {
    DocumentStore store = openOn({"1", "2", "3", "4", "5"});
    SheetEncodings encodings(store);
    EXPECT_EQ(encodings.encodeAhead(2), SheetEncodings::Ahead::sliced);
    store.setText(store.sheets()[4].id, "typed");
    EXPECT_EQ(encodings.encodeAhead(2), SheetEncodings::Ahead::sliced);
    EXPECT_EQ(encodings.encodeAhead(2), SheetEncodings::Ahead::sliced);
    EXPECT_EQ(encodings.encodeAhead(2), SheetEncodings::Ahead::finished);
    EXPECT_EQ(encodings.stage()->join(), store.document().encode());
    EXPECT_EQ(encodings.encodeAhead(2), SheetEncodings::Ahead::unneeded);

    store.adoptDocument(sheetsWithTexts({"6", "7"}));
    EXPECT_EQ(encodings.encodeAhead(2), SheetEncodings::Ahead::finished) << "a document from elsewhere";
    EXPECT_EQ(encodings.stage()->join(), store.document().encode());
}

} // namespace
} // namespace vell
