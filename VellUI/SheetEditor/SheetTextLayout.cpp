#include "SheetEditor/SheetTextLayout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace vell {

namespace {

// Qt's layout keeps lengths in 64ths of a pixel, cut toward zero, in an int: a length past its range
// (a point asked about far outside the view) stands at its end.
std::int64_t fixed(double length) {
    const double scaled = length * 64.0;
    if (!(scaled > INT_MIN)) return INT_MIN;
    if (scaled >= INT_MAX) return INT_MAX;
    return static_cast<std::int64_t>(scaled);
}

double real(std::int64_t length) {
    return static_cast<double>(length) / 64.0;
}

// The resolution Qt's layout takes lengths in points at.
double defaultDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return std::round(screen->logicalDotsPerInchY());
    return 100;
}

// Where a point falls against a block, as Qt's layout tells it.
enum class Hit {
    before,
    after,
    inside,
    exact
};

} // namespace

SheetTextLayout::SheetTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {
    idle_.setSingleShot(true);
    idle_.setInterval(1);
    connect(&idle_, &QTimer::timeout, this, &SheetTextLayout::layOutWhileIdle);
    readFrame();
    forgetAll();
}

double SheetTextLayout::deviceScale() const {
    const QPaintDevice* device = paintDevice();
    if (!device) return 1;
    const double dpi = defaultDpi();
    return device->logicalDpiY() == dpi ? 1 : device->logicalDpiY() / dpi;
}

bool SheetTextLayout::readFrame() {
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    // The frame's margins, border and padding are taken at the device's resolution, to whole pixels.
    const double scale = paintDevice() ? paintDevice()->logicalDpiY() / defaultDpi() : 1;
    const auto whole = [scale](double length) { return (fixed(length * scale) + 32) & ~Fixed{63}; };
    const Fixed edge = whole(format.border()) + whole(format.padding());
    Frame frame;
    frame.leftMargin = real(whole(format.leftMargin()));
    frame.rightMargin = real(whole(format.rightMargin()));
    frame.left = whole(format.leftMargin()) + edge;
    frame.top = whole(format.topMargin()) + edge;
    frame.bottom = edge + whole(format.bottomMargin());
    const double maximumWidth = std::max(0.0, document()->pageSize().width());
    Fixed width = fixed(format.width().value(maximumWidth));
    if (format.width().type() == QTextLength::FixedLength) width = fixed(real(width) * scale);
    frame.marginWidth = 2 * edge + whole(format.leftMargin()) + whole(format.rightMargin());
    frame.contentsWidth = width - frame.marginWidth;
    return std::exchange(frame_, frame) != frame;
}

void SheetTextLayout::Rows::clear() {
    buffer_.clear();
    start_ = 0;
    gap_ = 0;
}

void SheetTextLayout::Rows::push_back(const Row& row) {
    moveGapTo(size());
    buffer_.insert(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), row);
    ++start_;
}

void SheetTextLayout::Rows::insert(std::size_t index, std::size_t rows) {
    moveGapTo(index);
    if (gap_ < rows) {
        // The gap grows by an eighth of the rows at least, so that lines typed one by one move the rows
        // after them now and then.
        const std::size_t grown = std::max(rows - gap_, size() / 8 + 64);
        buffer_.insert(buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + gap_), grown, Row{});
        gap_ += grown;
    }
    std::fill_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), rows, Row{});
    start_ += rows;
    gap_ -= rows;
}

void SheetTextLayout::Rows::erase(std::size_t from, std::size_t to) {
    moveGapTo(to);
    gap_ += to - from;
    start_ = from;
}

void SheetTextLayout::Rows::moveGapTo(std::size_t index) {
    const auto at = [this](std::size_t place) {
        return buffer_.begin() + static_cast<std::ptrdiff_t>(place);
    };
    if (index < start_)
        std::move_backward(at(index), at(start_), at(start_ + gap_));
    else if (index > start_)
        std::move(at(start_ + gap_), at(index + gap_), at(start_));
    start_ = index;
}

void SheetTextLayout::tally(const Row& row, int sign) const {
    height_ += sign * (row.before + row.span);
    if (row.width <= frame_.contentsWidth) return;
    int& rows = wide_[row.width];
    rows += sign;
    if (rows == 0) wide_.erase(row.width);
}

void SheetTextLayout::countAll() const {
    height_ = 0;
    wide_.clear();
    for (std::size_t index = 0; index < rows_.size(); ++index)
        tally(rows_[index], 1);
}

void SheetTextLayout::setRow(int index, const Row& row) const {
    Row& at = rows_[static_cast<std::size_t>(index)];
    tally(at, -1);
    at = row;
    tally(at, 1);
}

void SheetTextLayout::forgetAll(bool keepHeights) {
    if (keepHeights && static_cast<int>(rows_.size()) == document()->blockCount()) {
        for (std::size_t index = 0; index < rows_.size(); ++index)
            rows_[index].laidOut = false;
    } else {
        rows_.clear();
        rows_.reserve(static_cast<std::size_t>(document()->blockCount()));
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            rows_.push_back(estimate(block));
    }
    countAll();
    firstToLayOut_ = 0;
    toLayOut_ = static_cast<int>(rows_.size());
    known_ = 0;
    trailing_ = marginBelow(document()->lastBlock());
    if (toLayOut_ > 0) idle_.start();
}

SheetTextLayout::Row SheetTextLayout::estimate(const QTextBlock& block) const {
    Row row;
    const QTextBlockFormat format = block.blockFormat();
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
        row.span = fixed(format.lineHeight(0, deviceScale()));
    return row;
}

void SheetTextLayout::layOutNext(QTextBlock& block) const {
    // The block is the first not laid out.
    Row row = layOut(block);
    row.before = marginAbove(block);
    setRow(firstToLayOut_, row);
    known_ = std::min(known_, firstToLayOut_);
    --toLayOut_;
    do {
        ++firstToLayOut_;
        block = block.next();
    } while (toLayOut_ > 0 && firstToLayOut_ < static_cast<int>(rows_.size()) &&
             rows_[static_cast<std::size_t>(firstToLayOut_)].laidOut);
    if (toLayOut_ == 0) firstToLayOut_ = static_cast<int>(rows_.size());
}

void SheetTextLayout::layOutThrough(int index) const {
    if (firstToLayOut_ > index) return;
    QTextBlock block = document()->findBlockByNumber(firstToLayOut_);
    while (firstToLayOut_ <= index && block.isValid())
        layOutNext(block);
}

void SheetTextLayout::layOutThroughY(Fixed y) const {
    if (firstToLayOut_ >= static_cast<int>(rows_.size())) return;
    QTextBlock block = document()->findBlockByNumber(firstToLayOut_);
    while (firstToLayOut_ < static_cast<int>(rows_.size()) && block.isValid() && top(firstToLayOut_) <= y)
        layOutNext(block);
}

void SheetTextLayout::layOutWhileIdle() {
    // Blocks looked at since may have been laid out already, the last ones too: the size is told all
    // the same.
    const int from = firstToLayOut_;
    const Fixed endBefore = end();
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document()->findBlockByNumber(firstToLayOut_);
    if (toLayOut_ > 0 && !block.isValid()) toLayOut_ = 0;
    while (toLayOut_ > 0 && block.isValid() && clock.elapsed() < 5) {
        for (int step = 0; step < 16 && toLayOut_ > 0 && block.isValid(); ++step)
            layOutNext(block);
    }
    tellSize();
    if (end() != endBefore) {
        movedLines_ = true;
        const double top = real(this->top(std::max(0, from - 1)));
        emit update(QRectF(0, top, static_cast<double>(INT_MAX), static_cast<double>(INT_MAX) - top));
    }
    if (toLayOut_ > 0)
        idle_.start();
    else
        emit laidOut();
}

void SheetTextLayout::tellSize() {
    const QSizeF size = this->size();
    if (size == reportedSize_) return;
    reportedSize_ = size;
    emit documentSizeChanged(size);
}

SheetTextLayout::Fixed SheetTextLayout::marginAbove(const QTextBlock& block) const {
    const QTextBlock previous = block.previous();
    if (!previous.isValid() || !block.isVisible()) return 0;
    double margin = std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    if (margin > 0 && paintDevice()) margin *= paintDevice()->logicalDpiY() / defaultDpi();
    return fixed(margin);
}

SheetTextLayout::Fixed SheetTextLayout::marginBelow(const QTextBlock& block) const {
    if (!block.isValid() || !block.isVisible()) return 0;
    double margin = block.blockFormat().bottomMargin();
    if (margin > 0 && paintDevice()) margin *= paintDevice()->logicalDpiY() / defaultDpi();
    return fixed(margin);
}

SheetTextLayout::Row SheetTextLayout::layOut(const QTextBlock& block) const {
    Row row;
    row.laidOut = true;
    QTextLayout* layout = block.layout();
    if (!block.isVisible()) return row;
    const QTextDocument* document = this->document();
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    const bool leftToRight = direction != Qt::RightToLeft;

    QTextOption option = document->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment)) alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || document->pageSize().width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool wrapsAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const double scale = deviceScale();
    Fixed extra = 0;
    if (document->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extra = fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    const Fixed indent = format.indent() == 0 ? 0 : fixed(format.indent() * scale * document->indentWidth());
    const Fixed leftMargin = fixed(format.leftMargin()) + (leftToRight ? indent : extra);
    const Fixed rightMargin = fixed(format.rightMargin()) + (leftToRight ? extra : indent);
    const Fixed frameRight = frame_.left + frame_.contentsWidth;
    const Fixed leftEdge = std::max(frame_.left, frame_.left + leftMargin);
    const Fixed rightEdge = std::min(frameRight, frameRight - rightMargin);

    Fixed y = 0;
    Fixed bottom = 0;
    bool firstLine = true;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLeadingIncluded(true);
        Fixed left = leftEdge;
        Fixed right = rightEdge;
        if (firstLine) {
            const Fixed textIndent = fixed(format.textIndent());
            (leftToRight ? left : right) += leftToRight ? textIndent : -textIndent;
            firstLine = false;
        }
        line.setLineWidth(real(right - left));
        if (fixed(line.naturalTextWidth()) > right - left) {
            // A glyph wider than the line: it gets the width it needs.
            line.setLineWidth(real(right - left));
            if (fixed(line.naturalTextWidth()) > right - left) {
                if (wrapsAnywhere) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    layout->setTextOption(option);
                }
                line.setLineWidth(std::max(line.naturalTextWidth(), real(right - left)));
                if (wrapsAnywhere) {
                    option.setWrapMode(QTextOption::WordWrap);
                    layout->setTextOption(option);
                }
            }
        }

        const double natural = std::ceil(line.ascent() + line.descent() + line.leading());
        const Fixed height = fixed(format.lineHeight(natural, scale));
        const Fixed lineBottom = fixed(format.lineHeight(line.height(), scale));
        Fixed adjustment = 0;
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
            adjustment = fixed(line.ascent() + std::max(line.leading(), 0.0)) - height * 4 / 5;
        else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
            adjustment = fixed(line.height()) - height;

        line.setPosition(QPointF(real(left - frame_.left), real(y - adjustment)));
        bottom = y + lineBottom;
        y += height;
        row.width = std::max(row.width, fixed(line.x() + line.naturalTextWidth()) + rightMargin);
    }
    row.span = std::max(y, bottom);
    row.laidOut = true;
    layout->endLayout();
    return row;
}

SheetTextLayout::Fixed SheetTextLayout::top(int index) const {
    if (known_ < index) {
        bottoms_.resize(rows_.size());
        for (int row = known_; row < index; ++row) {
            const Row& at = rows_[static_cast<std::size_t>(row)];
            bottoms_[static_cast<std::size_t>(row)] =
                (row == 0 ? frame_.top : bottoms_[static_cast<std::size_t>(row) - 1]) + at.before + at.span;
        }
        known_ = index;
    }
    const Fixed above = index == 0 ? frame_.top : bottoms_[static_cast<std::size_t>(index) - 1];
    return above + (static_cast<std::size_t>(index) < rows_.size()
                        ? rows_[static_cast<std::size_t>(index)].before
                        : 0);
}

SheetTextLayout::Fixed SheetTextLayout::end() const {
    if (rows_.empty()) return frame_.top;
    return frame_.top + height_ + trailing_;
}

int SheetTextLayout::blockAt(Fixed y) const {
    // The bottoms are added up as far as the first below y.
    const int rows = static_cast<int>(rows_.size());
    while (known_ < rows && (known_ == 0 || bottoms_[static_cast<std::size_t>(known_) - 1] <= y))
        top(known_ + 1);
    const auto known = bottoms_.begin() + known_;
    const auto below = std::upper_bound(bottoms_.begin(), known, y);
    int index = static_cast<int>(below - bottoms_.begin());
    if (index >= rows) return std::max(0, rows - 1);
    if (index > 0 && top(index) > y) --index;
    return index;
}

QTextLayout* SheetTextLayout::place(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    const int index = block.blockNumber();
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return layout;
    layOutThrough(index);
    if (layout->lineCount() == 0 && block.isVisible()) {
        // Its lines were let go of: laid out again, the same as before unless its text changed unnoticed.
        Row row = layOut(block);
        row.before = rows_[static_cast<std::size_t>(index)].before;
        setRow(index, row);
        known_ = std::min(known_, index);
    }
    layout->setPosition(QPointF(real(frame_.left), real(top(index))));
    return layout;
}

QSizeF SheetTextLayout::size() const {
    const Fixed widest =
        wide_.empty() ? frame_.contentsWidth : std::max(frame_.contentsWidth, wide_.rbegin()->first);
    return QSizeF(real(widest + frame_.marginWidth), real(end() + frame_.bottom));
}

QSizeF SheetTextLayout::documentSize() const {
    return size();
}

QRectF SheetTextLayout::frameBoundingRect(QTextFrame* frame) const {
    if (document()->pageSize().isNull() || frame != document()->rootFrame()) return QRectF();
    return QRectF(QPointF(0, 0), size());
}

QRectF SheetTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (document()->pageSize().isNull() || !block.isValid() || !block.isVisible()) return QRectF();
    const QTextLayout* layout = place(block);
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

void SheetTextLayout::documentChanged(int position, int /*charsRemoved*/, int charsAdded) {
    QTextDocument* document = this->document();
    const int count = document->blockCount();
    const int delta = count - static_cast<int>(rows_.size());
    const QTextBlock firstBlock = document->findBlock(position);
    QTextBlock lastBlock = document->findBlock(position + charsAdded);
    if (!lastBlock.isValid()) lastBlock = document->lastBlock();
    int first = firstBlock.blockNumber();
    const int last = std::max(first, lastBlock.blockNumber());
    const int lastBefore = last - delta;
    const Fixed trailingBefore = std::exchange(trailing_, marginBelow(document->lastBlock()));

    if (readFrame() || !firstBlock.isValid() || lastBefore < first - 1 ||
        lastBefore >= static_cast<int>(rows_.size())) {
        forgetAll(delta == 0);
        first = 0;
        movedLines_ = true;
    } else {
        // The changed blocks' rows take the place of the rows they were, to be laid out; the row after
        // them may stand at another margin.
        const auto row = [this](int index) -> Row& { return rows_[static_cast<std::size_t>(index)]; };
        const int oldEnd = std::min(lastBefore + 1, static_cast<int>(rows_.size()) - 1);
        Fixed before = 0;
        for (int index = first; index <= oldEnd; ++index) {
            before += row(index).before + row(index).span;
            if (index <= lastBefore && !row(index).laidOut) --toLayOut_;
        }
        if (delta == 0) {
            for (int index = first; index <= last; ++index)
                row(index).laidOut = false;
        } else {
            // The rows between stay where they are; only those past them move, once.
            for (int index = first; index <= lastBefore; ++index)
                tally(row(index), -1);
            if (delta > 0)
                rows_.insert(static_cast<std::size_t>(lastBefore + 1), static_cast<std::size_t>(delta));
            else
                rows_.erase(static_cast<std::size_t>(last + 1), static_cast<std::size_t>(lastBefore + 1));
            QTextBlock block = firstBlock;
            for (int index = first; index <= last && block.isValid(); ++index, block = block.next()) {
                row(index) = estimate(block);
                tally(row(index), 1);
            }
        }
        toLayOut_ += last - first + 1;
        if (firstToLayOut_ > first) firstToLayOut_ = first;
        known_ = std::min(known_, first);
        // A few lines are laid out at once, when those above them are.
        constexpr int atOnce = 256;
        if (last - first < atOnce) layOutThrough(last);
        if (const QTextBlock next = lastBlock.next(); next.isValid() && row(last + 1).laidOut) {
            Row moved = row(last + 1);
            moved.before = marginAbove(next);
            setRow(last + 1, moved);
        }
        Fixed after = 0;
        for (int index = first; index <= std::min(last + 1, count - 1); ++index)
            after += row(index).before + row(index).span;
        movedLines_ = delta != 0 || after != before || firstToLayOut_ <= last || trailing_ != trailingBefore;
    }
    if (toLayOut_ > 0 && !idle_.isActive()) idle_.start();

    tellSize();
    // From the line above the change, whose text may reach into it, down to the line below it, or to
    // the end when lines below moved.
    const int from = std::clamp(first - 1, 0, std::max(0, count - 1));
    const double top = real(this->top(from));
    const int below = std::clamp(last + 1, 0, std::max(0, count - 1));
    const double bottom = movedLines_ ? static_cast<double>(INT_MAX)
                                      : real(this->top(below) + rows_[static_cast<std::size_t>(below)].span);
    emit update(QRectF(0, top, static_cast<double>(INT_MAX), bottom - top));
}

void SheetTextLayout::draw(QPainter* painter, const PaintContext& context) {
    if (rows_.empty()) return;
    const QSizeF size = this->size();
    // Text stays inside the frame's side margins.
    const QRectF frameClip =
        QRectF(QPointF(0, 0), size).adjusted(frame_.leftMargin, 0, -frame_.rightMargin, 0);
    const bool clipped = context.clip.isValid();
    if (clipped)
        layOutThroughY(fixed(context.clip.bottom()));
    else
        layOutThrough(static_cast<int>(rows_.size()) - 1);
    int index = clipped ? std::max(0, blockAt(fixed(context.clip.top())) - 1) : 0;
    for (QTextBlock block = document()->findBlockByNumber(index);
         block.isValid() && static_cast<std::size_t>(index) < rows_.size(); block = block.next(), ++index) {
        // A line may reach above its block's top, by no more than the block is tall.
        if (clipped && real(top(index) - rows_[static_cast<std::size_t>(index)].span) > context.clip.bottom())
            break;
        if (!block.isVisible()) continue;
        QTextLayout* layout = place(block);
        QRectF bounds = layout->boundingRect();
        bounds.translate(layout->position());
        if (clipped && (bounds.bottom() < context.clip.y() || bounds.top() > context.clip.bottom())) continue;

        const QTextBlockFormat format = block.blockFormat();
        if (const QBrush background = format.background(); background != Qt::NoBrush) {
            painter->save();
            painter->setBrushOrigin(bounds.topLeft());
            painter->fillRect(bounds, background);
            painter->restore();
        }

        QList<QTextLayout::FormatRange> selections;
        const int start = block.position();
        const int length = block.length();
        for (const Selection& range : context.selections) {
            const int from = range.cursor.selectionStart() - start;
            const int to = range.cursor.selectionEnd() - start;
            if (from < length && to > 0 && to > from) {
                selections.append({from, to - from, range.format});
            } else if (!range.cursor.hasSelection() &&
                       range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                       block.contains(range.cursor.position())) {
                // A full-width selection marks the line the cursor is on.
                const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
                QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
                if (whole.start + whole.length == length - 1) ++whole.length;
                selections.append(whole);
            }
        }

        const QPen pen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, QPointF(), selections, clipped ? (context.clip & frameClip) : frameClip);
        const int caret = context.cursorPosition;
        if ((caret >= start && caret < start + length) ||
            (caret < -1 && !layout->preeditAreaText().isEmpty())) {
            const int at = caret < -1 ? layout->preeditAreaPosition() - (caret + 2) : caret - start;
            layout->drawCursor(painter, QPointF(), at, cursorWidth_);
        }
        painter->setPen(pen);
    }
}

int SheetTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    if (rows_.empty()) return -1;
    const double x = real(fixed(point.x()));
    const double y = real(fixed(point.y()));
    layOutThroughY(fixed(point.y()));
    // As Qt's layout finds it: the block the point is inside, else the end of the last block above it.
    int index = std::max(0, blockAt(fixed(point.y())) - 2);
    QTextBlock block = document()->findBlockByNumber(index);
    int position = block.position();
    Hit hit = Hit::before;
    const QTextLayout* hitLayout = nullptr;
    for (; block.isValid(); block = block.next(), ++index) {
        if (!block.isVisible()) continue;
        const QTextLayout* layout = place(block);
        QRectF text = layout->boundingRect();
        text.translate(layout->position());
        if (y < text.top() - block.blockFormat().topMargin()) break;
        if (y > text.bottom()) {
            const int after = block.position() + block.length();
            if (after > position) {
                position = after;
                hit = Hit::after;
            }
            continue;
        }
        const QPointF inside = QPointF(x, y) - layout->position();
        hit = Hit::inside;
        hitLayout = layout;
        int offset = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF rect = line.naturalTextRect();
            if (rect.top() > inside.y()) {
                offset = std::min(offset, line.textStart());
            } else if (rect.bottom() <= inside.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                if (rect.left() <= inside.x() && rect.right() >= inside.x()) hit = Hit::exact;
                offset =
                    line.xToCursor(inside.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                        : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position = block.position() + offset;
        break;
    }
    if (accuracy == Qt::ExactHit && hit != Hit::exact) return -1;
    int last = document()->rootFrame()->lastPosition();
    if (hitLayout && !hitLayout->preeditAreaText().isEmpty())
        last += static_cast<int>(hitLayout->preeditAreaText().length());
    return std::clamp(position, 0, last);
}

} // namespace vell
