#include "SheetEditor/EditorAccessible.h"

#include "Appearance/Appearance.h"
#include "SheetEditor/CalcTextView.h"
#include "SheetEditor/EditorPalette.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace vell {

namespace {

QAccessibleInterface* viewInterface(const QString&, QObject* object) {
    if (auto* view = qobject_cast<CalcTextView*>(object)) return new EditorAccessible(*view);
    return nullptr;
}

} // namespace

EditorAccessible::EditorAccessible(CalcTextView& view)
    : QAccessibleWidget(&view, QAccessible::EditableText) {}

void EditorAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(&viewInterface);
        return true;
    }();
    static_cast<void>(installed);
}

CalcTextView& EditorAccessible::view() const {
    return *static_cast<CalcTextView*>(widget());
}

QAccessible::State EditorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !view().isReadOnly();
    state.readOnly = view().isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

QString EditorAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Description:
        return view().caretLineSummary();
    case QAccessible::Value:
        return view().text();
    default:
        return QAccessibleWidget::text(kind);
    }
}

void* EditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QTextCursor EditorAccessible::range(int startOffset, int endOffset) const {
    QTextCursor cursor(view().document());
    const int last = characterCount();
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    return cursor;
}

// --- Selection and caret -----------------------------------------------------------------------------

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = view().textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int EditorAccessible::selectionCount() const {
    return view().textCursor().hasSelection() ? 1 : 0;
}

void EditorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = view().textCursor();
    cursor.clearSelection();
    view().setTextCursor(cursor);
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    view().setTextCursor(range(startOffset, endOffset));
}

int EditorAccessible::cursorPosition() const {
    return view().textCursor().position();
}

void EditorAccessible::setCursorPosition(int position) {
    view().setCaret(position, true);
}

// --- Text --------------------------------------------------------------------------------------------

QString EditorAccessible::text(int startOffset, int endOffset) const {
    return range(startOffset, endOffset).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString EditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    QTextCursor cursor = range(offset, offset);
    auto [from, to] = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    cursor.setPosition(std::max(0, from - 1));
    std::tie(from, to) = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    *startOffset = from;
    *endOffset = to;
    return text(from, to);
}

QString EditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    QTextCursor cursor = range(offset, offset);
    auto [from, to] = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    cursor.setPosition(std::min(characterCount(), to));
    std::tie(from, to) = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    *startOffset = from;
    *endOffset = to;
    return text(from, to);
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
    const QTextCursor cursor = range(offset, offset);
    const auto [from, to] = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    *startOffset = from;
    *endOffset = to;
    return text(from, to);
}

int EditorAccessible::characterCount() const {
    return std::max(0, view().document()->characterCount() - 1);
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const int count = characterCount();
    if (offset == -2) offset = cursorPosition();
    // Past the last character (where the caret may stand) reads as the last one.
    if (offset == -1 || offset == count) offset = std::max(0, count - 1);
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return {};
    }
    const QTextDocument& document = *view().document();
    const QTextBlock block = document.findBlock(offset);
    const int inBlock = offset - block.position();
    // The run in the block that the offset lies in, the line's end on its own: its colours are the
    // highlighter's, set on the line's layout over the text's own format.
    int from = 0;
    int to = std::max(1, block.length() - 1);
    QTextCharFormat format = QTextCursor(block).charFormat();
    if (inBlock >= block.length() - 1) {
        from = block.length() - 1;
        to = block.length();
    } else if (block.layout()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.start <= inBlock && inBlock < range.start + range.length) {
                from = range.start;
                to = range.start + range.length;
                format.merge(range.format);
            } else if (range.start + range.length <= inBlock) {
                from = std::max(from, range.start + range.length);
            } else {
                to = std::min(to, range.start);
            }
        }
    }
    *startOffset = block.position() + from;
    *endOffset = std::min(count, block.position() + to);
    return readAloud(format);
}

QString EditorAccessible::readAloud(const QTextCharFormat& format) const {
    // As the text's attributes of IAccessible2 read, which Qt's bridges turn into AT-SPI's: "key:value;".
    const QFont font = format.font().resolve(view().editorFont());
    const bool dark = view().appearance().isDark();
    const auto rgb = [](const QColor& colour) {
        return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    };
    QString family = font.families().value(0, font.family());
    for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'})
        family.replace(special, QStringLiteral("\\") + special);
    const QColor ink = format.foreground().style() == Qt::SolidPattern ? format.foreground().color()
                                                                       : EditorPalette::text.resolve(dark);
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    const char* style = font.style() == QFont::StyleItalic    ? "italic"
                        : font.style() == QFont::StyleOblique ? "oblique"
                                                              : "normal";
    return QStringLiteral("font-family:%1;font-size:%2pt;font-weight:%3;font-style:%4;color:%5;"
                          "background-color:%6;")
        .arg(family, QString::number(points), QString::number(font.weight()), QLatin1String(style), rgb(ink),
             rgb(EditorPalette::background.resolve(dark)));
}

// --- Geometry ----------------------------------------------------------------------------------------

QRect EditorAccessible::characterRect(int offset) const {
    const int count = characterCount();
    if (offset < 0 || offset > count) return {};
    // Where the view draws the caret before the character, as wide as the way to the next one on the
    // same row; asking the view lays the line out where it stands.
    const QTextCursor at = range(offset, offset);
    QRect rect = view().cursorRect(at);
    int width = QFontMetrics(view().editorFont()).averageCharWidth();
    if (offset < count && view().document()->characterAt(offset) != QChar::ParagraphSeparator) {
        const QRect next = view().cursorRect(range(offset + 1, offset + 1));
        if (next.top() == rect.top() && next.left() > rect.left()) width = next.left() - rect.left();
    }
    rect.setWidth(std::max(1, width));
    rect.moveTopLeft(view().viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inside = view().viewport()->mapFromGlobal(point);
    if (!view().viewport()->rect().contains(inside)) return -1;
    return view().cursorForPosition(inside).position();
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    const QRect first = view().cursorRect(range(startIndex, startIndex));
    const QRect last = view().cursorRect(range(endIndex, endIndex));
    const int height = view().viewport()->height();
    // The end brought up into sight, but never the start out of it.
    int shift = last.bottom() >= height ? last.bottom() - height + 1 : 0;
    if (first.top() - shift < 0) shift = first.top();
    if (shift != 0) view().verticalScrollBar()->setValue(view().verticalScrollBar()->value() + shift);
}

// --- Edits -------------------------------------------------------------------------------------------

void EditorAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void EditorAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (view().isReadOnly()) return;
    view().setTextCursor(range(startOffset, endOffset));
    view().typeText(text);
}

} // namespace vell
