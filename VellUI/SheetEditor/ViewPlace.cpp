#include "SheetEditor/ViewPlace.h"

#include "SheetEditor/SheetRows.h"
#include "SheetEditor/SheetTextLayout.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace vell {

void ViewPlace::attach(SheetTextLayout& layout) {
    layout_ = &layout;
    // A held place follows each size the layout tells as it settles, and is let go of once it is done.
    QObject::connect(&layout, &QAbstractTextDocumentLayout::documentSizeChanged, &view_, [this] {
        if (held_) scrollToHeld();
    });
    QObject::connect(&layout, &SheetTextLayout::laidOut, &view_, [this] {
        if (!held_) return;
        scrollToHeld();
        held_.reset();
    });
    QObject::connect(view_.verticalScrollBar(), &QAbstractSlider::valueChanged, &view_, [this](int value) {
        if (!held_ || value == scrolledTo_) return;
        // The bar keeping inside a range the layout shrank is no scroll of the reader's.
        const QScrollBar* bar = view_.verticalScrollBar();
        if ((value == bar->maximum() && scrolledTo_ > value) ||
            (value == bar->minimum() && scrolledTo_ < value))
            return;
        held_.reset();
    });
}

ViewPlace::Anchor ViewPlace::now() const {
    return in(view_.viewport()->height());
}

ViewPlace::Anchor ViewPlace::in(double viewportHeight) const {
    if (held_) return *held_;
    const double scroll = view_.verticalScrollBar()->value();
    const QTextCursor cursor = view_.textCursor();
    if (const QRect caret = view_.cursorRect(cursor); caret.top() >= 0 && caret.bottom() < viewportHeight) {
        const QTextBlock block = cursor.block();
        return {block.blockNumber(), layout_->blockBoundingRect(block).top() - scroll, true};
    }
    const QTextBlock block = rows_.blockAtHeight(scroll);
    return {block.blockNumber(), layout_->blockBoundingRect(block).top() - scroll, false};
}

void ViewPlace::restore(const Anchor& anchor) {
    held_ = anchor;
    scrollToHeld();
    if (layout_->isLaidOut()) held_.reset();
}

void ViewPlace::scrollToHeld() {
    const Anchor anchor = *held_;
    const QTextDocument& document = *view_.document();
    const int last = std::max(0, document.blockCount() - 1);
    const QTextBlock block =
        document.findBlockByNumber(static_cast<int>(std::clamp<std::int64_t>(anchor.line, 0, last)));
    // Asked where the line stands, the layout lays out every line above it; the size they make is
    // told, so that the scroll bar reaches where the line now stands.
    double value = layout_->blockBoundingRect(block).top() - anchor.offset;
    layout_->tellSize();
    if (anchor.caret) {
        // Its line wrapped into more rows, the caret may have gone below the view's bottom.
        const QRect caret = view_.cursorRect();
        const double top = caret.top() + view_.verticalScrollBar()->value();
        const double height = view_.viewport()->height();
        if (top + caret.height() > value + height) value = top + caret.height() - height;
        if (top < value) value = top;
    }
    scrolledTo_ = static_cast<int>(std::lround(value));
    view_.verticalScrollBar()->setValue(scrolledTo_);
}

} // namespace vell
