// The document encoded sheet by sheet and joined gives the very bytes of the whole document encoded at
// once, whatever the sheets hold.

#include "Document/DocumentPieces.h"
#include "Document/VellDocument.h"
#include "Support/NumberedId.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vell {
namespace {

Uuid numbered(std::uint8_t number) {
    return testsupport::numberedId(number);
}

// Encodes each sheet on its own with encodeSheet, in the order of document.sheets, then joins
// those pieces with the rest of the document. The tests compare the result byte for byte with
// document.encode().
std::string joined(const VellDocument& document) {
    std::vector<SheetPiece> pieces;
    for (const Sheet& sheet : document.sheets)
        pieces.push_back(DocumentPieces::encodeSheet(sheet));
    return DocumentPieces(document, std::move(pieces)).join();
}

TEST(DocumentPiecesTest, SheetsOfEveryKindJoinToTheWholeEncoding) {
    const Date date = Date::fromCivil(2025, 3, 1, 9, 30, 0);
    struct Case {
        const char* what;
        std::string name;
        std::string text;
        std::vector<std::int64_t> locks;
    };
    // Each case holds one sheet whose strings test escaping: quotes, backslashes, control bytes
    // including a NUL, multibyte text and bytes that are not valid UTF-8. The NUL is built with
    // std::string(1, '\0'), because a plain literal would end there. The last case locks lines
    // outside the one-line text, one of them beyond 32 bits.
    const std::vector<Case> cases = {
        {"empty", "", "", {}},
        {"plain lines and locks", "Rent", "rent = 1200\nfood = 300\nrent + food", {0, 2}},
        {"quotes, backslashes and tabs", "a \"b\" \\c", "x = \"t\\n\"\t// \\", {}},
        {"every control character",
         "\x01\x1f",
         std::string("\b\f\r\x0b\x7f\x1b", 6) + std::string(1, '\0'),
         {}},
        {"Japanese and emoji", "家計簿 🏠", "家賃 = 8万円\n合計 👍", {1}},
        {"invalid UTF-8", "bad \xff name", "1 + \xc3\x28 2\xe2\x82", {}},
        {"a lock past the end and a negative one", "odd", "1", {-3, 7, 9'000'000'000}},
    };
    for (const Case& c : cases) {
        VellDocument document;
        document.sheets.push_back(Sheet{numbered(1), c.name, c.text, date, c.locks});
        // Selecting the only sheet means the selection is encoded on both paths as well.
        document.selectedSheetID = numbered(1);
        EXPECT_EQ(joined(document), document.encode()) << c.what;
    }
}

TEST(DocumentPiecesTest, TheRestOfTheDocumentSurroundsTheSheets) {
    const Date date = Date::fromCivil(2025, 3, 1, 9, 30, 0);
    VellDocument document;
    // A default document with no sheets tests the join when the list of pieces is empty.
    EXPECT_EQ(joined(document), document.encode()) << "no sheets at all";

    // Three sheets, S1 to S3, with texts "1 + 1" to "1 + 3", so that no two pieces are alike.
    for (std::uint8_t i = 1; i <= 3; ++i)
        document.sheets.push_back(
            Sheet{numbered(i), "S" + std::to_string(i), "1 + " + std::to_string(i), date, {}});
    EXPECT_EQ(joined(document), document.encode()) << "no selection, nothing else";

    // Fills the other top-level members: a selection, one deleted sheet keyed by the uuid string
    // of id 9, key layouts and two update times. The sheet order time is set 5 seconds after the
    // other.
    document.selectedSheetID = numbered(2);
    document.deletedSheets[numbered(9).uuidString()] = date;
    document.keyLayouts["functions"]["main"] = {"sin", "cos"};
    document.keyLayoutsUpdatedAt = date;
    document.sheetOrderUpdatedAt = date.addingSeconds(5);
    // Members of a later version, before and after "sheets" in key order, one of them holding the text
    // that starts the list of sheets.
    document.unknownMembers["aardvark"] = R"({"sheets": []})";
    document.unknownMembers["zebra"] = R"(["\n  \"sheets\": []"])";
    // Unknown members on single sheets must stay inside their own pieces: a string on the second
    // sheet, a nested object on the third.
    document.sheets[1].unknownMembers["colour"] = R"("blue")";
    document.sheets[2].unknownMembers["zz"] = R"({"deep": [1, 2]})";
    EXPECT_EQ(joined(document), document.encode());
}

TEST(DocumentPiecesTest, APieceEncodedWhenReadHoldsTheSheetAsItWasWhenMade) {
    const Date date = Date::fromCivil(2025, 3, 1, 9, 30, 0);
    VellDocument document;
    document.sheets.push_back(Sheet{numbered(1), "Rent", "rent = 1200\nrent × 12", date, {1}});
    document.sheets.push_back(Sheet{numbered(2), "Food", "300", date, {}});
    document.sheets[1].unknownMembers["colour"] = R"("blue")";
    const std::string then = document.encode();
    std::vector<SheetPiece> pieces;
    for (const Sheet& sheet : document.sheets)
        pieces.push_back(DocumentPieces::pieceOf(sheet));
    const DocumentPieces staged(document, pieces);
    // Changes both sheets after staging, the text of the first and the name of the second.
    document.sheets[0].text = "rent = 1300";
    document.sheets[1].name = "Groceries";
    EXPECT_EQ(staged.join(), then);
    // A second join must give the same bytes once the pieces have been read.
    EXPECT_EQ(staged.join(), then) << "read again";
}

// Pieces told apart by the text they encode to.
std::vector<std::string> textsOf(const SheetPieceList& list) {
    std::vector<std::string> texts;
    // Collects the encoded text of each piece in list order, so two lists can be compared as plain
    // string vectors.
    list.forEach([&texts](const SheetPiece& piece) { texts.push_back(*piece); });
    return texts;
}

TEST(DocumentPiecesTest, AListOfPiecesChangesAsAVectorWouldWhileItsCopiesStayAsTheyWere) {
    const Date date = Date::fromCivil(2025, 3, 1, 9, 30, 0);
    // made numbers each sheet's name, so every piece's text differs. It is taken mod 250 for the
    // id so it fits a uint8_t; ids repeat, names do not.
    int made = 0;
    const auto piece = [&] {
        return DocumentPieces::encodeSheet(Sheet{numbered(static_cast<std::uint8_t>(made % 250)),
                                                 "Sheet " + std::to_string(made++),
                                                 "1",
                                                 date,
                                                 {}});
    };
    SheetPieceList list;
    std::vector<std::string> model;
    const auto expectAlike = [&](const char* step) {
        SCOPED_TRACE(step);
        // An ASSERT leaves only the lambda, so a size mismatch skips the indexing below. When
        // empty, size() - 1 wraps to the largest size_t, and the index < size() check skips every
        // index.
        ASSERT_EQ(list.size(), model.size());
        EXPECT_EQ(textsOf(list), model);
        for (const std::size_t index : {std::size_t{0}, model.size() / 2, model.size() - 1})
            if (index < model.size()) {
                EXPECT_EQ(*list[index], model[index]);
            }
    };
    // Enough pieces for several runs, each step after a copy that must not see it.
    for (int i = 0; i < 1500; ++i) {
        SheetPiece next = piece();
        // The text is read into the model before the piece is moved into the list.
        model.push_back(*next);
        list.pushBack(std::move(next));
    }
    expectAlike("filled");
    // Each entry pairs a snapshot of the list with the model at that moment, to be checked after
    // later steps.
    std::vector<std::pair<SheetPieceList, std::vector<std::string>>> copies;
    unsigned seed = 7;
    // A fixed linear congruential generator seeded with 7, so every run takes the same steps. It
    // returns a value below below, or 0 when below is 0.
    const auto random = [&seed](std::size_t below) {
        seed = seed * 1103515245 + 12345;
        return below == 0 ? 0 : (seed >> 8) % below;
    };
    for (int step = 0; step < 3000; ++step) {
        if (step % 50 == 0) copies.emplace_back(list, model);
        // Picks 0 to insert, 1 to erase, 2 to move, and 3 or 4 to replace, so replacing is chosen
        // about twice as often.
        switch (random(5)) {
        case 0: {
            const std::size_t at = random(model.size() + 1);
            SheetPiece next = piece();
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), *next);
            list.insert(at, std::move(next));
            break;
        }
        case 1:
            if (!model.empty()) {
                const std::size_t at = random(model.size());
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                list.erase(at);
            }
            break;
        case 2:
            if (!model.empty()) {
                const std::size_t from = random(model.size());
                const std::size_t to = random(model.size());
                // The model moves by erasing and then inserting at to in the shorter vector. For
                // example, moving from 0 to 2 in [a,b,c] gives [b,c,a], and list.move must match.
                const std::string moved = model[from];
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), moved);
                list.move(from, to);
            }
            break;
        default:
            if (!model.empty()) {
                const std::size_t at = random(model.size());
                SheetPiece next = piece();
                model[at] = *next;
                list.set(at, std::move(next));
            }
            break;
        }
    }
    expectAlike("after the steps");
    // Each of the 60 snapshots must still hold the texts it had when taken.
    for (const auto& [copy, then] : copies)
        EXPECT_EQ(textsOf(copy), then);

    // Emptied a piece at a time from the front, then filled again.
    while (!model.empty()) {
        model.erase(model.begin());
        list.erase(0);
    }
    expectAlike("emptied");
    // On an empty list, 0 is the only valid place to insert.
    list.insert(0, piece());
    EXPECT_EQ(list.size(), 1u);
    list.clear();
    EXPECT_TRUE(list.empty());
}

} // namespace
} // namespace vell
