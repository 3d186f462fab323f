#include "SheetEditor/SheetRows.h"

#include "SheetEditor/EditorGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace vell {

void SheetRows::measure(const QFont& font) {
    QTextDocument row;
    row.setDocumentMargin(0);
    row.setDefaultFont(font);
    QTextCursor cursor(&row);
    cursor.insertText(QStringLiteral("0"));
    row.documentLayout()->blockBoundingRect(row.begin());
    const QTextLine natural = row.begin().layout()->lineAt(0);
    height_ = natural.rect().height();
    pitch_ = natural.height() + EditorGeometry::lineSpacing;
    cursor.setBlockFormat(lineFormat(QTextBlockFormat(), 0));
    row.documentLayout()->blockBoundingRect(row.begin());
    inset_ = row.begin().layout()->lineAt(0).y();
}

bool SheetRows::hasLineFormat(const QTextBlock& block, double room) const {
    const QTextBlockFormat format = block.blockFormat();
    return format.lineHeightType() == QTextBlockFormat::FixedHeight && format.lineHeight() == pitch_ &&
           format.bottomMargin() == room;
}

QTextBlockFormat SheetRows::lineFormat(QTextBlockFormat format, double room) const {
    // A fixed height: a row whose Japanese comes from a face with more room above and below would
    // otherwise stand taller than its neighbours.
    format.setLineHeight(pitch_, QTextBlockFormat::FixedHeight);
    format.setBottomMargin(room);
    return format;
}

SheetRows::Stale SheetRows::staleBlocks(const std::vector<int>& blocks,
                                        const std::function<double(std::size_t)>& roomOf,
                                        const std::function<bool(const QTextBlock&, int)>& recolour) const {
    Stale stale;
    // Blocks of the same format share its index, and a sheet's blocks have a few formats between them:
    // each is read once, not once a line.
    struct KnownFormat {
        int index;
        bool wanted[3]; // with no room, a curve's room, a surface's room
    };
    std::vector<KnownFormat> known;
    const auto roomKind = [](double room) {
        return room == 0 ? 0 : room == EditorGeometry::plotRoom ? 1 : 2;
    };
    QTextBlock block;
    for (const int number : blocks) {
        block = block.isValid() && block.blockNumber() + 1 == number ? block.next()
                                                                     : document_.findBlockByNumber(number);
        if (!block.isValid()) break;
        const auto index = static_cast<std::size_t>(number);
        if (block.length() > EditorGeometry::longLine + 1) {
            stale.longLines = true;
            // A long line keeps its shaped glyphs between layouts: without them every caret query and
            // paint itemizes and shapes the whole line again.
            if (!block.layout()->cacheEnabled()) block.layout()->setCacheEnabled(true);
        }
        const int formatIndex = block.blockFormatIndex();
        auto format = std::find_if(known.begin(), known.end(),
                                   [formatIndex](const KnownFormat& k) { return k.index == formatIndex; });
        if (format == known.end()) {
            known.push_back({formatIndex,
                             {hasLineFormat(block, 0), hasLineFormat(block, EditorGeometry::plotRoom),
                              hasLineFormat(block, EditorGeometry::surfaceRoom)}});
            format = known.end() - 1;
        }
        const bool formatted = format->wanted[roomKind(roomOf(index))];
        if (!formatted || recolour(block, static_cast<int>(index))) stale.blocks.push_back(number);
    }
    return stale;
}

void SheetRows::styleBlocks(QTextDocument& document, const std::vector<int>& blocks,
                            const std::function<double(std::size_t)>& roomOf) const {
    // Each change of a block's format is an edit the layout answers at once, from that block on: the
    // blocks go in one edit per group of nearby ones, so that a sheet is laid out once, not once a line.
    // A block whose format is right is marked changed all the same, so that its colours follow its
    // note state. Lines between two blocks this close are laid out and coloured again with them.
    constexpr int joinedGap = 32;
    std::size_t first = 0;
    while (first < blocks.size()) {
        std::size_t last = first;
        while (last + 1 < blocks.size() && blocks[last + 1] - blocks[last] <= joinedGap)
            ++last;
        QTextCursor edit(&document);
        edit.beginEditBlock();
        for (std::size_t k = first; k <= last; ++k) {
            const QTextBlock block = document.findBlockByNumber(blocks[k]);
            if (!block.isValid()) continue;
            const double room = roomOf(static_cast<std::size_t>(blocks[k]));
            QTextCursor at(block);
            if (hasLineFormat(block, room)) {
                at.mergeBlockFormat(QTextBlockFormat());
                continue;
            }
            at.setBlockFormat(lineFormat(block.blockFormat(), room));
        }
        edit.endEditBlock();
        first = last + 1;
    }
}

QRectF SheetRows::lineRect(std::int64_t line) const {
    if (line < 0 || line >= document_.blockCount()) return {};
    const QTextBlock block = document_.findBlockByNumber(static_cast<int>(line));
    const QRectF bounds = document_.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return {};
    const QTextLine first = layout->lineAt(0);
    // Where a row of the editor's font would stand: a row of a taller face starts higher in its box.
    QRectF rect = first.rect().translated(bounds.topLeft());
    rect.moveTop(bounds.top() + inset_);
    double height = pitch_;
    if (layout->lineCount() == 1) height += block.blockFormat().bottomMargin();
    rect.setHeight(height);
    return rect;
}

std::optional<double> SheetRows::belowLastRow(std::int64_t line) const {
    const QTextBlock block = document_.findBlockByNumber(static_cast<int>(line));
    // Asked where it stands, the layout lays the block out.
    const QRectF bounds = document_.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    // Rows keep the pitch, so the last ends where a row of the editor's font would.
    return bounds.top() + inset_ + (layout->lineCount() - 1) * pitch_ + height_;
}

QTextBlock SheetRows::blockAtHeight(double y) const {
    // Blocks lie top to bottom in their order. The layout's own hit test walks every block from the
    // first; this walks from the block found last, which a paint or a mouse move finds again nearby.
    // Only blocks between the two are laid out for it.
    const QAbstractTextDocumentLayout* layout = document_.documentLayout();
    QTextBlock block = document_.findBlockByNumber(std::min(lastBlockFound_, document_.blockCount() - 1));
    if (!block.isValid()) block = document_.begin();
    while (block.previous().isValid() && layout->blockBoundingRect(block).top() > y)
        block = block.previous();
    while (block.next().isValid() && layout->blockBoundingRect(block.next()).top() <= y)
        block = block.next();
    lastBlockFound_ = block.blockNumber();
    return block;
}

QTextBlock SheetRows::firstBlockNear(double y) const {
    QTextBlock block = blockAtHeight(std::max(0.0, y));
    if (block.previous().isValid()) block = block.previous();
    return block;
}

std::optional<std::int64_t> SheetRows::lineAt(double y) const {
    if (y < 0) return std::nullopt;
    const std::int64_t near = blockAtHeight(y).blockNumber();
    for (std::int64_t line = std::max<std::int64_t>(0, near - 1); line <= near + 1; ++line) {
        const QRectF rect = lineRect(line);
        if (!rect.isNull() && rect.top() <= y && y <= rect.bottom()) return line;
    }
    return std::nullopt;
}

bool SheetRows::Row::meets(const QRegion& region, double left, double right) const {
    return region.intersects(
        QRectF(left, rect.top() - 4, right - left, std::max(20.0, rect.height()) + 8).toAlignedRect());
}

std::vector<SheetRows::Row> SheetRows::rowsNear(double top, double bottom) const {
    // A row's number and answer stand out of it by a few pixels.
    constexpr double reach = 30;
    std::vector<Row> rows;
    for (QTextBlock block = firstBlockNear(top - reach); block.isValid(); block = block.next()) {
        const std::int64_t line = block.blockNumber();
        const QRectF rect = lineRect(line);
        if (rect.isNull()) continue;
        if (rect.bottom() < top - reach) continue;
        if (rect.top() > bottom + reach) break;
        rows.push_back({line, rect});
    }
    return rows;
}

} // namespace vell
