#pragma once

// What a screen reader reads of a sheet's text view: the text, the caret and the selection as of any
// text editor, each character where the view draws it (also on a line the view has not scrolled to
// yet), edits through the view's own edit gate, and as the view's description the answer of the caret's
// line (CalcTextView::caretLineSummary); each run's font and colours as the view draws them, which the
// highlighter keeps on the lines' layouts, not in the text. Qt's own editor interface reads where each
// line was last laid, which the sheet's layout keeps current only for the lines it draws.

#include <QAccessibleWidget>
#include <QTextCharFormat>

namespace vell {

class CalcTextView;

class EditorAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
public:
    explicit EditorAccessible(CalcTextView& view);

    // Every text view of the application is read through one of these; once is enough.
    static void install();

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // --- QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // --- QAccessibleEditableTextInterface: typed as the keyboard would type it
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    CalcTextView& view() const;
    // A cursor of the view's text from one offset to the other, each kept within the text.
    QTextCursor range(int startOffset, int endOffset) const;
    // The font and colours of text in that format, as a screen reader reads them.
    QString readAloud(const QTextCharFormat& format) const;
};

} // namespace vell
