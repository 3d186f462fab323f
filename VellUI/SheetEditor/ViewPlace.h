#pragma once

// Where a text view stands in its sheet, and the place it keeps while the layout settles: the caret's
// line while the caret is in sight, else the line at the view's top, held there as the heights of the
// other lines are laid out anew a few milliseconds at a time.

#include <QObject>
#include <cstdint>
#include <optional>
#include <utility>

class QTextEdit;

namespace vell {

class SheetRows;
class SheetTextLayout;

class ViewPlace {
public:
    // A line, and how far its top lies below the view's top (negative: above it).
    struct Anchor {
        std::int64_t line = 0;
        double offset = 0;
        // The line is the caret's: the caret stays in sight.
        bool caret = false;
    };

    // The view and the rows must outlive the place.
    ViewPlace(QTextEdit& view, const SheetRows& rows) : view_(view), rows_(rows) {}

    // Follows the layout's sizes while a place is held, and lets go once it has laid out every line or
    // the reader scrolled.
    void attach(SheetTextLayout& layout);

    // The place while the viewport is that tall; while a place is held, that place.
    Anchor in(double viewportHeight) const;
    Anchor now() const;
    // Scrolls the anchor's line back to where it stood and holds it there while the layout settles.
    void restore(const Anchor& anchor);
    // Moving the caret, scrolling and a new text let go.
    void letGo() { held_.reset(); }

    // Plots switched on or off: the place before, kept until the restyle that gives or takes their room.
    void keepForPlots() {
        if (!beforePlots_) beforePlots_ = now();
    }
    void restoreAfterPlots() {
        if (beforePlots_) restore(*std::exchange(beforePlots_, std::nullopt));
    }
    void forgetPlots() { beforePlots_.reset(); }

private:
    void scrollToHeld();

    QTextEdit& view_;
    const SheetRows& rows_;
    SheetTextLayout* layout_ = nullptr;
    std::optional<Anchor> held_;
    // The scroll position last asked for to keep the held place.
    int scrolledTo_ = 0;
    std::optional<Anchor> beforePlots_;
};

} // namespace vell
