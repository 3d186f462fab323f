#include "SheetEditor/TooLargeEditNote.h"

#include "Document/SheetSize.h"

#include <QTimer>

namespace vell {

TooLargeEditNote::TooLargeEditNote(Appearance& appearance, QWidget* parent)
    : NoticeBar(Kind::warning, appearance, parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("tooLargeEditNote"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setSingleShot(true);
    timer_->setInterval(shownFor);
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
}

void TooLargeEditNote::showRefusal(const QRect& caret) {
    caret_ = caret;
    // Shown, it is announced as a warning: the keyboard stays in the editor.
    setText(QString::fromStdString(SheetSize::refusalMessage()));
    place(area_);
    raise();
    timer_->start();
}

void TooLargeEditNote::place(const QRect& area) {
    area_ = area;
    if (area.isEmpty()) return;
    const int height = hasHeightForWidth() ? heightForWidth(area.width()) : sizeHint().height();
    QRect placed(area.left(), area.bottom() + 1 - height, area.width(), height);
    // Typing goes on where the caret is: the note keeps off its rows (the caret may be no wider than 0).
    if (caret_.height() > 0 && placed.top() <= caret_.bottom() && caret_.top() <= placed.bottom())
        placed.moveTop(area.top());
    setGeometry(placed);
}

} // namespace vell
