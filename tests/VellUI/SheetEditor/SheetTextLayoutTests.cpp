// The sheet's text layout against Qt's own document layout: the same text, formats and width give
// the same places for every block and line, the same size and the same hits, also after edits. The
// one difference: the room below the last line counts in the document's size, as a plot's room below
// any other line does.

#include "SheetEditor/SheetTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vell {
namespace {

// Two documents kept alike, one laid out by Qt and one by the sheet's layout.
class TwinDocuments {
public:
    TwinDocuments() {
        for (QTextDocument* document : {&qt_, &sheet_}) {
            document->setDocumentMargin(0);
            QTextOption option = document->defaultTextOption();
            option.setTextDirection(Qt::LeftToRight);
            document->setDefaultTextOption(option);
            document->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        }
        sheet_.setDocumentLayout(new SheetTextLayout(&sheet_));
    }

    // A text in a frame with margins of fractions of a pixel.
    void setText(const QString& text) {
        both([&](QTextDocument& document) {
            document.setPlainText(text);
            QTextFrameFormat frame = document.rootFrame()->frameFormat();
            frame.setLeftMargin(40.4);
            frame.setTopMargin(6.5);
            frame.setBottomMargin(9.25);
            document.rootFrame()->setFrameFormat(frame);
            document.setPageSize(QSizeF(260.7, -1));
        });
    }

    void both(const std::function<void(QTextDocument&)>& change) {
        change(qt_);
        change(sheet_);
    }

    // Every block's line of the given pitch, with room below the blocks the test gives it.
    static void pitch(QTextDocument& document, double pitch, const std::function<double(int)>& room) {
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            format.setLineHeight(pitch, QTextBlockFormat::FixedHeight);
            format.setBottomMargin(room(block.blockNumber()));
            QTextCursor(block).setBlockFormat(format);
        }
        cursor.endEditBlock();
    }

    void expectAlike(const char* step) {
        SCOPED_TRACE(step);
        const QAbstractTextDocumentLayout* qtLayout = qt_.documentLayout();
        const QAbstractTextDocumentLayout* sheetLayout = sheet_.documentLayout();
        ASSERT_EQ(qt_.blockCount(), sheet_.blockCount());
        // Asked first, before any block's place: the places above are added up for it.
        const QPointF nearEnd(50, qtLayout->documentSize().height() - 5);
        EXPECT_EQ(qtLayout->hitTest(nearEnd, Qt::FuzzyHit), sheetLayout->hitTest(nearEnd, Qt::FuzzyHit));
        for (QTextBlock a = qt_.begin(), b = sheet_.begin(); a.isValid(); a = a.next(), b = b.next()) {
            SCOPED_TRACE(a.blockNumber());
            EXPECT_EQ(qtLayout->blockBoundingRect(a), sheetLayout->blockBoundingRect(b));
            EXPECT_EQ(a.layout()->position(), b.layout()->position());
            ASSERT_EQ(a.layout()->lineCount(), b.layout()->lineCount());
            for (int i = 0; i < a.layout()->lineCount(); ++i) {
                const QTextLine x = a.layout()->lineAt(i);
                const QTextLine y = b.layout()->lineAt(i);
                EXPECT_EQ(x.position(), y.position());
                EXPECT_EQ(x.textStart(), y.textStart());
                EXPECT_EQ(x.textLength(), y.textLength());
                EXPECT_EQ(x.width(), y.width());
            }
        }
        const QSizeF roomBelowLast(0, qt_.lastBlock().blockFormat().bottomMargin());
        EXPECT_EQ(qtLayout->documentSize() + roomBelowLast, sheetLayout->documentSize());
        QRectF frame = qtLayout->frameBoundingRect(qt_.rootFrame());
        frame.setSize(frame.size() + roomBelowLast);
        EXPECT_EQ(frame, sheetLayout->frameBoundingRect(sheet_.rootFrame()));
        const QSizeF size = qtLayout->documentSize();
        for (double y = -10; y < size.height() + 20; y += 3.3) {
            for (double x = -5; x < size.width() + 10; x += 17.7) {
                for (const Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                    const QPointF point(x, y);
                    EXPECT_EQ(qtLayout->hitTest(point, accuracy), sheetLayout->hitTest(point, accuracy))
                        << x << "," << y << (accuracy == Qt::ExactHit ? " exact" : " fuzzy");
                }
            }
        }
    }

    QTextDocument qt_;
    QTextDocument sheet_;
};

TEST(SheetTextLayout, PlacesLinesAsQtsLayoutDoesThroughEdits) {
    TwinDocuments twins;
    twins.setText(QStringLiteral("price = 1200 yen\n"
                                 "\n"
                                 "price × 3 + a very long line that wraps over more than one row of the "
                                 "sheet because it goes on and on\n"
                                 "\tindented by a tab\n"
                                 "שלום 12 + 3 עולם\n"
                                 "6畳 in 坪\n"
                                 "plot(sin(x))\n"
                                 "last"));
    twins.expectAlike("plain lines");

    const auto room = [](int block) { return block == 6 ? 120.3 : block == 1 ? 0.5 : 0.0; };
    twins.both([&](QTextDocument& document) { TwinDocuments::pitch(document, 20.6, room); });
    twins.expectAlike("a fixed pitch with room below a plot");

    twins.both([](QTextDocument& document) {
        QTextCursor cursor(document.findBlockByNumber(3));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" and more words to wrap it"));
    });
    twins.expectAlike("a line typed into until it wraps");

    twins.both([](QTextDocument& document) {
        QTextCursor cursor(document.findBlockByNumber(2));
        cursor.insertText(QStringLiteral("new line\n"));
        cursor = QTextCursor(document.findBlockByNumber(5));
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.removeSelectedText();
    });
    twins.expectAlike("a line added and one removed");

    twins.both([](QTextDocument& document) {
        QTextCursor cursor(document.findBlockByNumber(0));
        QTextBlockFormat format = cursor.blockFormat();
        format.setBottomMargin(40);
        cursor.setBlockFormat(format);
    });
    twins.expectAlike("room added below the first line");

    twins.both([](QTextDocument& document) { document.setPageSize(QSizeF(120, -1)); });
    twins.expectAlike("a narrower column");

    // Words that cannot be broken make the text wider than its column, the widest of them as long as
    // it stands.
    const auto typeAt = [](int block, const QString& text) {
        return [block, text](QTextDocument& document) {
            QTextCursor(document.findBlockByNumber(block)).insertText(text);
        };
    };
    const auto clearLine = [](int block) {
        return [block](QTextDocument& document) {
            QTextCursor cursor(document.findBlockByNumber(block));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        };
    };
    twins.both(typeAt(1, QStringLiteral("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww")));
    twins.both(typeAt(3, QStringLiteral("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww ")));
    twins.expectAlike("two words wider than the column");
    twins.both(clearLine(1));
    twins.expectAlike("the wider one gone");
    twins.both(typeAt(1, QStringLiteral("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww")));
    twins.both(clearLine(3));
    twins.both(clearLine(1));
    twins.expectAlike("both gone");

    twins.both([](QTextDocument& document) {
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n1\n2\n3"));
    });
    twins.expectAlike("lines added at the end");

    // Lines come and go at one place, then another above it, then below.
    for (const int block : {1, 1, 0, 8, 3}) {
        twins.both([block](QTextDocument& document) {
            QTextCursor(document.findBlockByNumber(block)).insertText(QStringLiteral("a\nb\n"));
            QTextCursor joined(document.findBlockByNumber(block + 1));
            joined.deletePreviousChar();
        });
    }
    twins.expectAlike("lines added and joined here and there");

    // A plot on the last line: its room is the end of the document.
    const auto roomBelowLast = [](double room) {
        return [room](QTextDocument& document) {
            QTextCursor cursor(document.lastBlock());
            QTextBlockFormat format = cursor.blockFormat();
            format.setBottomMargin(room);
            cursor.setBlockFormat(format);
        };
    };
    twins.both(roomBelowLast(202));
    twins.expectAlike("room below the last line");
    twins.both([](QTextDocument& document) {
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n4"));
    });
    twins.expectAlike("a line typed after the plot line");
    twins.both([](QTextDocument& document) {
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
        cursor.deletePreviousChar();
    });
    twins.expectAlike("the plot line last again");
    twins.both(roomBelowLast(0));
    twins.expectAlike("the room below the last line gone");

    // A point far outside the text, as a drag past the view's edge may ask about.
    const QAbstractTextDocumentLayout* layout = twins.sheet_.documentLayout();
    const int end = twins.sheet_.rootFrame()->lastPosition();
    EXPECT_EQ(layout->hitTest(QPointF(-1e12, -1e12), Qt::FuzzyHit), 0);
    EXPECT_EQ(layout->hitTest(QPointF(1e12, 1e12), Qt::FuzzyHit), end);
    EXPECT_EQ(layout->hitTest(QPointF(1e12, 1e12), Qt::ExactHit), -1);
}

TEST(SheetTextLayout, LaysOutAManyLinedTextAsFarAsItIsLookedAt) {
    QTextDocument document;
    document.setDocumentLayout(new SheetTextLayout(&document));
    document.setPageSize(QSizeF(300, -1));
    QString text;
    for (int line = 0; line < 5000; ++line)
        text += QStringLiteral("%1 + %2\n").arg(line).arg(line * 7);
    document.setPlainText(text);
    const QTextBlock tenth = document.findBlockByNumber(10);
    EXPECT_GT(document.documentLayout()->blockBoundingRect(tenth).top(), 0);
    EXPECT_EQ(document.findBlockByNumber(4000).layout()->lineCount(), 0);
    // Asked for, a block far down is laid out with every block above it.
    const QRectF far = document.documentLayout()->blockBoundingRect(document.findBlockByNumber(4000));
    EXPECT_GT(document.findBlockByNumber(3999).layout()->lineCount(), 0);
    EXPECT_NEAR(far.top(), 4000 * document.documentLayout()->blockBoundingRect(tenth).height(), 4000);
}

} // namespace
} // namespace vell
