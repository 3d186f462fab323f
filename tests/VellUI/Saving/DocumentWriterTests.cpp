// The writer thread: writes follow each other in the order the documents were handed over, a document
// overtaken before its write began is skipped, and the last resort of a process that ends writes what
// was handed over last, or keeps it in the fallback when the file cannot take it.

#include "Document/DocumentPieces.h"
#include "Document/VellDocument.h"
#include "Saving/DocumentFile.h"
#include "Saving/DocumentWriter.h"
#include "Support/NumberedId.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell {
namespace {

VellDocument documentWithText(const std::string& text) {
    VellDocument document;
    document.sheets.push_back(
        Sheet{testsupport::numberedId(0), "A", text, Date::fromCivil(2025, 3, 1, 9, 30, 0), {}});
    document.selectedSheetID = document.sheets.front().id;
    return document;
}

std::shared_ptr<const DocumentPieces> piecesOf(const VellDocument& document) {
    std::vector<SheetPiece> sheets;
    for (const Sheet& sheet : document.sheets)
        sheets.push_back(DocumentPieces::encodeSheet(sheet));
    return std::make_shared<const DocumentPieces>(document, std::move(sheets));
}

class DocumentWriterTest : public ::testing::Test {
protected:
    std::string fileContents() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir folder;
    QString path = folder.filePath("document.json");
    DocumentFile file{path, Date::now};
};

TEST_F(DocumentWriterTest, WritesFollowTheOrderOfTheDocumentsAndEndWithTheNewest) {
    std::vector<std::uint64_t> finished;
    std::vector<std::string> written;
    DocumentWriter writer(file, [&](std::uint64_t generation, std::shared_ptr<const std::string> bytes, int) {
        finished.push_back(generation);
        ASSERT_TRUE(bytes);
        written.push_back(*bytes);
    });
    // Faster than the disk: most are overtaken before their write begins.
    for (std::uint64_t i = 1; i <= 200; ++i) {
        writer.stage(i, piecesOf(documentWithText(std::to_string(i))));
        writer.write();
    }
    writer.finish();
    ASSERT_FALSE(finished.empty());
    for (std::size_t i = 1; i < finished.size(); ++i)
        EXPECT_LT(finished[i - 1], finished[i]) << "never an older document after a newer one";
    EXPECT_EQ(finished.back(), 200u);
    EXPECT_EQ(written.back(), documentWithText("200").encode());
    EXPECT_EQ(fileContents(), documentWithText("200").encode());
}

TEST_F(DocumentWriterTest, TheLastResortWritesWhatWasHandedOverLast) {
    std::vector<std::uint64_t> finished;
    DocumentWriter writer(file, [&](std::uint64_t generation, auto, int) { finished.push_back(generation); });
    writer.stage(1, piecesOf(documentWithText("saved")));
    writer.write();
    writer.finish();
    ASSERT_EQ(fileContents(), documentWithText("saved").encode());

    // Typed, handed over, but no write asked for yet.
    writer.stage(2, piecesOf(documentWithText("typed last")));
    writer.writeStagedNow();
    EXPECT_EQ(fileContents(), documentWithText("typed last").encode());

    // Written already: not again.
    QFile::remove(path);
    writer.writeStagedNow();
    EXPECT_FALSE(QFile::exists(path));
}

// The file cannot be written (its folder is a regular file): a write says why, and when the process ends
// the newest document goes to the fallback, once, whether the main thread or the last resort asks first.
TEST_F(DocumentWriterTest, WhatTheFileCannotTakeGoesToTheFallbackOnce) {
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    DocumentFile blocked(folder.filePath("blocker/document.json"), Date::now);
    std::vector<int> errors;
    std::vector<std::string> kept;
    bool fallbackTakes = true;
    DocumentWriter writer(
        blocked,
        [&](std::uint64_t, auto bytes, int errorNumber) { errors.push_back(bytes ? 0 : errorNumber); },
        {.keep = [&](std::string_view bytes, bool) {
            kept.emplace_back(bytes);
            return fallbackTakes;
        }});
    writer.stage(1, piecesOf(documentWithText("typed")));
    writer.write();
    writer.finish();
    EXPECT_EQ(errors, std::vector<int>{ENOTDIR});
    EXPECT_TRUE(kept.empty()) << "nothing goes elsewhere while the process runs on";

    EXPECT_TRUE(writer.keepStagedElsewhere());
    EXPECT_TRUE(writer.keepStagedElsewhere());
    writer.writeStagedNow();
    EXPECT_EQ(kept, std::vector<std::string>{documentWithText("typed").encode()}) << "once";

    // Typed after that: the last resort keeps it; a fallback that cannot take it says so.
    writer.stage(2, piecesOf(documentWithText("typed last")));
    writer.writeStagedNow();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.back(), documentWithText("typed last").encode());
    writer.stage(3, piecesOf(documentWithText("not kept")));
    fallbackTakes = false;
    EXPECT_FALSE(writer.keepStagedElsewhere());
}

TEST_F(DocumentWriterTest, NothingGoesElsewhereWhenTheFileHoldsTheNewest) {
    int fallbacks = 0;
    DocumentWriter writer(file, {}, {.keep = [&](std::string_view, bool) { return ++fallbacks > 0; }});
    writer.stage(1, piecesOf(documentWithText("saved")));
    writer.write();
    writer.finish();
    EXPECT_TRUE(writer.keepStagedElsewhere());
    writer.writeStagedNow();
    EXPECT_EQ(fallbacks, 0);
}

// Writes that keep failing, when the saver says they have for a while: each failed write of a newer
// document replaces the copy elsewhere (marked as not the end), a retry of the same one does not, and the
// first write the file takes lets the copy go. The end of the process then finds the newest kept already.
TEST_F(DocumentWriterTest, WhileWritesFailTheFallbackHoldsTheNewestUntilTheFileDoes) {
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DocumentFile blocked(folder.filePath("blocker/document.json"), Date::now);
    std::vector<std::pair<std::string, bool>> kept;
    int keptAtEnd = 0;
    int discarded = 0;
    DocumentWriter writer(blocked, {},
                          {.keep =
                               [&](std::string_view bytes, bool ending) {
                                   kept.emplace_back(bytes, ending);
                                   return true;
                               },
                           .keptAtEnd = [&] { ++keptAtEnd; },
                           .discard = [&] { ++discarded; }});
    const auto failedWrite = [&](std::uint64_t generation, const std::string& text, auto onFailure) {
        writer.stage(generation, piecesOf(documentWithText(text)));
        writer.write(onFailure);
        writer.finish();
    };
    failedWrite(1, "first", DocumentWriter::OnFailure::retry);
    EXPECT_TRUE(kept.empty()) << "a failure that has not lasted is only retried";
    failedWrite(2, "typed", DocumentWriter::OnFailure::keepElsewhere);
    failedWrite(2, "typed", DocumentWriter::OnFailure::keepElsewhere);
    failedWrite(3, "typed more", DocumentWriter::OnFailure::keepElsewhere);
    using Kept = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(kept, (Kept{{documentWithText("typed").encode(), false},
                          {documentWithText("typed more").encode(), false}}));

    EXPECT_TRUE(writer.keepStagedElsewhere());
    writer.writeStagedNow();
    EXPECT_EQ(kept.size(), 2u) << "the newest is kept already";
    EXPECT_EQ(keptAtEnd, 2);
    EXPECT_EQ(discarded, 0);
}

TEST_F(DocumentWriterTest, TheCopyElsewhereGoesOnceTheFileHoldsAsMuch) {
    int discarded = 0;
    DocumentWriter writer(
        file, {}, {.keep = [](std::string_view, bool) { return true; }, .discard = [&] { ++discarded; }});
    const QString realPath = path;
    // The file's place is blocked for a while: a folder where it should be.
    ASSERT_TRUE(QDir().mkpath(realPath + "/in the way"));
    writer.stage(1, piecesOf(documentWithText("typed")));
    writer.write(DocumentWriter::OnFailure::keepElsewhere);
    writer.finish();
    EXPECT_EQ(discarded, 0);
    ASSERT_TRUE(QDir(realPath).removeRecursively());
    writer.stage(2, piecesOf(documentWithText("typed more")));
    writer.write();
    writer.finish();
    EXPECT_EQ(fileContents(), documentWithText("typed more").encode());
    EXPECT_EQ(discarded, 1);
    writer.stage(3, piecesOf(documentWithText("and more")));
    writer.write();
    writer.finish();
    EXPECT_EQ(discarded, 1) << "nothing is kept any more";
}

} // namespace
} // namespace vell
