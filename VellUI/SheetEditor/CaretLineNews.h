#pragma once

// What a screen reader is told of the caret's line (CalcTextView::caretLineSummary): the view's
// description, told as changed when the caret went to another line, once the view has told the move (a
// reader says the line first, then its answer), and when the answer changed; never twice alike.
//
// Qt's AT-SPI bridge tells a change of description without the description: it sends the object in its
// place, which readers such as Orca refuse to speak. Where that bridge is connected, the change goes on
// its connection in the form readers take, with the description itself; elsewhere through Qt.

#include <QString>
#include <functional>

class QWidget;

namespace vell {

class CaretLineNews {
public:
    // `summary` says the caret's line as the view's description reads it; `told` hears each one told.
    CaretLineNews(QWidget& view, std::function<QString()> summary, std::function<void(const QString&)> told);

    // After the events under way: the caret went to another line.
    void tellSoon();
    // Tells the summary if it is not the one told last; whether it did.
    bool tell();
    const QString& told() const { return told_; }

    // Tells a screen reader that the widget's description is now `description`.
    static void describedAs(QWidget& widget, const QString& description);

private:
    QWidget& view_;
    std::function<QString()> summary_;
    std::function<void(const QString&)> toldTo_;
    QString told_;
    bool soon_ = false;
};

} // namespace vell
