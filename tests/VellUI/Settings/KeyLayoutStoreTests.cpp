/*
 * Tests KeyLayoutStore, which merges stored key orders for two panel kinds with FunctionCatalog
 * and UnitCatalog. The functions panel is a single untitled group; the units panel follows the
 * catalog's groups. Edits (moves, gaps, resets) are stored as JSON under `vell.keyLayout.<kind>`
 * with a `vell.keyLayout.updatedAt` stamp and announced through `edited` and `changed`. `adopt`
 * takes layouts from elsewhere only when their stamp is strictly later. The fixture gives each
 * test its own temporary store, an engine language scope and a StepClock, so successive stamps
 * always increase.
 */
#include "Keypad/Catalogs.h"
#include "Settings/KeyLayoutStore.h"
#include "Support/EngineSettingsScope.h"
#include "Support/TempDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vell {
namespace {

using Kind = KeyLayoutStore::Kind;
using testsupport::EngineSettingsScope;
using testsupport::TempDefaults;
using Ids = std::vector<std::string>;

// A clock that moves one second on every reading.
struct StepClock {
    // The time is held behind a shared pointer, so every copy of the clock advances the same value
    // and a test can read `clock.now` to see where the store's clock stands.
    std::shared_ptr<Date> now = std::make_shared<Date>(Date::fromCivil(2025, 3, 1, 9, 30, 0));
    // Each reading first adds one second, so the first stamp is 09:30:01 and every later reading
    // is strictly greater than the one before.
    Date operator()() const {
        *now = now->addingSeconds(1);
        return *now;
    }
};

Ids ids(const SlotGroup& group) {
    Ids out;
    for (const KeySlot& slot : group.keySlots)
        out.push_back(slot.id());
    return out;
}

Ids catalogIds(const std::vector<CatalogGroup>& catalog) {
    Ids out;
    for (const auto& group : catalog)
        for (const auto& item : group.items)
            out.push_back(item.id);
    return out;
}

// Throws when the key is missing, so a lookup of an absent group fails the test instead of reading
// an invalid reference.
const SlotGroup& groupWithKey(const std::vector<SlotGroup>& groups, std::string_view key) {
    for (const SlotGroup& group : groups)
        if (group.key == key) return group;
    throw std::runtime_error("no group " + std::string(key));
}

class KeyLayoutStoreTest : public ::testing::Test {
protected:
    // A stored function order: one list under the empty key.
    void storeFunctions(const QByteArray& json) {
        // The JSON is wrapped in quotes with its inner quotes escaped, so QSettings reads the
        // whole object as one string value.
        defaults.writeFile("[General]\nvell.keyLayout.functions=\"" + QByteArray(json).replace("\"", "\\\"") +
                           "\"\n");
    }
    void storeUnits(const QByteArray& json) {
        defaults.writeFile("[General]\nvell.keyLayout.units=\"" + QByteArray(json).replace("\"", "\\\"") +
                           "\"\n");
    }
    KeyLayoutStore open() { return KeyLayoutStore(defaults.open(), clock); }

    EngineSettingsScope scope;
    TempDefaults defaults;
    StepClock clock;
};

// With nothing stored, the stamp is `distantPast` and no layout exists. Functions form one group
// with empty key and title that holds all 58 catalog ids in catalog order. Units form 12 groups
// whose keys, titles and ids match the catalog one for one.
TEST_F(KeyLayoutStoreTest, NothingStoredFollowsTheCatalogs) {
    scope.setLanguage(AppLanguage::japanese);
    const KeyLayoutStore store = open();
    EXPECT_EQ(store.updatedAt(), Date::distantPast);
    EXPECT_TRUE(store.layouts().empty());

    const auto functions = store.groups(Kind::functions);
    ASSERT_EQ(functions.size(), 1u);
    EXPECT_EQ(functions[0].key, "");
    EXPECT_EQ(functions[0].title, "");
    EXPECT_EQ(ids(functions[0]), catalogIds(FunctionCatalog::categories()));
    EXPECT_EQ(functions[0].keySlots.size(), 58u);

    const auto units = store.groups(Kind::units);
    const auto catalog = UnitCatalog::categories();
    ASSERT_EQ(units.size(), 12u);
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].key, catalog[i].key);
        EXPECT_EQ(units[i].title, catalog[i].title);
        EXPECT_EQ(ids(units[i]), catalogIds({catalog[i]}));
    }
    EXPECT_FALSE(store.isCustomized(Kind::functions));
    EXPECT_FALSE(store.isCustomized(Kind::units));
}

// A stored list comes first, followed by every other catalog id in catalog order. In the second
// case the panel starts sqrt, blank:1, abs and then the rest of the catalog without sqrt and abs.
// Any stored object with an entry, even under an unknown group key, counts as customized; only
// `{}` does not.
TEST_F(KeyLayoutStoreTest, MergeWithTheCatalogs) {
    scope.setLanguage(AppLanguage::japanese);
    const Ids catalog = catalogIds(FunctionCatalog::categories());
    struct Case {
        QByteArray json;
        Ids expectedStart; // then the rest of the catalog in its own order
    };
    const Case cases[] = {
        {R"({"":["abs","sqrt"]})", {"abs", "sqrt"}},
        // Repeats count once, ids no catalog holds are dropped, gaps stay where they are stored.
        {R"({"":["sqrt","gone","sqrt","blank:1","abs","blank:1"]})", {"sqrt", "blank:1", "abs"}},
        // A group key that names no group is ignored.
        {R"({"nowhere":["abs"]})", {}},
    };
    for (const Case& c : cases) {
        storeFunctions(c.json);
        const KeyLayoutStore store = open();
        EXPECT_TRUE(store.isCustomized(Kind::functions)) << c.json.toStdString();
        Ids expected = c.expectedStart;
        // Builds the expected order by appending each catalog id not already named in the stored
        // start.
        for (const std::string& id : catalog)
            if (std::find(expected.begin(), expected.end(), id) == expected.end()) expected.push_back(id);
        EXPECT_EQ(ids(store.groups(Kind::functions)[0]), expected) << c.json.toStdString();
    }

    storeFunctions("{}");
    EXPECT_FALSE(open().isCustomized(Kind::functions));
}

// "in" is stored under お金, so it leads that group and is taken out of 換算, which is left with "→".
// The title still follows the engine language and reads "Money".
TEST_F(KeyLayoutStoreTest, AnEntryStoredInAnotherGroupShowsThere) {
    scope.setLanguage(AppLanguage::english); // keys stay Japanese
    storeUnits(R"({"お金":["in"]})");
    const KeyLayoutStore store = open();
    const auto units = store.groups(Kind::units);
    EXPECT_EQ(ids(groupWithKey(units, "お金")), (Ids{"in", "円", "万円", "$", "€"}));
    EXPECT_EQ(ids(groupWithKey(units, "換算")), (Ids{"→"}));
    EXPECT_EQ(groupWithKey(units, "お金").title, "Money");
}

// Every malformed shape is ignored: a non-string element, a top-level array, a string in place of
// an array, text that is not JSON, and a byte array. The layouts stay empty and the stamp stays
// `distantPast`, including in the two files that also carry an unreadable stamp.
TEST_F(KeyLayoutStoreTest, UnreadableStoredDataIsIgnored) {
    const QByteArray files[] = {
        "[General]\nvell.keyLayout.functions=\"{\\\"\\\":[\\\"abs\\\",1]}\"\nvell.keyLayout.updatedAt="
        "yesterday\n",
        "[General]\nvell.keyLayout.functions=\"[\\\"abs\\\"]\"\nvell.keyLayout.updatedAt=2025-13-01T00:00:"
        "00Z\n",
        "[General]\nvell.keyLayout.functions=\"{\\\"\\\":\\\"abs\\\"}\"\n",
        "[General]\nvell.keyLayout.functions=not json\n",
        "[General]\nvell.keyLayout.functions=@ByteArray(\\xff\\xfe)\n",
    };
    for (const QByteArray& file : files) {
        defaults.writeFile(file);
        const KeyLayoutStore store = open();
        EXPECT_TRUE(store.layouts().empty()) << file.toStdString();
        EXPECT_EQ(store.updatedAt(), Date::distantPast) << file.toStdString();
    }
}

// All three cases agree with a panel that starts sqrt, abs, round, floor, where the moved slot
// takes the target's index. For example, sqrt onto round (index 2) gives abs, round, sqrt, floor,
// and floor onto abs (index 1) gives sqrt, floor, abs, round.
TEST_F(KeyLayoutStoreTest, MovesWithinAndAcrossGroups) {
    scope.setLanguage(AppLanguage::japanese);
    struct Case {
        std::string slot, target;
        Ids expected; // the first four ids of the function panel
    };
    const Case cases[] = {
        {"sqrt", "round", {"abs", "round", "sqrt", "floor"}},
        {"floor", "abs", {"sqrt", "floor", "abs", "round"}},
        {"sqrt", "floor", {"abs", "round", "floor", "sqrt"}},
    };
    for (const Case& c : cases) {
        TempDefaults own;
        // Each case uses its own store so the moves do not build on one another.
        KeyLayoutStore store(own.open(), clock);
        store.move(c.slot, c.target, Kind::functions);
        const Ids all = ids(store.groups(Kind::functions)[0]);
        EXPECT_EQ(Ids(all.begin(), all.begin() + 4), c.expected) << c.slot << " onto " << c.target;
        EXPECT_EQ(all.size(), 58u);
    }

    KeyLayoutStore store = open();
    // 円 takes →'s index in 換算, so [in, →] becomes [in, 円, →] and お金 loses 円.
    store.move("円", "→", Kind::units);
    const auto units = store.groups(Kind::units);
    EXPECT_EQ(ids(groupWithKey(units, "換算")), (Ids{"in", "円", "→"}));
    EXPECT_EQ(ids(groupWithKey(units, "お金")), (Ids{"万円", "$", "€"}));
    // Every group's full list is stored once a kind is arranged.
    EXPECT_EQ(store.layouts().at("units").size(), 12u);
}

// Moving a slot onto itself, onto an unknown id, or from another kind's panel changes nothing. No
// signal fires, no stamp is taken and nothing is written.
TEST_F(KeyLayoutStoreTest, MovesThatCannotApplyStoreAndAnnounceNothing) {
    KeyLayoutStore store = open();
    QSignalSpy edited(&store, &KeyLayoutStore::edited);
    store.move("sqrt", "sqrt", Kind::functions);
    store.move("sqrt", "nothing", Kind::functions);
    store.move("円", "sqrt", Kind::functions); // a unit is not on the function panel
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_EQ(store.updatedAt(), Date::distantPast);
    EXPECT_TRUE(store.layouts().empty());
    EXPECT_TRUE(defaults.readFile().isEmpty());
}

// `addBlank` appends a gap to the last units group (角度) or to the end of the function panel.
// `removeBlank` ignores ids that are not blanks, so the count stays at 1. Any blank id is stored
// and announced even when no group holds it, which brings the count to 3.
TEST_F(KeyLayoutStoreTest, GapsAreAddedAtTheEndAndRemovedByBlankIdOnly) {
    KeyLayoutStore store = open();
    QSignalSpy edited(&store, &KeyLayoutStore::edited);

    store.addBlank(Kind::units);
    const SlotGroup angle = store.groups(Kind::units).back();
    EXPECT_EQ(angle.key, "角度");
    ASSERT_EQ(angle.keySlots.size(), 3u);
    const KeySlot& gap = angle.keySlots.back();
    ASSERT_TRUE(gap.isBlank());
    EXPECT_EQ(gap.item(), nullptr);
    EXPECT_TRUE(gap.id().starts_with("blank:"));
    // 42 characters is the 6 of "blank:" plus 36 more, and the comparison below shows that part
    // has no lower-case letters.
    EXPECT_EQ(gap.id().size(), 42u);
    EXPECT_EQ(gap.id(),
              gap.id().substr(0, 6) + QString::fromStdString(gap.id().substr(6)).toUpper().toStdString());
    EXPECT_EQ(edited.count(), 1);

    store.removeBlank("sqrt", Kind::units);
    store.removeBlank("円", Kind::units);
    EXPECT_EQ(edited.count(), 1);

    store.removeBlank(gap.id(), Kind::units);
    EXPECT_EQ(ids(store.groups(Kind::units).back()), (Ids{"deg", "rad"}));
    // A blank id that no group holds is still stored and announced.
    store.removeBlank("blank:nowhere", Kind::units);
    EXPECT_EQ(edited.count(), 3);

    store.addBlank(Kind::functions);
    const auto functions = store.groups(Kind::functions)[0];
    EXPECT_TRUE(functions.keySlots.back().isBlank());
    EXPECT_EQ(functions.keySlots.size(), 59u);
}

// Each edit emits both `changed` and `edited`. A handler on `edited` already sees the new stamp,
// which rises with each StepClock reading. The stored stamp is its ISO 8601 text, and a reopened
// store reproduces the layouts, the stamp and every panel.
TEST_F(KeyLayoutStoreTest, ChangesAreStoredStampedAndAnnounced) {
    KeyLayoutStore store = open();
    QSignalSpy changed(&store, &KeyLayoutStore::changed);
    std::vector<Date> stampAtPost;
    QSignalSpy edited(&store, &KeyLayoutStore::edited);
    QObject::connect(&store, &KeyLayoutStore::edited, [&] { stampAtPost.push_back(store.updatedAt()); });

    store.move("円", "→", Kind::units);
    store.addBlank(Kind::units);
    store.move("abs", "sqrt", Kind::functions);

    ASSERT_EQ(stampAtPost.size(), 3u);
    EXPECT_LT(stampAtPost[0], stampAtPost[1]);
    EXPECT_LT(stampAtPost[1], stampAtPost[2]);
    EXPECT_EQ(stampAtPost.back(), store.updatedAt());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(edited.count(), 3);

    EXPECT_EQ(defaults.stored("vell.keyLayout.updatedAt").toString().toStdString(),
              store.updatedAt().iso8601());
    // The stored JSON decodes back to the same arrangement, and a new store shows the same panels.
    const KeyLayoutStore reopened = open();
    EXPECT_EQ(reopened.layouts(), store.layouts());
    EXPECT_EQ(reopened.updatedAt(), store.updatedAt());
    for (Kind kind : KeyLayoutStore::allKinds)
        EXPECT_EQ(reopened.groups(kind), store.groups(kind));
}

TEST_F(KeyLayoutStoreTest, StampsKeepTheirMicroseconds) {
    // The stored text keeps all six fractional digits with a Z suffix, and reading it back gives
    // the same Date.
    const Date stamp = Date::fromCivil(2025, 3, 1, 9, 30, 0).addingMicroseconds(250'001);
    KeyLayoutStore store(defaults.open(), [stamp] { return stamp; });
    store.addBlank(Kind::functions);
    EXPECT_EQ(defaults.stored("vell.keyLayout.updatedAt").toString(), "2025-03-01T09:30:00.250001Z");
    EXPECT_EQ(open().updatedAt(), stamp);

    defaults.writeFile("[General]\nvell.keyLayout.updatedAt=2025-03-01T18:30:00.5+09:00\n");
    // An offset is converted to UTC: 18:30 at +09:00 is 09:30Z, and ".5" becomes 500000
    // microseconds.
    EXPECT_EQ(open().updatedAt(), Date::fromCivil(2025, 3, 1, 9, 30, 0).addingMicroseconds(500'000));
}

// Resetting functions removes only their key, moves the stamp forward and emits `edited` once; the
// units layout stays stored and customized.
TEST_F(KeyLayoutStoreTest, ResetForgetsOneKindOnly) {
    KeyLayoutStore store = open();
    store.move("abs", "sqrt", Kind::functions);
    store.move("円", "→", Kind::units);
    const Date before = store.updatedAt();
    QSignalSpy edited(&store, &KeyLayoutStore::edited);

    store.reset(Kind::functions);

    EXPECT_FALSE(store.isCustomized(Kind::functions));
    EXPECT_FALSE(defaults.contains("vell.keyLayout.functions"));
    EXPECT_GT(store.updatedAt(), before);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(store.isCustomized(Kind::units));
    EXPECT_TRUE(defaults.contains("vell.keyLayout.units"));
    EXPECT_EQ(ids(store.groups(Kind::functions)[0]), catalogIds(FunctionCatalog::categories()));
}

TEST_F(KeyLayoutStoreTest, AdoptsOnlyAStrictlyLaterStampAndIsNoEdit) {
    KeyLayoutStore store = open();
    store.move("円", "→", Kind::units);
    const KeyLayouts local = store.layouts();
    const Date stamp = store.updatedAt();
    QSignalSpy edited(&store, &KeyLayoutStore::edited);
    // KeyLayouts maps a kind name to group keys, and each group key to its ordered ids.
    const KeyLayouts incoming{{"functions", {{"", {"pow", "sqrt"}}}}};

    // None of these three calls applies: no stamp, the same stamp, and a stamp one microsecond
    // earlier all leave the local layouts and stamp unchanged.
    store.adopt(incoming, std::nullopt);
    store.adopt(incoming, stamp);
    store.adopt(incoming, stamp.addingMicroseconds(-1));
    EXPECT_EQ(store.layouts(), local);
    EXPECT_EQ(store.updatedAt(), stamp);

    const Date later = stamp.addingSeconds(60);
    // A strictly later stamp replaces the layouts and the stamp, and writes them to the store
    // without emitting `edited`.
    store.adopt(incoming, later);
    EXPECT_EQ(store.layouts(), incoming);
    EXPECT_EQ(store.updatedAt(), later);
    EXPECT_TRUE(edited.isEmpty());
    // The kind the document lacks is no longer customized, nor stored.
    EXPECT_FALSE(store.isCustomized(Kind::units));
    EXPECT_FALSE(defaults.contains("vell.keyLayout.units"));
    EXPECT_EQ(ids(store.groups(Kind::functions)[0])[0], "pow");

    const KeyLayoutStore reopened = open();
    EXPECT_EQ(reopened.layouts(), incoming);
    EXPECT_EQ(reopened.updatedAt(), later);
}

// The adopted stamp is an hour ahead of the clock, yet the next local move must still get a stamp
// later than it. This must also hold after the stamp goes through its ISO 8601 text, and a second
// move must again come out later in that text form.
TEST_F(KeyLayoutStoreTest, ALocalChangeAfterAdoptingAStampFromAFastClockStillCountsAsNewer) {
    KeyLayoutStore store = open();
    const Date ahead = clock.now->addingSeconds(3600);
    store.adopt({{"functions", {{"", {"pow"}}}}}, ahead);
    store.move("abs", "sqrt", Kind::functions);
    EXPECT_GT(store.updatedAt(), ahead);
    // The document carries the stamp in whole seconds; there too the change must be the newer one, or
    // the other computers keep the layout it replaced.
    const auto written = Date::fromIso8601(store.updatedAt().iso8601());
    ASSERT_TRUE(written);
    EXPECT_GT(*written, ahead);
    const Date first = store.updatedAt();
    store.move("sqrt", "abs", Kind::functions);
    EXPECT_GT(*Date::fromIso8601(store.updatedAt().iso8601()), *Date::fromIso8601(first.iso8601()));
}

} // namespace
} // namespace vell
