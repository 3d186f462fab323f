#pragma once

// Where the lines of a sheet stand in its document (document coordinates): every row at the pitch of
// the editor's font, a line's first row, the line at a height, and the block format that gives a line
// its pitch and the room under it.

#include <QFont>
#include <QRectF>
#include <QRegion>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

namespace vell {

class SheetRows {
public:
    // The document must outlive the rows.
    explicit SheetRows(const QTextDocument& document) : document_(document) {}

    // Measures a row of the font as the layout sets it at the pitch.
    void measure(const QFont& font);
    // From one row of text to the next: a row of the editor's font and the spacing under it. Every row
    // keeps it, also one whose Japanese comes from a taller face.
    double pitch() const { return pitch_; }
    // How far below the top of its box a row of the editor's font starts (a row of fixed height has its
    // baseline four fifths down).
    double inset() const { return inset_; }

    // The block's rows at the pitch, the room for its plot below them.
    QTextBlockFormat lineFormat(QTextBlockFormat format, double room) const;
    bool hasLineFormat(const QTextBlock& block, double room) const;

    // Of `blocks` (ascending numbers), those whose format lacks the pitch or the room `roomOf` gives their
    // line, or whose colours `recolour` says are out of date; and whether one of them is a long line,
    // which then keeps its shaped glyphs between layouts.
    struct Stale {
        std::vector<int> blocks;
        bool longLines = false;
    };
    Stale staleBlocks(const std::vector<int>& blocks, const std::function<double(std::size_t)>& roomOf,
                      const std::function<bool(const QTextBlock&, int)>& recolour) const;
    // Gives the blocks (ascending numbers) of the document their pitch and room, and has them coloured
    // again.
    void styleBlocks(QTextDocument& document, const std::vector<int>& blocks,
                     const std::function<double(std::size_t)>& roomOf) const;

    // The line's first visual row with its spacing; a one-line block also takes the room below it.
    QRectF lineRect(std::int64_t line) const;
    std::optional<std::int64_t> lineAt(double y) const;
    // Just below the line's last row, however the line wraps; none when it is not laid out.
    std::optional<double> belowLastRow(std::int64_t line) const;
    // The last block whose top lies at or above y.
    QTextBlock blockAtHeight(double y) const;
    // The block before that one, where a row reaching up to y may start.
    QTextBlock firstBlockNear(double y) const;

    // A line's first row, as the gutter and the answer column paint it.
    struct Row {
        std::int64_t line = 0;
        QRectF rect;
        // Whether the region reaches the row between `left` and `right`, with the few pixels its text may
        // stand out of the row.
        bool meets(const QRegion& region, double left, double right) const;
    };
    // The rows of the lines from a little above `top` to a little below `bottom`.
    std::vector<Row> rowsNear(double top, double bottom) const;

private:
    const QTextDocument& document_;
    double height_ = 0;
    double pitch_ = 0;
    double inset_ = 0;
    // The block found last: a paint or a mouse move looks for one nearby again.
    mutable int lastBlockFound_ = 0;
};

} // namespace vell
