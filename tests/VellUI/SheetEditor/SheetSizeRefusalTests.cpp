// An edit that would take a sheet past the size it can be edited at is refused whole, by every road an
// edit takes into the editor: the beep of a locked line, the text as it was, and a short note that says
// why and leaves the keyboard where it is.

#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Document/SheetSize.h"
#include "Keypad/EditorCommands.h"
#include "SheetEditor/EditorGeometry.h"
#include "SheetEditor/SheetEditorFixture.h"
#include "SheetEditor/TooLargeEditNote.h"
#include "Support/Contrast.h"
#include "Support/SameText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string_view>

namespace vell::testsupport {
namespace {

constexpr std::size_t lineLimit = SheetSize::maxLineBytes;

// A note of exactly that many bytes.
std::string noteOfBytes(std::size_t bytes) {
    return "// " + std::string(bytes - 3, 'a');
}

// A quoted text, whose answer is itself, of exactly that many bytes.
std::string quotedOfBytes(std::size_t bytes) {
    return "\"" + std::string(bytes - 2, 'q') + "\"";
}

class SheetSizeRefusal : public SheetEditorTest {
protected:
    static TooLargeEditNote* refusalNote(const Window& window) {
        return window.editor->findChild<TooLargeEditNote*>(QStringLiteral("tooLargeEditNote"));
    }

    static void drop(CalcTextView& view, QPointF at, const QString& text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &dropped);
    }

    static QPointF answerOf(const CalcTextView& view, std::int64_t line) {
        return pointOnLine(view, line, view.viewport()->width() - 60);
    }
};

// The editor keeps the sheet's size as keys change it, from its own keys, another window's, an undo and
// text laid in anew, among characters of every width: what it keeps must leave the limit where the
// whole text puts it, to the byte.
TEST_F(SheetSizeRefusal, TheSizeKeptThroughEveryKindOfEditLeavesTheLimitWhereItWas) {
    // Lines of 1,000 bytes with wide characters, up to some 600 bytes short of the sheet's limit.
    const std::string line = "// あ😀é " + std::string(1000 - 14, 'x') + "\n";
    std::string text;
    while (text.size() + 1600 < SheetSize::maxSheetBytes)
        text += line;
    openSheets({text + "1 + 1"});
    Window& window = openWindow();
    Window& other = openWindow();
    CalcTextView& view = window.view();
    const auto commit = [](CalcTextView& into, const QString& typed) {
        QInputMethodEvent event;
        event.setCommitString(typed);
        QCoreApplication::sendEvent(&into, &event);
    };
    // After "// あ😀é" of the first line.
    setCaret(view, 7);
    commit(view, QStringLiteral("😀é"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    commit(view, QStringLiteral("あ"));
    setCaret(other.view(), 1003);
    commit(other.view(), QStringLiteral("😀あ"));
    settle();
    QTest::keyClick(&other.view(), Qt::Key_Backspace);
    settle();
    setCaret(view, static_cast<int>(view.text().indexOf(QLatin1Char('x'), 2000)));
    QTest::keyClick(&view, Qt::Key_Delete);
    commit(view, QStringLiteral("ééé"));
    settle();
    window.session->undo();
    settle();
    ASSERT_EQ(view.text().toStdString(), sheetText());
    ASSERT_FALSE(SheetSize::tooLargeToEdit(sheetText()));
    const std::size_t room = SheetSize::maxSheetBytes - sheetText().size();

    setCaret(view, static_cast<int>(view.text().size()));
    beeps = 0;
    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(room + 1), QLatin1Char('z')));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(beeps, 1) << "one byte past the limit";
    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(room - 1), QLatin1Char('z')));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&view, 'z');
    settle();
    EXPECT_EQ(beeps, 1) << "up to the limit";
    EXPECT_EQ(sheetText().size(), SheetSize::maxSheetBytes);
    QTest::keyClick(&view, 'z');
    commit(view, QStringLiteral("é"));
    settle();
    EXPECT_EQ(beeps, 3) << "past it again";
    // Taking a wide character out (the first line's あ) makes room for as many bytes.
    setCaret(view, 4);
    QTest::keyClick(&view, Qt::Key_Backspace);
    const std::size_t freed = SheetSize::maxSheetBytes - sheetText().size();
    EXPECT_EQ(freed, 3u);
    commit(view, QStringLiteral("é"));
    QTest::keyClick(&view, 'z');
    settle();
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(sheetText().size(), SheetSize::maxSheetBytes);
    EXPECT_EQ(view.text().toStdString(), sheetText());
}

TEST_F(SheetSizeRefusal, EveryRoadPastTheLimitIsRefusedWhole) {
    const std::string sheetStart = "1 + 1\n";
    const QString pasted = QString::fromStdString(noteOfBytes(68 * 1024));
    std::vector<QString> drags;
    const std::string halves = noteOfBytes(lineLimit / 2 + 8) + "\n" + noteOfBytes(lineLimit / 2 + 8);
    const int secondHalf = static_cast<int>(sheetStart.size() + lineLimit / 2 + 8 + 1);
    struct Case {
        const char* what;
        std::string text;
        std::function<void(Window&)> act;
        bool refused = true;
        // Where the caret stands before and after; -1 for the end of the text.
        int caret = -1;
    };
    const auto key = [](char typed) {
        return [typed](Window& window) { QTest::keyClick(&window.view(), typed); };
    };
    const Case cases[] = {
        {"a letter typed past the line's limit", sheetStart + noteOfBytes(lineLimit), key('b')},
        {"a letter typed up to it", sheetStart + noteOfBytes(lineLimit - 1), key('b'), false},
        {"a kana committed past it by its bytes in UTF-8", sheetStart + noteOfBytes(lineLimit - 2),
         [](Window& window) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("あ"));
             QCoreApplication::sendEvent(&window.view(), &commit);
         }},
        {"one more digit in a line of 65,536 digits", sheetStart + std::string(lineLimit, '1'), key('1')},
        {"a digit whose grouping commas would pass the limit", sheetStart + std::string(60000, '1'),
         key('1')},
        {"a paste of a 68 KB line", sheetStart,
         [&pasted](Window& window) {
             QApplication::clipboard()->setText(pasted);
             QTest::keyClick(&window.view(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"a drop of it", sheetStart,
         [&pasted](Window& window) { drop(window.view(), pointOnLine(window.view(), 1, 100), pasted); }},
        {"Backspace joining two lines into one too long", sheetStart + halves,
         [](Window& window) { QTest::keyClick(&window.view(), Qt::Key_Backspace); }, true, secondHalf},
        {"a key of the keypad or a catalog", sheetStart + noteOfBytes(lineLimit - 4),
         [](Window& window) {
             EditorCommands commands;
             window.editor->takeCommands(commands);
             emit commands.insertSnippet(InsertSnippet{"sqrt()", 1, false});
         }},
        {"the sign toggle", sheetStart + std::string(lineLimit, '1'),
         [](Window& window) { window.editor->toggleSign(); }},
        {"a click on an answer", sheetStart + quotedOfBytes(lineLimit),
         [](Window& window) { click(window.view(), answerOf(window.view(), 0)); }},
        {"dragging out the answer of a line it would have to name", sheetStart + quotedOfBytes(lineLimit),
         [&drags](Window& window) {
             window.view().runDrag = [&drags](QDrag* drag, Qt::DropActions) {
                 drags.push_back(drag->mimeData()->text());
                 drag->deleteLater();
             };
             const QPointF start = answerOf(window.view(), 1);
             mouse(window.view(), QEvent::MouseButtonPress, start);
             mouse(window.view(), QEvent::MouseMove, start + QPointF(10, 0));
             mouse(window.view(), QEvent::MouseButtonRelease, start + QPointF(10, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openSheets({c.text});
        Window& window = openWindow();
        CalcTextView& view = window.view();
        const int before = c.caret < 0 ? static_cast<int>(view.text().size()) : c.caret;
        setCaret(view, before);
        beeps = 0;
        c.act(window);
        settle();
        if (!c.refused) {
            EXPECT_EQ(beeps, 0);
            EXPECT_TRUE(sameText(sheetText(), c.text + "b"));
            const TooLargeEditNote* note = refusalNote(window);
            EXPECT_TRUE(!note || !note->isVisible());
            windows.clear();
            continue;
        }
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(sameText(sheetText(), c.text));
        EXPECT_TRUE(sameText(view.text().toStdString(), c.text));
        EXPECT_EQ(caret(view), before);
        EXPECT_TRUE(drags.empty());
        const TooLargeEditNote* note = refusalNote(window);
        EXPECT_TRUE(note && note->isVisible());
        EXPECT_EQ(note ? note->text() : QString(),
                  "This change would make the sheet too large to edit, so it was not made.");
        const QRect caretRect =
            view.cursorRect().translated(view.viewport()->mapTo(window.editor.get(), QPoint()));
        EXPECT_FALSE(note && note->geometry().top() <= caretRect.bottom() &&
                     caretRect.top() <= note->geometry().bottom())
            << "the note keeps off the caret's rows";
        // The sheet stays what it was: editable, wrapped as before, its answers shown, and the keyboard
        // still in it.
        EXPECT_FALSE(view.isReadOnly());
        EXPECT_EQ(view.wordWrapMode(), c.text.size() > 6 + EditorGeometry::longLine
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
        EXPECT_EQ(view.answerFor(0).value_or(AnswerColumn::Answer{}).text, "2");
        EXPECT_EQ(QApplication::focusWidget(), &view);
        setCaret(view, 5);
        QTest::keyClick(&view, '0');
        EXPECT_TRUE(sameText(sheetText(), "1 + 10\n" + c.text.substr(6)));
        EXPECT_EQ(beeps, 1);
        windows.clear();
    }
}

TEST_F(SheetSizeRefusal, TheNoteSaysWhyInTheInterfaceLanguageAndGoesAwayByItself) {
    openSheets({"1 + 1\n" + noteOfBytes(lineLimit), "2 + 2"});
    Window& window = openWindow();
    CalcTextView& view = window.view();
    EXPECT_TRUE(refusalNote(window) == nullptr || !refusalNote(window)->isVisible());

    scope.setLanguage(AppLanguage::japanese);
    setCaret(view, static_cast<int>(view.text().size()));
    QTest::keyClick(&view, 'b');
    TooLargeEditNote* note = refusalNote(window);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(),
              "この変更をするとシートが大きすぎて編集できなくなるため、変更しませんでした。");
    // Read out as well as painted, and never a place for the keyboard or the mouse.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(note);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), note->text());
    EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(QApplication::focusWidget(), &view);

    // Another sheet shown in the window: the note spoke of the one before.
    window.session->select(store->sheets()[1].id);
    settle();
    EXPECT_FALSE(note->isVisible());
    window.session->select(store->sheets()[0].id);
    settle();

    setCaret(view, static_cast<int>(view.text().size()));
    QTest::keyClick(&view, 'b');
    ASSERT_TRUE(note->isVisible());
    auto* timer = note->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_FALSE(note->isVisible());
}

// The refusal looks like every other notice (a warning's tint, edge and icon, light and dark, its
// message on one line where the editor has room for it) and is read out in the interface language.
TEST_F(SheetSizeRefusal, TheNoteLooksLikeTheOtherNoticesAndIsReadInEitherLanguage) {
    openSheets({"1 + 1\n" + noteOfBytes(lineLimit)});
    Window& window = openWindow();
    CalcTextView& view = window.view();
    struct Case {
        AppLanguage language;
        AppearanceSetting appearance;
    };
    for (const Case c : {Case{AppLanguage::english, AppearanceSetting::light},
                         Case{AppLanguage::japanese, AppearanceSetting::dark},
                         Case{AppLanguage::english, AppearanceSetting::dark},
                         Case{AppLanguage::japanese, AppearanceSetting::light}}) {
        const bool english = c.language == AppLanguage::english;
        const bool dark = c.appearance == AppearanceSetting::dark;
        SCOPED_TRACE(std::string(english ? "English, " : "Japanese, ") + (dark ? "dark" : "light"));
        scope.setLanguage(c.language);
        settings.setAppearance(c.appearance);
        settle();
        setCaret(view, static_cast<int>(view.text().size()));
        QTest::keyClick(&view, 'b');
        settle();
        auto* note = window.editor->findChild<QWidget*>(QStringLiteral("tooLargeEditNote"));
        ASSERT_TRUE(note && note->isVisible());
        const QString message = QString::fromStdString(SheetSize::refusalMessage());

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(note);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), message.toStdString());
        EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), english ? "Warning" : "警告");

        const QImage pixels = note->grab().toImage();
        EXPECT_EQ(pixels.pixelColor(note->width() - 3, 3), Theme::warningTint.resolve(dark)) << "tinted";
        EXPECT_EQ(pixels.pixelColor(note->width() / 2, note->height() - 1), Theme::warningEdge.resolve(dark))
            << "an edge under it";
        int iconPixels = 0;
        for (int y = 0; y < std::min(note->height(), 40); ++y)
            for (int x = 0; x < 40; ++x)
                if (contrastRatio(pixels.pixelColor(x, y), Theme::warningIcon.resolve(dark)) < 1.2)
                    ++iconPixels;
        EXPECT_GT(iconPixels, 30) << "an icon is drawn";
        // Not wrapped into a narrow box: the message has its line.
        EXPECT_GE(note->width(), QFontMetrics(Fonts::system(13)).horizontalAdvance(message));
    }
}

} // namespace
} // namespace vell::testsupport
