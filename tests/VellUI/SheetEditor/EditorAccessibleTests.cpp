// The editor as a screen reader reads it: the answer of the caret's line, told again at every line the
// caret moves to and every answer that changes, in the interface language; the sheet it shows as its
// name; each character where it is drawn.

#include "SheetEditor/EditorPalette.h"
#include "SheetEditor/SheetEditorFixture.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

// Read as text where a test fails.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vell::testsupport {
namespace {

class SheetEditorAccessibility : public SheetEditorTest {
protected:
    static QAccessibleInterface& readerOf(CalcTextView& view) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&view);
        EXPECT_NE(read, nullptr);
        return *read;
    }
    // What the view tells a screen reader from now on as it changes its description, each read back
    // through the view's accessible interface as the screen reader would read it then.
    std::vector<QString>& listen(CalcTextView& view) {
        auto& told = heard.emplace_back();
        QObject::connect(&view, &CalcTextView::caretLineSaid, &view, [&told, &view](const QString&) {
            told.push_back(readerOf(view).text(QAccessible::Description));
        });
        return told;
    }
    std::string failureOn(std::size_t line) const {
        const std::vector<LineResult> answers = results();
        const auto* failure = answers.at(line).outcome.as<LineOutcome::Failure>();
        return failure ? failure->message : std::string();
    }
    std::deque<std::vector<QString>> heard;
};

TEST_F(SheetEditorAccessibility, TheAnswerOfTheCaretsLineIsReadAtEveryLineInEitherLanguage) {
    struct Case {
        AppLanguage language;
        std::vector<QString> lines;
    };
    const std::string text = "price = 4\n2x = 5\nplot(x^2)\n// note\n\nprice × 3";
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
        SCOPED_TRACE(language == AppLanguage::english ? "English" : "Japanese");
        settings.setLanguage(language);
        openSheets({text});
        CalcTextView& view = openWindow().view();
        const bool english = language == AppLanguage::english;
        const QString failure = QString::fromStdString(failureOn(1));
        ASSERT_FALSE(failure.isEmpty());
        // The failure speaks the interface language.
        EXPECT_EQ(
            failure.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"))),
            !english)
            << failure.toStdString();
        const std::vector<QString> expected =
            english ? std::vector<QString>{"Line 1, answer 4",
                                           "Line 2, " + failure,
                                           "Line 3, graph below",
                                           "Line 4",
                                           "Line 5",
                                           "Line 6, answer 12"}
                    : std::vector<QString>{"1行目、答え 4", "2行目、" + failure, "3行目、下にグラフ", "4行目",
                                           "5行目",         "6行目、答え 12"};
        QAccessibleInterface& read = readerOf(view);
        EXPECT_EQ(read.role(), QAccessible::EditableText);
        ASSERT_NE(read.textInterface(), nullptr);
        EXPECT_EQ(read.text(QAccessible::Description), expected[0]);

        std::vector<QString>& told = listen(view);
        for (std::size_t line = 1; line < expected.size(); ++line) {
            QTest::keyClick(&view, Qt::Key_Down);
            settle();
        }
        EXPECT_EQ(told, std::vector<QString>(expected.begin() + 1, expected.end()));
        EXPECT_EQ(read.text(QAccessible::Description), expected.back());
        // The text interface reads the caret's line as the screen reader asks for it.
        int start = 0;
        int end = 0;
        const QString line = read.textInterface()->textAtOffset(read.textInterface()->cursorPosition(),
                                                                QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(line.trimmed(), "price × 3");

        // An answer that changes under the caret is told too; moving within the line tells nothing.
        told.clear();
        QTest::keyClick(&view, Qt::Key_End);
        QTest::keyClicks(&view, "0");
        settle();
        QTest::keyClick(&view, Qt::Key_Home);
        settle();
        EXPECT_EQ(told,
                  std::vector<QString>{english ? QString("Line 6, answer 120") : QString("6行目、答え 120")});
        windows.clear();
    }
}

// The view is named after its sheet, and follows a rename and the interface language.
TEST_F(SheetEditorAccessibility, TheEditorIsNamedAfterItsSheet) {
    openSheets({"1", "2"});
    CalcTextView& view = openWindow().view();
    EXPECT_EQ(readerOf(view).text(QAccessible::Name), "Sheet “A”");
    store->renameSheet(store->sheets().front().id, "Budget & Plans");
    settle();
    EXPECT_EQ(readerOf(view).text(QAccessible::Name), "Sheet “Budget & Plans”");
    settings.setLanguage(AppLanguage::japanese);
    settle();
    EXPECT_EQ(readerOf(view).text(QAccessible::Name), "シート「Budget & Plans」");
    windows.back().session->select(store->sheets().back().id);
    settle();
    EXPECT_EQ(readerOf(view).text(QAccessible::Name), "シート「B」");
}

// Far below a surface the view has not scrolled to, each line's characters are told where the view
// draws them: one row below the other, as the caret stands on them.
TEST_F(SheetEditorAccessibility, CharactersAreToldWhereTheyAreDrawn) {
    std::string text = "a = 2\nplot(a × x × y)\nplot(sin(x) × y)";
    for (int k = 1; k <= 40; ++k)
        text += "\n" + std::to_string(k) + " × a";
    openSheets({text});
    CalcTextView& view = openWindow(std::nullopt, {800, 400}).view();
    settle();
    QAccessibleTextInterface& read = *readerOf(view).textInterface();
    const double pitch = view.rowPitch();
    std::optional<QRect> above;
    for (const int line : {3, 4, 5, 20, 21, 42}) {
        SCOPED_TRACE(line);
        const QTextBlock block = view.document()->findBlockByNumber(line);
        const int offset = block.position() + 1;
        const QRect said = read.characterRect(offset);
        QTextCursor at(view.document());
        at.setPosition(offset);
        const QRect drawn = view.cursorRect(at).translated(view.viewport()->mapToGlobal(QPoint()));
        EXPECT_EQ(said.top(), drawn.top());
        EXPECT_EQ(said.left(), drawn.left());
        EXPECT_GT(said.width(), 0);
        if (above && line == 4) {
            EXPECT_NEAR(said.top() - above->top(), pitch, 1) << "a row below the line above";
        }
        above = said;
    }
    // A point on a character in sight is that character.
    EXPECT_EQ(read.offsetAtPoint(read.characterRect(2).center()), 2);
}

// Each run of the text is told in the font and colours the view draws it in (a screen reader's "read
// font", a magnifier's colours), in light and dark: a name, a number and a note each as the highlighter
// sets them, over the editor's background.
TEST_F(SheetEditorAccessibility, EachRunIsToldInItsFontAndColours) {
    // Numbers take the body's colour by default; a colour of their own tells the two apart.
    settings.setSyntaxColor("#FF0000", "number", false);
    openSheets({"price = 1200\n// a note"});
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        settings.setAppearance(dark ? AppearanceSetting::dark : AppearanceSetting::light);
        CalcTextView& view = openWindow().view();
        QAccessibleTextInterface& read = *readerOf(view).textInterface();
        // Spaces beside a word take the body's colour, which the number's may be in one appearance.
        struct Run {
            int offset;
            QString text;
            SyntaxKind kind;
            const char* style;
        };
        const QFont font = view.editorFont();
        const auto rgb = [](ColorPair pair, bool dark) {
            const QColor colour = pair.resolve(dark);
            return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
        };
        for (const Run& run :
             {Run{1, "price", SyntaxKind::name, "normal"}, Run{9, "1200", SyntaxKind::number, "normal"},
              Run{16, "// a note", SyntaxKind::comment, "italic"}}) {
            SCOPED_TRACE(run.offset);
            int start = -1;
            int end = -1;
            std::map<QString, QString> told;
            for (const QString& pair :
                 read.attributes(run.offset, &start, &end).split(u';', Qt::SkipEmptyParts))
                told[pair.section(u':', 0, 0)] = pair.section(u':', 1);
            EXPECT_EQ(read.text(start, end).trimmed(), run.text);
            EXPECT_EQ(told["font-style"], QString::fromLatin1(run.style));
            EXPECT_EQ(told["color"], rgb(EditorPalette::syntaxColor(run.kind, settings), dark));
            EXPECT_EQ(told["background-color"], rgb(EditorPalette::background, dark));
            EXPECT_FALSE(told["font-family"].isEmpty());
            if (run.kind == SyntaxKind::comment) continue;
            EXPECT_EQ(told["font-family"], font.family());
            EXPECT_EQ(told["font-size"], QString::number(font.pointSizeF()) + "pt");
            EXPECT_EQ(told["font-weight"], QString::number(font.weight()));
        }
        // Where the caret is, and past the last character: the last character's run.
        int start = -1;
        int end = -1;
        EXPECT_FALSE(read.attributes(read.characterCount(), &start, &end).isEmpty());
        EXPECT_EQ(end, read.characterCount());
        EXPECT_FALSE(read.attributes(-2, &start, &end).isEmpty());
        EXPECT_TRUE(read.attributes(read.characterCount() + 1, &start, &end).isEmpty());
        windows.clear();
    }
}

// Where Qt's AT-SPI bridge is connected, a screen reader hears the caret line's answer in the form it
// speaks: a change of the view's description that carries the description itself (Qt's bridge sends the
// object in its place, which Orca refuses). The bridge's connection here leads to a peer that listens as
// the accessibility bus would.
class AccessibilityBusPeer : public QObject {
    Q_OBJECT

public:
    AccessibilityBusPeer() {
        QObject::connect(&server_, &QDBusServer::newConnection, this, [this](const QDBusConnection& peer) {
            peers_.push_back(peer);
            peers_.back().connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                  QStringLiteral("PropertyChange"), this, SLOT(hear(QDBusMessage)));
        });
        bridge_ = QDBusConnection::connectToPeer(server_.address(), QStringLiteral("a11y"));
        for (int i = 0; i < 200 && peers_.empty(); ++i)
            QTest::qWait(10);
    }
    ~AccessibilityBusPeer() override { QDBusConnection::disconnectFromPeer(QStringLiteral("a11y")); }
    bool connected() const { return bridge_.isConnected() && !peers_.empty(); }

    std::vector<QDBusMessage> heard;
    // Waits until `count` events were heard, or long past when they would have come.
    bool waitFor(std::size_t count) {
        for (int i = 0; i < 500 && heard.size() < count; ++i)
            QTest::qWait(10);
        return heard.size() >= count;
    }

private slots:
    void hear(const QDBusMessage& message) { heard.push_back(message); }

private:
    QDBusServer server_{QStringLiteral("unix:tmpdir=") + QDir::tempPath()};
    QDBusConnection bridge_{QString()};
    std::vector<QDBusConnection> peers_;
};

TEST_F(SheetEditorAccessibility, TheAnswerReachesAnAtSpiReaderWithTheDescriptionItself) {
    openSheets({"price = 1200\nprice × 2\n// a note\nprice / 4"});
    CalcTextView& view = openWindow().view();
    AccessibilityBusPeer bus;
    ASSERT_TRUE(bus.connected());
    // Moving within a line tells nothing.
    for (int line = 1; line < 4; ++line) {
        QTest::keyClick(&view, Qt::Key_End);
        QTest::keyClick(&view, Qt::Key_Down);
        settle();
    }
    ASSERT_TRUE(bus.waitFor(3));
    std::vector<QString> told;
    for (const QDBusMessage& event : bus.heard) {
        EXPECT_EQ(event.path(), QStringLiteral("/org/a11y/atspi/accessible/") +
                                    QString::number(QAccessible::uniqueId(&readerOf(view))));
        EXPECT_EQ(event.signature(), QStringLiteral("siiv(so)"));
        const QList<QVariant> arguments = event.arguments();
        ASSERT_EQ(arguments.size(), 5);
        EXPECT_EQ(arguments[0].toString(), QStringLiteral("accessible-description"));
        told.push_back(arguments[3].value<QDBusVariant>().variant().toString());
    }
    EXPECT_EQ(told, (std::vector<QString>{"Line 2, answer 2,400", "Line 3", "Line 4, answer 300"}));
}

} // namespace
} // namespace vell::testsupport

#include "EditorAccessibleTests.moc"
