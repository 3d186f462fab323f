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
