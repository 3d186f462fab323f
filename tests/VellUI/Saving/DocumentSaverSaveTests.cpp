// When the saver writes the store's document to its file: a pause after typing, a bound while the typing
// goes on, and again after a write that failed; and that the file holds the whole document after every
// kind of change. The saves run on a timer whose time the test moves by hand.

#include "Saving/LastResort.h"
#include "Saving/SaveTimer.h"
#include "Saving/StorageNotices.h"
#include "Stores/DocumentStoreFixture.h"
#include "Support/ManualSaveTimer.h"
#include "Support/WarningLog.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vell {
namespace {

using namespace std::chrono_literals;
using testsupport::DocumentStoreTest;
using testsupport::ManualSaveTimer;
using testsupport::WarningLog;

class DocumentSaverSaveTest : public DocumentStoreTest {
protected:
    ~DocumentSaverSaveTest() override {
        timer.afterDue = nullptr;
        saves.reset();
        store.reset();
    }

    void openStore() {
        DocumentSaver::Services services = this->services();
        services.saveTimer = &timer;
        services.lastResort = &lastResort;
        store = open(services);
        timer.afterDue = [this] { store.saver->finishWrites(); };
        saves = std::make_unique<QSignalSpy>(store.saver.get(), &DocumentSaver::saved);
    }
    void openOnAnEmptySheet() {
        writeDocument(sheetsWithTexts({""}));
        openStore();
    }
    // Below a regular file, where no folder can be made: every write fails until the file goes.
    void openBlocked() {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        storagePath = QDir(blocker).filePath("document.json");
        openStore();
    }

    std::string textOnDisk() const { return documentOnDisk().sheets.front().text; }

    const QString blocker = folder.filePath("blocker");

    ManualSaveTimer timer;
    LastResort lastResort;
    OpenedDocument store;
    std::unique_ptr<QSignalSpy> saves;
};

TEST_F(DocumentSaverSaveTest, AnEditIsWrittenAPauseAfterIt) {
    openOnAnEmptySheet();
    store->setText(*store->currentSheetID(), "1");
    timer.advance(399ms);
    EXPECT_EQ(saves->count(), 0);
    timer.advance(1ms);
    ASSERT_EQ(saves->count(), 1);
    EXPECT_EQ(textOnDisk(), "1");

    // Keys closer together than the pause make one write, a pause after the last of them.
    for (const char* text : {"12", "123", "1234"}) {
        store->setText(*store->currentSheetID(), text);
        timer.advance(300ms);
    }
    EXPECT_EQ(saves->count(), 1);
    timer.advance(100ms);
    EXPECT_EQ(saves->count(), 2);
    EXPECT_EQ(textOnDisk(), "1234");
    EXPECT_FALSE(timer.wait()) << "nothing is left to write";
}

// Steady typing never pauses long enough for the pause to end, yet no key waits more than 2 s for the disk.
TEST_F(DocumentSaverSaveTest, SteadyTypingReachesTheDiskWithinTwoSeconds) {
    openOnAnEmptySheet();
    std::string text;
    std::vector<std::chrono::milliseconds> typedAt;
    std::vector<SaveTimer::Clock::time_point> savedAt;
    std::chrono::milliseconds elapsed{0};
    QObject::connect(store.saver.get(), &DocumentSaver::saved, store.saver.get(),
                     [&] { savedAt.push_back(timer.now()); });
    for (; elapsed < 5000ms; elapsed += 100ms) {
        text += typedAt.size() % 10 == 9 ? '\n' : '1';
        typedAt.push_back(elapsed);
        store->setText(*store->currentSheetID(), text);
        timer.advance(100ms);
        // Every key typed 2 s ago or earlier is on disk by now.
        const auto old = static_cast<std::size_t>(std::count_if(
            typedAt.begin(), typedAt.end(), [&](auto at) { return at <= elapsed + 100ms - 2s; }));
        ASSERT_GE(textOnDisk().size(), old) << "after " << elapsed.count() << " ms";
    }
    ASSERT_FALSE(savedAt.empty());
    EXPECT_LE(savedAt.size(), 3u) << "the keys are still written together, not one by one";
    for (std::size_t i = 1; i < savedAt.size(); ++i)
        EXPECT_LE(savedAt[i] - savedAt[i - 1], 2s);

    timer.advance(400ms);
    EXPECT_EQ(textOnDisk(), text);
}

// A disk that was full, a folder that was missing: once the cause is gone, the document reaches the disk
// without waiting for another key.
TEST_F(DocumentSaverSaveTest, AFailedSaveIsTriedAgainUntilItSucceeds) {
    WarningLog log;
    openBlocked();
    store->setText(*store->currentSheetID(), "1");
    timer.advance(400ms);
    EXPECT_EQ(saves->count(), 0);
    ASSERT_EQ(WarningLog::lines().size(), 1u);
    EXPECT_EQ(WarningLog::lines().front().toStdString(),
              "Vell: The document could not be saved: Not a directory");

    // The wait grows while the cause stays, to 5 s at most, and the same cause is logged once.
    for (const auto wait : {2s, 4s, 5s, 5s, 5s}) {
        ASSERT_EQ(timer.wait(), wait);
        timer.advance(wait);
        EXPECT_EQ(saves->count(), 0);
    }
    EXPECT_EQ(WarningLog::lines().size(), 1u);

    ASSERT_TRUE(QFile::remove(blocker));
    timer.advance(5s);
    ASSERT_EQ(saves->count(), 1);
    EXPECT_EQ(textOnDisk(), "1");
    EXPECT_FALSE(timer.wait()) << "the retries end with the save";
}

TEST_F(DocumentSaverSaveTest, AnEditWhileASaveWaitsForItsRetryIsSavedAsUsual) {
    openBlocked();
    store->setText(*store->currentSheetID(), "1");
    timer.advance(400ms);
    ASSERT_EQ(timer.wait(), 2s);
    ASSERT_TRUE(QFile::remove(blocker));
    timer.advance(500ms);
    store->setText(*store->currentSheetID(), "12");
    timer.advance(400ms);
    ASSERT_EQ(saves->count(), 1);
    EXPECT_EQ(textOnDisk(), "12");
    EXPECT_FALSE(timer.wait());
}

// The log speaks the interface's language, with the system's words for a cause it has none of its own for.
TEST_F(DocumentSaverSaveTest, TheFailureIsLoggedInTheInterfaceLanguage) {
    const struct {
        AppLanguage language;
        const char* line;
    } cases[] = {
        {AppLanguage::english, "Vell: The document could not be saved: Not a directory"},
        {AppLanguage::japanese, "Vell: 保存に失敗しました Not a directory"},
    };
    openBlocked();
    for (const auto& c : cases) {
        WarningLog log;
        scope.setLanguage(c.language);
        store->setText(*store->currentSheetID(), c.line);
        timer.advance(400ms);
        ASSERT_EQ(WarningLog::lines().size(), 1u);
        EXPECT_EQ(WarningLog::lines().front().toStdString(), c.line);
    }
}

// What every window shows while the newest document is not on disk: the cause in the interface language,
// gone after the next good write. A save that is merely pending is no problem.
TEST_F(DocumentSaverSaveTest, WhileSavesFailTheNoticeNamesTheCauseUntilAWriteSucceeds) {
    openBlocked();
    const auto notice = [&] { return store.saver->notices().message(StorageNotices::Topic::save); };
    EXPECT_TRUE(store.saver->isOnDisk());
    store->setText(*store->currentSheetID(), "1");
    EXPECT_FALSE(store.saver->isOnDisk());
    EXPECT_FALSE(notice());
    timer.advance(400ms);
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->toStdString(),
              "Your latest changes are not saved: Not a directory. Vell tries again every few seconds.");
    EXPECT_EQ(store.saver->saveFailure(), "Not a directory");
    EXPECT_FALSE(store.saver->isOnDisk());

    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(notice()->toStdString(),
              "最新の変更を保存できていません（Not a directory）。数秒ごとに保存し直しています。");
    settings.setLanguage(AppLanguage::english);

    // Still failing at the retry: the notice stands.
    timer.advance(2s);
    EXPECT_TRUE(notice());
    ASSERT_TRUE(QFile::remove(blocker));
    timer.advance(4s);
    ASSERT_EQ(saves->count(), 1);
    EXPECT_FALSE(notice());
    EXPECT_FALSE(store.saver->saveFailure());
    EXPECT_TRUE(store.saver->isOnDisk());
}

// Activating a window tries again at once: the user may just have made room.
TEST_F(DocumentSaverSaveTest, ARetryWaitingIsMadeAtOnceWhenAsked) {
    openBlocked();
    store->setText(*store->currentSheetID(), "1");
    timer.advance(400ms);
    ASSERT_EQ(timer.wait(), 2s);
    ASSERT_TRUE(QFile::remove(blocker));
    store.saver->retryFailedSave();
    store.saver->finishWrites();
    EXPECT_EQ(saves->count(), 1);
    EXPECT_TRUE(store.saver->isOnDisk());
    EXPECT_EQ(textOnDisk(), "1");
}

// A process that must end at once (its main thread too busy for a quit) still keeps the last key typed,
// from another thread; once the saver is gone, the last resort has nothing left to write through.
TEST_F(DocumentSaverSaveTest, TheLastResortOfAnEndingProcessWritesTheLastEdit) {
    openOnAnEmptySheet();
    store->setText(*store->currentSheetID(), "1");
    timer.advance(400ms);
    ASSERT_EQ(textOnDisk(), "1");
    store->setText(*store->currentSheetID(), "12");
    std::thread([this] { lastResort.write(); }).join();
    EXPECT_EQ(textOnDisk(), "12") << "written before any save was due";

    timer.afterDue = nullptr;
    store.reset();
    QFile::remove(storagePath);
    lastResort.write();
    EXPECT_FALSE(fileExists());
}

// Only the sheets that changed are encoded again for a save: after every kind of change the file holds
// the very bytes of the whole document encoded at once.
TEST_F(DocumentSaverSaveTest, TheFileHoldsTheWholeEncodingAfterEveryKindOfChange) {
    writeDocument(sheetsWithTexts({"1", "2", "3"}));
    openStore();
    const auto check = [&](const char* what) {
        store.saver->saveNow();
        store.saver->finishWrites();
        EXPECT_EQ(readFile().toStdString(), store->document().encode()) << what;
    };
    check("as loaded");
    store->setText(*store->currentSheetID(), "1 + 1");
    check("typed");
    store->toggleLock(*store->currentSheetID(), 0);
    check("locked");
    store->renameSheet(store->sheets()[1].id, "Renamed");
    check("renamed");
    store->undo(*store->currentSheetID());
    check("undone");
    store->duplicateSheet(store->sheets()[2].id);
    check("duplicated");
    store->moveSheet(store->sheets()[0].id, std::int64_t{2});
    check("exchanged with a sheet two places on");
    store->moveSheet(store->sheets()[1].id, std::int64_t{-1});
    check("exchanged with its neighbour");
    store->moveSheet(store->sheets()[3].id, store->sheets()[0].id);
    check("moved onto another");
    const std::size_t dragged[] = {0, 2};
    store->moveSheets(dragged, 4);
    check("several dragged");
    store->addSheet();
    store->setText(*store->currentSheetID(), "new");
    check("added and typed");
    store->setCurrentSheetID(store->sheets()[1].id);
    check("selected");
    keyLayouts.addBlank(KeyLayoutStore::Kind::units);
    QCoreApplication::processEvents();
    check("keypad rearranged");
    store->deleteSheet(store->sheets()[1].id);
    check("deleted");
    // Another copy's version of a sheet under the same id and date, with other text of the same length.
    VellDocument merged = store->document();
    merged.sheets[0].text = std::string(merged.sheets[0].text.size(), '7');
    store->adoptDocument(merged);
    check("adopted");
    store->clearAllContent();
    check("erased");
}

// Every sheet is encoded for the first save a slice at a time while the program is idle; a change in the
// middle has the rest encoded at once, and the file holds the document as it stands either way.
TEST_F(DocumentSaverSaveTest, TheFirstEncodingInSlicesLosesNoChangeMadeMeanwhile) {
    std::vector<std::string> texts(9000);
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = "rent = " + std::to_string(i) + "\nrent × 2";
    writeDocument(sheetsWithTexts(texts));
    openStore();
    // Due just after the saver's own start of the encoding.
    bool typed = false;
    QTimer::singleShot(500ms, [&] {
        store->setText(store->sheets()[7000].id, "typed while the sheets were encoded");
        typed = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed; }, 3000));
    QTest::qWait(50);
    store.saver->saveNow();
    store.saver->finishWrites();
    EXPECT_EQ(readFile().toStdString(), store->document().encode());
    EXPECT_EQ(documentOnDisk().sheets[7000].text, "typed while the sheets were encoded");
}

} // namespace
} // namespace vell
