#pragma once

// The notice over the editor after an edit was refused because the sheet would have become too large
// to edit: a warning strip like every other notice, in the interface language, that says so for a few
// seconds and then goes. It never takes the keyboard or the mouse, so typing goes on.

#include "Dialogs/NoticeBar.h"

#include <chrono>

class QTimer;

namespace vell {

class Appearance;

class TooLargeEditNote : public NoticeBar {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds shownFor{4000};

    explicit TooLargeEditNote(Appearance& appearance, QWidget* parent = nullptr);

    // Shows the note, for another while when it is up already, clear of the caret (a rectangle of the
    // parent's).
    void showRefusal(const QRect& caret);
    // Where it sits: across the bottom of that area of its parent, or across its top when the caret lies
    // on the rows at the bottom.
    void place(const QRect& area);

private:
    QTimer* timer_;
    QRect area_;
    QRect caret_;
};

} // namespace vell
