// The edit road: keys, input methods and drops change the document, and the change is vetted by
// the edit gate when the event is done; text from the store is laid in without counting as an edit.

#include "LineRules/LineEditor.h"
#include "Settings/AppSettings.h"
#include "Settings/QtText.h"
#include "SheetEditor/CalcTextView.h"
#include "SheetEditor/CaretBlink.h"
#include "SheetEditor/EditorBeep.h"
#include "SheetEditor/EditorGeometry.h"
#include "SheetEditor/PendingChange.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace vell {

std::u16string CalcTextView::text16() const {
    return toU16(committed_);
}

std::u16string_view CalcTextView::text16View() const {
    return u16View(committed_);
}

std::optional<std::size_t> CalcTextView::utf8Offset(qsizetype offset) const {
    return mark_.moveTo(committed_, offset);
}

void CalcTextView::takeWhole(const QString& text) {
    committed_ = text;
    committedBytes_ = EditGate::utf8Size(u16View(committed_));
    mark_ = {};
}

void CalcTextView::replaceCommitted(qsizetype at, qsizetype removed, const QString& inserted) {
    mark_.keepBefore(committed_, at);
    const auto change =
        EditGate::utf8SizeChange(u16View(committed_), TextRange{at, removed}, u16View(inserted));
    committedBytes_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(committedBytes_) + change);
    committed_.replace(at, removed, inserted);
}

namespace {

// Whether the lines that [at, at + length) of the text lies on are longer than the editor's long-line limit.
bool onLongLine(QStringView text, qsizetype at, qsizetype length) {
    const qsizetype start = at > 0 ? text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1 : 0;
    qsizetype end = text.indexOf(QLatin1Char('\n'), at + length);
    if (end < 0) end = text.size();
    return EditorGeometry::hasLongLine(text.sliced(start, end - start));
}

} // namespace

// --- Text from the store -----------------------------------------------------------------------------

void CalcTextView::loadText(const QString& text) {
    pending_.drop();
    plan_.restyleAll();
    if (PendingChange::readDocument(*document()) != text) {
        // One edit that covers the whole document: the layout takes it as new and lays it out from the
        // top, a step at a time, instead of all at once. Every line takes its line height from the
        // first block and its plot room in the same edit; the highlighter colours them once.
        wrapForLongLines(EditorGeometry::hasLongLine(text));
        ownChange_ = true;
        QTextCursor edit(document());
        edit.beginEditBlock();
        document()->clear();
        setMargins();
        QTextCursor insert(document());
        insert.setBlockFormat(rows_.lineFormat(insert.blockFormat(), 0));
        insert.insertText(text);
        std::size_t index = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++index) {
            const double room = plotRoomOf(index);
            if (room == 0) continue;
            QTextBlockFormat format = block.blockFormat();
            format.setBottomMargin(room);
            QTextCursor(block).setBlockFormat(format);
        }
        edit.endEditBlock();
        ownChange_ = false;
    }
    takeWhole(text);
    setCaret(0, false);
    verticalScrollBar()->setValue(0);
    rememberSelection();
    updateCaretLine();
}

void CalcTextView::replaceText(const QString& text) {
    const QString current = PendingChange::readDocument(*document());
    pending_.drop();
    if (current != text) {
        // The document and the text last accepted agree but for a pending change this drops.
        takeWhole(current);
        replaceInPlace({PendingChange::between(current, text)});
    }
    if (committed_ != text) takeWhole(text);
    updateCaretLine();
}

bool CalcTextView::followChange(const TextChange& change, std::string_view after) {
    if (change.empty()) return true;
    // Counted on from the mark where the change lies past it: a key typed in another window, or an undo,
    // is found without reading the text from its start.
    const bool fromMark = mark_.byte <= change.spans.front().at;
    const auto replacements = PendingChange::inUnitsOf(committed_, change, after, fromMark ? mark_.unit : 0,
                                                       fromMark ? mark_.byte : 0);
    if (!replacements) return false;
    replaceInPlace(*replacements);
    updateCaretLine();
    return true;
}

void CalcTextView::replaceInPlace(const std::vector<PendingChange::Replacement>& replacements) {
    pending_.drop();
    if (replacements.empty()) return;
    TextChange change;
    for (const PendingChange::Replacement& each : replacements)
        change.spans.push_back({static_cast<std::size_t>(each.at), static_cast<std::size_t>(each.removed),
                                static_cast<std::size_t>(each.inserted.size()),
                                each.inserted.endsWith(u'\n')});
    const auto follow = [&](int place) {
        const bool beginsLine = place == 0 || (place <= committed_.size() && committed_[place - 1] == u'\n');
        return static_cast<int>(change.follow(static_cast<std::size_t>(place), beginsLine));
    };
    // What keeps its place: the selection, and the line at the top of the view with how far into it the
    // view begins.
    const QTextCursor before = textCursor();
    const Selection selection{follow(before.anchor()), follow(before.position())};
    const double top = verticalScrollBar()->value();
    const QTextBlock topBlock = rows_.blockAtHeight(top);
    const double topOffset = document()->documentLayout()->blockBoundingRect(topBlock).top() - top;
    const int topPlace = follow(topBlock.position());

    // Only the lines the replacements touch can have become long.
    bool longLine = false;
    for (auto each = replacements.rbegin(); each != replacements.rend(); ++each) {
        replaceCommitted(each->at, each->removed, each->inserted);
        longLine = longLine || onLongLine(committed_, each->at, each->inserted.size());
    }
    if (longLine) wrapForLongLines(true);
    // The new lines take their line height and plot room in the same edit, so that the layout follows
    // once for all of them.
    ownChange_ = true;
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (auto each = replacements.rbegin(); each != replacements.rend(); ++each) {
        QTextCursor span(document());
        span.setPosition(static_cast<int>(each->at));
        span.setPosition(static_cast<int>(each->at + each->removed), QTextCursor::KeepAnchor);
        if (each->inserted.isEmpty())
            span.removeSelectedText();
        else
            span.insertText(each->inserted);
        const QTextBlock end =
            document()->findBlock(static_cast<int>(each->at + each->inserted.size())).next();
        QTextBlock block = document()->findBlock(static_cast<int>(each->at));
        for (auto line = static_cast<std::size_t>(block.blockNumber()); block.isValid() && block != end;
             block = block.next(), ++line) {
            const double room = plotRoomOf(line);
            if (!rows_.hasLineFormat(block, room))
                QTextCursor(block).setBlockFormat(rows_.lineFormat(block.blockFormat(), room));
        }
    }
    edit.endEditBlock();
    ownChange_ = false;

    setTextSelection(selection);
    restore(ViewAnchor{document()->findBlock(topPlace).blockNumber(), topOffset, false});
    rememberSelection();
}

// --- The edit road -----------------------------------------------------------------------------------

void CalcTextView::noteChange(int position, int removed, int added) {
    if (ownChange_) return;
    // A change made outside an event of this view (a menu action calling paste()) is vetted once the
    // caller is done.
    if (pending_.note(position, removed, added) && eventDepth_ == 0)
        QMetaObject::invokeMethod(this, &CalcTextView::vetPendingChange, Qt::QueuedConnection);
}

void CalcTextView::rememberSelection() {
    // The selection a refused change puts back: the last one seen before a change began.
    if (pending_.isPending() || ownChange_) return;
    const QTextCursor cursor = textCursor();
    selectionBefore_ = Selection{cursor.anchor(), cursor.position()};
}

void CalcTextView::vetPendingChange() {
    if (!pending_.isPending()) return;
    const Selection before = selectionBefore_;
    struct Remember {
        CalcTextView* view;
        ~Remember() { view->rememberSelection(); }
    } remember{this};
    const std::optional<PendingChange::Replacement> change = pending_.take(*document(), committed_);
    if (!change) {
        updateCaretLine();
        return;
    }
    const qsizetype prefix = change->at;
    const qsizetype removed = change->removed;
    const qsizetype added = change->inserted.size();
    const QString& insertion = change->inserted;

    const EditGate::Options options{.lockedLines = lockedLines_, .groupsDigits = settings_.groupsDigits()};
    const EditGate::Decision decision = EditGate::vet(u16View(committed_), TextRange{prefix, removed},
                                                      u16View(insertion), options, committedBytes_);
    switch (decision.verdict) {
    case EditGate::Verdict::allow: {
        const Edit edit{prefix, committed_.mid(prefix, removed), insertion};
        replaceCommitted(prefix, removed, insertion);
        updateCaretLine();
        emit textEdited(edit);
        return;
    }
    case EditGate::Verdict::refuse:
    case EditGate::Verdict::tooLarge:
        replaceSpan(static_cast<int>(prefix), static_cast<int>(added), committed_.mid(prefix, removed));
        setTextSelection(before);
        refused(decision.verdict);
        return;
    case EditGate::Verdict::replace: {
        replaceSpan(static_cast<int>(prefix), static_cast<int>(added), committed_.mid(prefix, removed));
        replaceSpan(static_cast<int>(decision.range.location), static_cast<int>(decision.range.length),
                    fromU16(decision.text));
        const Edit edit{decision.range.location,
                        committed_.mid(decision.range.location, decision.range.length),
                        fromU16(decision.text)};
        replaceCommitted(decision.range.location, decision.range.length, edit.inserted);
        setCaret(decision.caret, true);
        emit textEdited(edit);
        return;
    }
    }
}

void CalcTextView::refused(EditGate::Verdict verdict) {
    lastChangeRefused_ = true;
    // A long line that was pasted or dropped set rows to break anywhere; it is gone again.
    if (wordWrapMode() == QTextOption::WrapAnywhere)
        wrapForLongLines(EditorGeometry::hasLongLine(committed_));
    EditorBeep::sound();
    if (verdict == EditGate::Verdict::tooLarge) emit tooLargeEditRefused();
}

void CalcTextView::replaceSpan(int from, int length, const QString& text) {
    ownChange_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(from + length, QTextCursor::KeepAnchor);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    ownChange_ = false;
    rememberSelection();
}

void CalcTextView::setTextSelection(Selection selection) {
    QTextCursor cursor = textCursor();
    const int end = static_cast<int>(committed_.size());
    cursor.setPosition(std::clamp(selection.anchor, 0, end));
    cursor.setPosition(std::clamp(selection.position, 0, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool CalcTextView::typeText(const QString& text) {
    if (EditorGeometry::hasLongLine(text)) wrapForLongLines(true);
    lastChangeRefused_ = false;
    ++eventDepth_;
    QTextCursor cursor = textCursor();
    cursor.insertText(PendingChange::normalized(text));
    setTextCursor(cursor);
    --eventDepth_;
    if (eventDepth_ == 0) vetPendingChange();
    return !lastChangeRefused_;
}

void CalcTextView::insertNewline() {
    const std::u16string indent = LineEditor::newlineIndent(text16View(), caretPosition());
    typeText(QStringLiteral("\n") + fromU16(indent));
}

bool CalcTextView::replaceWhole(const std::u16string& text, std::int64_t caret) {
    const std::u16string current = text16();
    const EditGate::Options options{lockedLines_, true, settings_.groupsDigits()};
    const EditGate::Decision decision = EditGate::vet(
        current, TextRange{0, static_cast<std::int64_t>(current.size())}, text, options, committedBytes_);
    if (decision.verdict == EditGate::Verdict::refuse || decision.verdict == EditGate::Verdict::tooLarge) {
        refused(decision.verdict);
        return false;
    }
    std::u16string result = current;
    std::int64_t caretAfter = caret;
    if (decision.verdict == EditGate::Verdict::allow) {
        result = text;
    } else {
        result.replace(static_cast<std::size_t>(decision.range.location),
                       static_cast<std::size_t>(decision.range.length), decision.text);
        caretAfter = decision.caret;
    }
    const QString replaced = fromU16(result);
    if (replaced == committed_) return false;
    replaceText(replaced);
    setCaret(caretAfter, true);
    emit textEdited(std::nullopt);
    return true;
}

bool CalcTextView::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::InputMethod)
        caretBlink_->input();
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) {
        readLayoutDevice();
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Undo and redo belong to the document store: let the window's actions have the keys.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return false;
        }
    }
    ++eventDepth_;
    const bool handled = QTextEdit::event(event);
    --eventDepth_;
    if (eventDepth_ == 0) vetPendingChange();
    return handled;
}

bool CalcTextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel) caretBlink_->input();
    if (event->type() == QEvent::Leave && answers_.hover(std::nullopt)) viewport()->update();
    ++eventDepth_;
    const bool handled = QTextEdit::viewportEvent(event);
    --eventDepth_;
    if (eventDepth_ == 0) vetPendingChange();
    return handled;
}

void CalcTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        emit undoRequested();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        emit redoRequested();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With any modifier: Shift+Return would otherwise put a line separator inside the line.
        insertNewline();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CalcTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->preeditString().isEmpty()) {
        // A composition that would land on a locked line is never shown: whatever preedit shows goes,
        // the input method drops the rest, and a commit it still sends is refused like typing.
        const QTextCursor cursor = textCursor();
        const TextRange range{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        if (LineEditor::editTouchesLockedLine(text16View(), range, lockedLines_)) {
            QInputMethodEvent cleared;
            cleared.setCommitString(PendingChange::normalized(event->commitString()),
                                    event->replacementStart(), event->replacementLength());
            QTextEdit::inputMethodEvent(&cleared);
            if (cleared.commitString().isEmpty()) EditorBeep::sound();
            QGuiApplication::inputMethod()->reset();
            event->accept();
            return;
        }
    }
    // The document reports a commit as a change of its whole line (the preedit area goes with it), so
    // the edit would look like a new line in place of the old; where the commit went is known here.
    const int commitFrom =
        std::max(0, textCursor().selectionStart() + std::min(0, event->replacementStart()));
    const QString commit = PendingChange::normalized(event->commitString());
    if (commit == event->commitString()) {
        QTextEdit::inputMethodEvent(event);
    } else {
        QInputMethodEvent copy(event->preeditString(), event->attributes());
        copy.setCommitString(commit, event->replacementStart(), event->replacementLength());
        QTextEdit::inputMethodEvent(&copy);
    }
    if (pending_.isPending() && !commit.isEmpty()) pending_.committedAt(commitFrom);
}

QVariant CalcTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    QVariant value = QTextEdit::inputMethodQuery(query);
    if ((query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) && value.canConvert<QRectF>()) {
        QRectF rect = value.toRectF();
        if (rect.width() < EditorGeometry::caretWidth) rect.setWidth(EditorGeometry::caretWidth);
        value = rect;
    }
    return value;
}

void CalcTextView::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    if (EditorGeometry::hasLongLine(source->text())) wrapForLongLines(true);
    QTextCursor cursor = textCursor();
    cursor.insertText(PendingChange::normalized(source->text()));
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace vell
