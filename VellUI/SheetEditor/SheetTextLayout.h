#pragma once

// The layout of a sheet's text: one block a line, lines of a fixed pitch with room below some of them,
// in one column inside the root frame's margins. Where Qt's general document layout passes every
// block below an edit to move it, this one keeps each block's height and finds a block's place by
// adding heights: a key lays out the lines it changed and nothing else. The text's height and width
// are kept too, adjusted by the blocks an edit changes, and blocks' places are added up only as far
// as they are asked for. Lines stand where Qt's layout would put them, to the 64th of a pixel.
//
// One difference: the room below the last block counts in the document's size, where Qt's layout
// leaves it out. The room below a line is its plot's, the last line's too.
//
// A whole text, or a change of many lines, is laid out from the top as far as it is looked at, and the
// rest a few milliseconds at a time while the program is idle. Until then a block not laid out counts
// as one line of its format's height.

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTimer>
#include <cstdint>
#include <map>
#include <vector>

namespace vell {

class SheetTextLayout final : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // Read and set by the text control.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit SheetTextLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    int cursorWidth() const { return cursorWidth_; }
    void setCursorWidth(int width) { cursorWidth_ = width; }

    // Whether the last change moved the lines below those it changed.
    bool lastChangeMovedLines() const { return movedLines_; }
    // Tells the document's size if blocks laid out since it was last told, because they were looked
    // at, changed it.
    void tellSize();
    // Whether every block is laid out and the size they make told: no height is still an estimate.
    bool isLaidOut() const { return toLayOut_ == 0 && !idle_.isActive(); }

signals:
    // The last blocks were laid out while idle, after the document's size was told.
    void laidOut();

protected:
    void documentChanged(int position, int charsRemoved, int charsAdded) override;

private:
    // Lengths in 64ths of a pixel, rounded as Qt's layout rounds them.
    using Fixed = std::int64_t;

    struct Row {
        Fixed before = 0; // the margin above the block
        Fixed span = 0;   // from the block's top to below its last line
        Fixed width = 0;  // how far its widest line reaches, with the right margin
        bool laidOut = false;
    };

    struct Frame {
        double leftMargin = 0;
        double rightMargin = 0;
        Fixed left = 0; // where lines start
        Fixed top = 0;
        Fixed bottom = 0; // below the last block
        Fixed contentsWidth = 0;
        Fixed marginWidth = 0;
        bool operator==(const Frame&) const = default;
    };

    // Reads the root frame; whether it changed.
    bool readFrame();
    // The row at the index becomes `row`; the height and width kept follow.
    void setRow(int index, const Row& row) const;
    // Adds the row to the height and width kept, or takes it out (-1).
    void tally(const Row& row, int sign) const;
    // The height and width kept, from every row.
    void countAll() const;
    // Every block to be laid out again. The same blocks laid out for another width keep their heights
    // as estimates meanwhile: the size the view scrolls in stays near what it will be.
    void forgetAll(bool keepHeights = false);
    // A row for the block until it is laid out.
    Row estimate(const QTextBlock& block) const;
    // Lays the block's lines out; its row.
    Row layOut(const QTextBlock& block) const;
    // Lays out the blocks not laid out, from the top, through the one at the index or through those
    // whose top is at or above y.
    void layOutThrough(int index) const;
    void layOutThroughY(Fixed y) const;
    void layOutNext(QTextBlock& block) const;
    // Lays out some of the rest, and comes back for more.
    void layOutWhileIdle();
    Fixed marginAbove(const QTextBlock& block) const;
    Fixed marginBelow(const QTextBlock& block) const;
    double deviceScale() const;
    // The top of the block at the index; tops are added up when first asked for after a change.
    Fixed top(int index) const;
    Fixed end() const;
    // The block at the index, placed where it stands; its layout.
    QTextLayout* place(const QTextBlock& block) const;
    // The index of the last block whose top is at or above y (0 when none is).
    int blockAt(Fixed y) const;
    QSizeF size() const;

    // The rows in one buffer with a gap where the last edit was: lines added or taken out move the rows
    // between this edit and the one before, not every row below it.
    class Rows {
    public:
        std::size_t size() const { return buffer_.size() - gap_; }
        bool empty() const { return size() == 0; }
        Row& operator[](std::size_t index) { return buffer_[index < start_ ? index : index + gap_]; }
        const Row& operator[](std::size_t index) const {
            return buffer_[index < start_ ? index : index + gap_];
        }
        void clear();
        void reserve(std::size_t rows) { buffer_.reserve(rows); }
        void push_back(const Row& row);
        // `rows` new rows before the index.
        void insert(std::size_t index, std::size_t rows);
        // The rows [from, to).
        void erase(std::size_t from, std::size_t to);

    private:
        void moveGapTo(std::size_t index);

        std::vector<Row> buffer_;
        // The gap: [start_, start_ + gap_) of the buffer.
        std::size_t start_ = 0;
        std::size_t gap_ = 0;
    };

    Frame frame_;
    mutable Rows rows_;
    // The first block not laid out (the count when all are), and how many are not.
    mutable int firstToLayOut_ = 0;
    mutable int toLayOut_ = 0;
    QTimer idle_;
    // The bottom of each block, known for the first `known_` of them.
    mutable std::vector<Fixed> bottoms_;
    mutable int known_ = 0;
    // Every row's margin and span added up.
    mutable Fixed height_ = 0;
    // The widths of the rows that reach past the frame's contents, with how many rows reach each.
    mutable std::map<Fixed, int> wide_;
    // The room below the last block.
    Fixed trailing_ = 0;
    int cursorWidth_ = 1;
    bool movedLines_ = false;
    QSizeF reportedSize_;
};

} // namespace vell
