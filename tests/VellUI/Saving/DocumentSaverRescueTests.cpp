// A run that ends while its document cannot be saved keeps it in the rescue place; the next start takes
// that copy in as the sync takes in a conflict version, says so, and removes it once the document that
// holds it is safe on disk.

#include "Saving/LastResort.h"
#include "Saving/RescueCopy.h"
#include "Saving/StorageNotices.h"
#include "Stores/DocumentStoreFixture.h"
#include "Support/Files.h"
#include "Support/ManualSaveTimer.h"
#include "Support/WarningLog.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vell {
namespace {

using namespace std::chrono_literals;
using testsupport::DocumentStoreTest;
using testsupport::makeSheet;
using testsupport::ManualSaveTimer;
using testsupport::sheetId;
using testsupport::WarningLog;

class DocumentSaverRescueTest : public DocumentStoreTest {
protected:
    DocumentSaver::Services rescuing() {
        DocumentSaver::Services services = this->services();
        services.rescueRoots = {rescueRoot.path()};
        return services;
    }
    OpenedDocument openRescuing() { return open(rescuing()); }
    RescueCopy rescue() const { return RescueCopy(storagePath, {rescueRoot.path()}); }
    // The search for copies runs in the background at start; the copies it finds are read and folded in
    // in the background too, and land on this thread.
    static void waitForTheSearch() {
        for (int hop = 0; hop < 2; ++hop) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    // From now on every write of the document fails: its folder is a regular file.
    void blockTheFolder() const {
        const QString folder = QFileInfo(storagePath).absolutePath();
        ASSERT_TRUE(QDir(folder).removeRecursively());
        testsupport::writeFile(folder, "in the way");
    }
    void unblockTheFolder() const { ASSERT_TRUE(QFile::remove(QFileInfo(storagePath).absolutePath())); }
    std::vector<VellDocument> rescued() const {
        std::vector<VellDocument> documents;
        for (const RescueCopy::Found& copy : rescue().find())
            documents.push_back(VellDocument::decode(copy.bytes.toStdString()));
        return documents;
    }
    std::optional<QString> notice(const OpenedDocument& document, StorageNotices::Topic topic) const {
        return document.saver->notices().message(topic);
    }

    QTemporaryDir rescueRoot;
};

TEST_F(DocumentSaverRescueTest, WhatCannotBeSavedWhenTheRunEndsIsKeptInTheRescuePlaceOnce) {
    writeDocument(sheetsWithTexts({"saved"}));
    LastResort lastResort;
    DocumentSaver::Services services = rescuing();
    services.lastResort = &lastResort;
    auto store = open(services);
    blockTheFolder();
    store->setText(*store->currentSheetID(), "typed");
    EXPECT_FALSE(store.saver->saveAndWait());
    EXPECT_EQ(store.saver->saveFailure(), "Not a directory");

    WarningLog log;
    ASSERT_TRUE(store.saver->keepRescueCopy());
    ASSERT_EQ(rescued().size(), 1u);
    EXPECT_EQ(rescued().front().sheets.front().text, "typed");
    const QString folder = rescue().find().front().folder();
    ASSERT_EQ(WarningLog::lines().size(), 1u);
    EXPECT_EQ(WarningLog::lines().front(), "Vell: The document could not be saved, so a copy was kept in " +
                                               folder +
                                               "/document.json; the next start takes it back into "
                                               "the document");
    EXPECT_TRUE(store.saver->keepRescueCopy());
    EXPECT_EQ(rescued().size(), 1u) << "the same document is kept once";

    // Typed since, and the process must end at once: the last resort brings the copy up to date, in the
    // same folder.
    store->setText(*store->currentSheetID(), "typed more");
    lastResort.write();
    ASSERT_EQ(rescued().size(), 1u);
    EXPECT_EQ(rescued().back().sheets.front().text, "typed more");
    EXPECT_EQ(rescue().find().front().folder(), folder);
}

// Saves that keep failing while the user types on: once they have failed for a few seconds, the rescue
// place holds the document as it stands, brought up to date at the pace of the saves, without any quit.
// A kill then loses nothing: the copy on disk holds the newest text, and the next start takes it in. A
// save that succeeds again removes it.
TEST_F(DocumentSaverRescueTest, WhileSavesFailTheRescueCopyIsKeptUpToDate) {
    writeDocument(sheetsWithTexts({"saved"}));
    ManualSaveTimer timer;
    DocumentSaver::Services services = rescuing();
    services.saveTimer = &timer;
    auto store = open(services);
    timer.afterDue = [&store] { store.saver->finishWrites(); };
    waitForTheSearch();
    blockTheFolder();
    const Uuid sheet = *store->currentSheetID();
    const auto type = [&](const std::string& text) {
        store->setText(sheet, text);
        timer.advance(500ms);
    };

    WarningLog log;
    type("line 1");
    ASSERT_TRUE(store.saver->saveFailure());
    EXPECT_TRUE(rescued().empty()) << "a save that failed a moment ago is only tried again";
    type("line 1\nline 2");
    timer.advance(6s);
    ASSERT_EQ(rescued().size(), 1u) << "failing for a while: kept without a quit";
    EXPECT_EQ(rescued().front().sheets.front().text, "line 1\nline 2");
    const QString folder = rescue().find().front().folder();
    ASSERT_EQ(WarningLog::lines().size(), 2u);
    EXPECT_EQ(WarningLog::lines()[1], "Vell: The document cannot be saved, so a copy is kept in " + folder +
                                          "/document.json and kept up to date until it can; should Vell end "
                                          "before, the next start takes it back into the document");

    // Typed on: within a few seconds the copy holds it, in the same folder, said once.
    type("line 1\nline 2\nline 3");
    type("line 1\nline 2\nline 3\nline 4");
    timer.advance(2s);
    ASSERT_EQ(rescued().size(), 1u);
    EXPECT_EQ(rescued().front().sheets.front().text, "line 1\nline 2\nline 3\nline 4");
    EXPECT_EQ(rescue().find().front().folder(), folder);
    EXPECT_EQ(WarningLog::lines().size(), 2u);

    // Killed now: nothing is asked of the saver; the next start finds the newest text.
    {
        const VellDocument copy = rescued().front();
        EXPECT_EQ(copy.sheets.front().text, store->sheets().front().text);
    }

    // Room again: the next save holds it all, and the copy goes.
    unblockTheFolder();
    timer.advance(5s);
    ASSERT_TRUE(store.saver->isOnDisk());
    EXPECT_EQ(documentOnDisk().sheets.front().text, "line 1\nline 2\nline 3\nline 4");
    EXPECT_TRUE(rescue().find().empty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(WarningLog::lines().back(),
              "Vell: The document is saved again, so the copy kept in " + folder + " meanwhile was removed");

    // Failing again later: a new copy for the new failure, and the end of the run finds it up to date.
    blockTheFolder();
    type("line 5");
    timer.advance(6s);
    ASSERT_EQ(rescued().size(), 1u);
    EXPECT_EQ(rescued().front().sheets.front().text, "line 5");
    ASSERT_TRUE(store.saver->keepRescueCopy());
    EXPECT_EQ(rescued().size(), 1u);
    EXPECT_EQ(WarningLog::lines().back(), "Vell: The document could not be saved, so a copy was kept in " +
                                              rescue().find().front().folder() +
                                              "/document.json; the next start takes it back into the "
                                              "document");
}

// A copy left by a run that was killed between a good save and the copy's removal holds what the file
// holds: the next start folds it to nothing, without a conflicting sheet.
TEST_F(DocumentSaverRescueTest, ACopyThatTheFileHoldsAlreadyFoldsToNothing) {
    const VellDocument saved = sheetsWithTexts({"line 1\nline 2", "other"});
    writeDocument(saved);
    ASSERT_TRUE(rescue().keep(saved.encode()));
    auto store = openRescuing();
    waitForTheSearch();
    EXPECT_EQ(store->document(), saved);
    store.saver->finishWrites();
    EXPECT_TRUE(rescue().find().empty());
}

TEST_F(DocumentSaverRescueTest, WithoutAPlaceThatTakesItTheLossIsLoggedAndReported) {
    rescueRoot.remove();
    writeDocument(sheetsWithTexts({"saved"}));
    auto store = openRescuing();
    blockTheFolder();
    store->setText(*store->currentSheetID(), "typed");
    store.saver->saveAndWait();
    WarningLog log;
    EXPECT_FALSE(store.saver->keepRescueCopy());
    ASSERT_EQ(WarningLog::lines().size(), 1u);
    EXPECT_TRUE(WarningLog::lines().front().startsWith(
        "Vell: The document could not be saved, and no copy could be kept anywhere: "));
}

// The copy is newer than the file: what was typed before the end comes back, and a sheet that differs on
// both sides keeps both versions, as a sync conflict does. The copy goes once the file holds the result.
TEST_F(DocumentSaverRescueTest, TheNextStartTakesTheCopyInSaysSoAndRemovesItOnceSaved) {
    const Date earlier = clock();
    writeDocument(documentOf({makeSheet(1, "A", "1", earlier), makeSheet(2, "B", "local edit", earlier)}));
    VellDocument kept = documentOf({makeSheet(1, "A", "1\n2 typed", earlier.addingSeconds(60)),
                                    makeSheet(2, "B", "edit before the end", earlier.addingSeconds(60))});
    ASSERT_TRUE(rescue().keep(kept.encode()));
    const QString folder = rescue().find().front().folder();

    WarningLog log;
    auto store = openRescuing();
    QSignalSpy takenIn(store.saver.get(), &DocumentSaver::rescueCopiesTakenIn);
    waitForTheSearch();
    ASSERT_EQ(takenIn.count(), 1);
    ASSERT_EQ(store->sheets().size(), 3u);
    EXPECT_EQ(store->sheets()[0].text, "1\n2 typed");
    EXPECT_EQ(store->sheets()[1].text, "edit before the end");
    EXPECT_EQ(store->sheets()[2].name, "B (conflicting copy)");
    EXPECT_EQ(store->sheets()[2].text, "local edit");
    const auto said = notice(*store, StorageNotices::Topic::recovered);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->toStdString(),
              ("Vell could not save your document when it last ended and kept a copy in " + folder +
               ". That copy is back in the document now. A sheet that differed is kept twice, the copy's "
               "version as “B (conflicting copy)”.")
                  .toStdString());

    store.saver->finishWrites();
    EXPECT_EQ(documentOnDisk(), store->document());
    EXPECT_TRUE(rescue().find().empty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    const std::vector<QString> lines = WarningLog::lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Vell: The copy kept in " + folder +
                            " when Vell could not save has been taken back into the document"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Vell: The copy in " + folder + ", now part of the saved document, was removed"),
              lines.end());

    // Dismissed in one window, gone in all; the next start finds nothing.
    store.saver->notices().clear(StorageNotices::Topic::recovered);
    store.reset();
    store = openRescuing();
    waitForTheSearch();
    EXPECT_FALSE(notice(*store, StorageNotices::Topic::recovered));
    EXPECT_EQ(store->sheets().size(), 3u);
}

// The copy is read and folded in away from the UI thread, into the document as it stood when the copy
// was found; what is typed meanwhile lands with it. A sheet typed into keeps the keys, and the copy's
// version of it becomes a conflicting copy; the copy's many new sheets come too, and all of it is saved.
TEST_F(DocumentSaverRescueTest, WhatIsTypedWhileTheCopyIsFoldedInLandsWithItAndIsSaved) {
    const Date earlier = clock();
    writeDocument(documentOf({makeSheet(1, "A", "1", earlier), makeSheet(2, "B", "2", earlier)}));
    VellDocument kept = documentOf(
        {makeSheet(1, "A", "1\nfrom the copy", earlier.addingSeconds(60)), makeSheet(2, "B", "2", earlier)});
    for (std::uint32_t number = 100; number < 2100; ++number)
        kept.sheets.push_back(Sheet{testsupport::numberedId(number),
                                    "Kept " + std::to_string(number),
                                    std::to_string(number),
                                    earlier,
                                    {}});
    ASSERT_TRUE(rescue().keep(kept.encode()));
    auto store = openRescuing();
    QSignalSpy takenIn(store.saver.get(), &DocumentSaver::rescueCopiesTakenIn);
    clock.advance(120);

    // Found: read and folded in on another thread while keys go into both sheets.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    store->setText(sheetId(1), "1\ntyped into A");
    store->setText(sheetId(2), "2\ntyped into B");
    waitForTheSearch();
    ASSERT_EQ(takenIn.count(), 1);
    ASSERT_EQ(store->sheets().size(), 2003u);
    EXPECT_EQ(store->sheets()[0].text, "1\ntyped into A");
    EXPECT_EQ(store->sheets()[1].name, "A (conflicting copy)");
    EXPECT_EQ(store->sheets()[1].text, "1\nfrom the copy");
    EXPECT_EQ(store->sheets()[2].text, "2\ntyped into B");
    EXPECT_EQ(store->sheets().back().text, "2099");
    const auto said = notice(*store, StorageNotices::Topic::recovered);
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->endsWith("the copy's version as “A (conflicting copy)”.")) << said->toStdString();

    store.saver->finishWrites();
    EXPECT_EQ(documentOnDisk(), store->document());
    EXPECT_TRUE(rescue().find().empty());
}

TEST_F(DocumentSaverRescueTest, TheCopyStaysUntilTheDocumentThatHoldsItIsOnDisk) {
    ASSERT_TRUE(rescue().keep(sheetsWithTexts({"kept at the end"}).encode()));
    blockTheFolder();
    auto store = openRescuing();
    waitForTheSearch();
    ASSERT_EQ(store->sheets().size(), 1u);
    EXPECT_EQ(store->sheets()[0].text, "kept at the end") << "in place of the starter document";
    EXPECT_TRUE(notice(*store, StorageNotices::Topic::recovered));
    EXPECT_FALSE(store.saver->saveAndWait());
    EXPECT_TRUE(notice(*store, StorageNotices::Topic::save));
    EXPECT_EQ(rescue().find().size(), 1u) << "not on disk yet";

    unblockTheFolder();
    EXPECT_TRUE(store.saver->saveAndWait());
    EXPECT_TRUE(rescue().find().empty());
    EXPECT_EQ(documentOnDisk().sheets.front().text, "kept at the end");
}

// A copy that does not read as a document is no one's work the start could restore: it stays where it is.
TEST_F(DocumentSaverRescueTest, ACopyThatCannotBeReadIsLeftWhereItIs) {
    writeDocument(sheetsWithTexts({"saved"}));
    ASSERT_TRUE(rescue().keep("not a document"));
    const QString path = rescue().find().front().folder() + "/document.json";
    WarningLog log;
    auto store = openRescuing();
    waitForTheSearch();
    EXPECT_EQ(store->sheets().front().text, "saved");
    EXPECT_FALSE(notice(*store, StorageNotices::Topic::recovered));
    EXPECT_EQ(rescue().find().size(), 1u);
    ASSERT_FALSE(WarningLog::lines().empty());
    EXPECT_TRUE(WarningLog::lines().front().startsWith("Vell: " + path +
                                                       " could not be read and is left where it is: "));
}

TEST_F(DocumentSaverRescueTest, TheNoticeSpeaksTheInterfaceLanguage) {
    writeDocument(sheetsWithTexts({"1"}));
    ASSERT_TRUE(rescue().keep(sheetsWithTexts({"1\n2"}).encode()));
    const QString folder = rescue().find().front().folder();
    auto store = openRescuing();
    waitForTheSearch();
    settings.setLanguage(AppLanguage::japanese);
    const auto said = notice(*store, StorageNotices::Topic::recovered);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->toStdString(), ("前回の終了時に書類を保存できなかったため、" + folder +
                                    " に写しを残していました。その写しを書類に戻しました。")
                                       .toStdString());
}

} // namespace
} // namespace vell
