/*
 * Tests KeyButton, the single key widget, together with SlotFace's fitting of catalog labels. They
 * cover click delivery and focus, the long-press repeat of caret and backspace keys, and the
 * backspace slide that asks to clear and swallows the next click. They also cover how a held key
 * stops when taken away, the press styles, label sizes and colours, and which faces the labels are
 * drawn in. KeyButtonTest::make builds a button in a fresh shown window and records every key it
 * sends in sent, which count tallies. A later make replaces the window and with it the earlier
 * button. Timing is quickTiming unless a test passes its own, and one test feeds a fake clock to
 * step time by hand.
 */
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Keypad/CatalogSlotCell.h"
#include "Keypad/Catalogs.h"
#include "Keypad/KeyButton.h"
#include "Keypad/KeypadTestSupport.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPointer>
#include <QRawFont>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace vell::testsupport {
namespace {

using K = KeypadKey;

class KeyButtonTest : public KeypadPartsTest {
protected:
    // A key of 80 × 50 in a shown window, every key it sends kept.
    KeyButton& make(KeypadKey key, KeyButton::Face face = KeyButton::Face::gridKey,
                    KeyButton::Timing timing = quickTiming()) {
        // Replacing the window deletes the previous window and so the button that was its child.
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        auto* button = new KeyButton(std::move(key), face, appearance, timing, window.get());
        button->setGeometry(20, 20, 80, 51);
        // Records each sent key so a test can check how many, and which, were sent.
        button->setOnKey([this](const KeypadKey& sent) { this->sent.push_back(sent); });
        window->show();
        return *button;
    }

    int count(const KeypadKey& key) const {
        // Counts exact matches only, so a backspace and a clear are tallied apart.
        return static_cast<int>(std::count(sent.begin(), sent.end(), key));
    }

    std::unique_ptr<QWidget> window;
    std::vector<KeypadKey> sent;
};

TEST_F(KeyButtonTest, AClickSendsTheKeyOnceAndNeverTakesTheFocus) {
    KeyButton& seven = make(K::text("7", "7"));
    // Tab focus only: Tab reaches the key but a click does not give it focus.
    EXPECT_EQ(seven.focusPolicy(), Qt::TabFocus) << "Tab reaches it, a click does not";
    EXPECT_EQ(seven.text(), "7");
    Hand::click(seven);
    EXPECT_EQ(sent, std::vector<KeypadKey>{K::text("7", "7")});
    EXPECT_FALSE(seven.hasFocus());

    // Held long and slid: still one key, at the release.
    Hand::press(seven);
    QTest::qWait(120);
    Hand::moveBy(seven, {30, 0});
    Hand::release(seven, {30, 0});
    EXPECT_EQ(count(K::text("7", "7")), 2);
}

TEST_F(KeyButtonTest, AHeldCaretKeyRepeatsUntilTheRelease) {
    KeyButton& left = make(K::move(CursorMove::left));
    Hand::press(left);
    // 30 ms is shorter than the long press, so nothing is sent yet.
    QTest::qWait(30);
    EXPECT_TRUE(sent.empty()) << "nothing before the long press";
    // The long press starts the repeat, which must have sent at least three moves within 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(count(K::move(CursorMove::left)) >= 3, 2000);
    EXPECT_TRUE(left.isRepeating());
    Hand::release(left);
    EXPECT_FALSE(left.isRepeating());
    // After the release no further moves arrive in the next 80 ms.
    const std::size_t atRelease = sent.size();
    QTest::qWait(80);
    EXPECT_EQ(sent.size(), atRelease);
}

TEST_F(KeyButtonTest, MovingAwayEarlyPreventsTheRepeat) {
    // An 80 ms long press with a 10 ms repeat; the third field is left empty.
    KeyButton& left = make(K::move(CursorMove::left), KeyButton::Face::gridKey,
                           {std::chrono::milliseconds(80), std::chrono::milliseconds(10), {}});
    Hand::press(left);
    // Moving 11 before the 80 ms long press cancels the repeat.
    Hand::moveBy(left, {0, 11});
    QTest::qWait(200);
    EXPECT_TRUE(sent.empty());
    Hand::release(left, {0, 11});
    // The release at 11 below the centre is still inside the 51-high key, so it counts as one
    // click.
    EXPECT_EQ(sent.size(), 1u) << "the release on the key is still a click";
}

TEST_F(KeyButtonTest, BackspaceSlidSidewaysAsksToClearOnceAtTheRelease) {
    // The fake clock counts seconds from 100; the slide's 0.6 s window is stepped by hand.
    auto now = std::make_shared<double>(100);
    KeyButton::Timing timing = quickTiming();
    timing.clock = [now] { return *now; };
    KeyButton& backspace = make(K::backspace(), KeyButton::Face::gridKey, timing);

    Hand::press(backspace);
    // Held until the first repeated backspace arrives.
    QTRY_VERIFY_WITH_TIMEOUT(count(K::backspace()) >= 1, 2000);
    // Sliding 44 sideways arms the clear and stops the repeat.
    Hand::moveBy(backspace, {44, 0});
    EXPECT_FALSE(backspace.isRepeating()) << "the slide stops the repeat at once";
    const int deleted = count(K::backspace());
    QTest::qWait(60);
    EXPECT_EQ(count(K::backspace()), deleted);
    EXPECT_EQ(count(K::clearSheet()), 0) << "nothing before the release";
    Hand::release(backspace, {44, 0}); // the face is 80 wide: the release falls on the key
    EXPECT_EQ(count(K::clearSheet()), 1);
    EXPECT_EQ(count(K::backspace()), deleted) << "the click that ends the slide is swallowed";

    // Ended beside the key, the slide swallows the next click within 0.6 s, only that one.
    Hand::press(backspace);
    // The release 60 to the left of the centre falls beside the key, yet it still asks to clear.
    Hand::moveBy(backspace, {-60, 0});
    Hand::release(backspace, {-60, 0});
    EXPECT_EQ(count(K::clearSheet()), 2);
    *now += 0.3;
    Hand::click(backspace);
    EXPECT_EQ(count(K::backspace()), deleted);
    Hand::click(backspace);
    EXPECT_EQ(count(K::backspace()), deleted + 1);
    Hand::press(backspace);
    Hand::moveBy(backspace, {60, 0});
    Hand::release(backspace, {60, 0});
    *now += 0.7;
    Hand::click(backspace);
    EXPECT_EQ(count(K::backspace()), deleted + 2);
}

TEST_F(KeyButtonTest, AHeldKeyStopsAtOnceWhenItIsTakenAway) {
    QWidget other;
    // Each case takes the held key away in one way, and runs once while it repeats and once with
    // the slide armed.
    const struct {
        const char* what;
        std::function<void(KeyButton&, QWidget&)> takeAway;
    } cases[] = {
        {"hidden with its window part", [](KeyButton&, QWidget& window) { window.hide(); }},
        {"disabled", [](KeyButton& key, QWidget&) { key.setEnabled(false); }},
        {"its window left for another",
         [&other](KeyButton&, QWidget& window) {
             // ASSERT inside a lambda returns from the lambda only; the loop body goes on.
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             ASSERT_FALSE(window.isActiveWindow());
         }},
        {"a modal dialog over it",
         [](KeyButton& key, QWidget&) {
             // The event is sent straight to the key, the same event type a widget receives when a
             // modal window blocks it.
             QEvent blocked(QEvent::WindowBlocked);
             QCoreApplication::sendEvent(&key, &blocked);
         }},
        {"destroyed", [](KeyButton& key, QWidget&) { delete &key; }},
    };
    for (const auto& c : cases) {
        for (const bool slid : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (slid ? ", armed" : ", repeating"));
            // Hiding the other window lets each round start with the key's own window active.
            other.hide();
            sent.clear();
            KeyButton& backspace = make(K::backspace());
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            Hand::press(backspace);
            QTRY_VERIFY_WITH_TIMEOUT(!sent.empty(), 2000);
            // A 50 sideways slide arms the clear, as the 44 slide did before, and stops the
            // repeat.
            if (slid) Hand::moveBy(backspace, {50, 0});
            EXPECT_EQ(backspace.tracker().isSlideArmed(), slid);
            EXPECT_EQ(backspace.isRepeating(), !slid);
            // The pointer clears when the key is destroyed, so the steps after it skip a deleted
            // key.
            QPointer<KeyButton> alive(&backspace);
            c.takeAway(backspace, *window);
            if (alive) {
                EXPECT_FALSE(alive->isRepeating());
            }
            const std::size_t before = sent.size();
            QTest::qWait(60);
            if (alive) {
                // Back over the key and let go: no click either.
                Hand::moveBy(*alive, {0, 0});
                Hand::release(*alive);
            }
            // Nothing more is sent once the key is taken away.
            EXPECT_EQ(sent.size(), before);
            EXPECT_EQ(count(K::clearSheet()), 0);
        }
    }
}

TEST_F(KeyButtonTest, PressedKeysShowTheirPressStyle) {
    KeyButton& grid = make(K::text("7", "7"));
    EXPECT_EQ(grid.pressStyle(), KeyButton::PressStyle::key);
    EXPECT_DOUBLE_EQ(grid.faceOpacity(), 1);
    Hand::press(grid);
    // A grid key fades to 0.4 and shrinks to 0.97 while pressed, waited on because the change is
    // animated.
    QTRY_COMPARE_WITH_TIMEOUT(grid.faceOpacity(), 0.4, 1000);
    EXPECT_DOUBLE_EQ(grid.faceScale(), 0.97);
    // 100 below the key is off it: the face comes back up, and the release there sends nothing.
    Hand::moveBy(grid, {0, 100}); // off the key: up again
    QTRY_COMPARE_WITH_TIMEOUT(grid.faceOpacity(), 1.0, 1000);
    Hand::release(grid, {0, 100});
    EXPECT_TRUE(sent.empty());

    // A token key uses the flat style, at 0.55 at once without any shrink.
    KeyButton& token = make(K::text(" = ", "="), KeyButton::Face::token);
    EXPECT_EQ(token.pressStyle(), KeyButton::PressStyle::flat);
    Hand::press(token);
    EXPECT_DOUBLE_EQ(token.faceOpacity(), 0.55) << "at once, without animation";
    EXPECT_DOUBLE_EQ(token.faceScale(), 1);
    Hand::release(token);
    EXPECT_DOUBLE_EQ(token.faceOpacity(), 1);
}

TEST_F(KeyButtonTest, LabelsAreSizedByKeySizeAndColouredByAccent) {
    // Digits get the larger size; others are 0.875 of it, 21 against 24 at medium, and small and
    // large scale both by 0.85 and 1.1, so 20.4 and 26.4 for digits.
    const struct {
        KeypadSizeSetting size;
        double digit;
        double other;
    } sizes[] = {{KeypadSizeSetting::small, 20.4, 17.85},
                 {KeypadSizeSetting::medium, 24, 21},
                 {KeypadSizeSetting::large, 26.4, 23.1}};
    KeyButton& seven = make(K::text("7", "7"));
    // This key has no parent and is never shown; only its label font is read.
    KeyButton pi(K::text("π", "π"), KeyButton::Face::gridKey, appearance);
    for (const auto& s : sizes) {
        settings.setKeypadSize(s.size);
        // Each button is given the font scale that settings report for the chosen size.
        seven.setFontScale(settings.keypadFontScale());
        pi.setFontScale(settings.keypadFontScale());
        EXPECT_NEAR(seven.labelFont().pointSizeF(), Fonts::pointSize(s.digit), 1e-9);
        EXPECT_NEAR(pi.labelFont().pointSizeF(), Fonts::pointSize(s.other), 1e-9);
    }

    for (const bool dark : {false, true}) {
        settings.setAppearance(dark ? AppearanceSetting::dark : AppearanceSetting::light);
        // On grid keys a parenthesis is drawn in the accent and an operator in the ink colour.
        EXPECT_EQ(KeyButton(K::text("(", "("), KeyButton::Face::gridKey, appearance).labelColor(),
                  Theme::accent.resolve(dark));
        EXPECT_EQ(KeyButton(K::text(" × ", "×"), KeyButton::Face::gridKey, appearance).labelColor(),
                  Theme::ink.resolve(dark));
        // Token keys draw in the text colour whatever they insert.
        EXPECT_EQ(KeyButton(K::text("(", "("), KeyButton::Face::token, appearance).labelColor(),
                  Theme::ink.resolve(dark));
    }
}

// The symbols of the unit keys come from the label's own face and stand as large as the letters beside
// them: a face that squeezes "→" into half a letter's height would make the key hard to read.
TEST_F(KeyButtonTest, SymbolsOnFixedPitchKeysAreDrawnAsLargeAsLetters) {
    // Checks the token face and the slot face: both must have the signs and draw them close to a
    // letter's size.
    const QFont token = KeyButton(K::text("=", "="), KeyButton::Face::token, appearance).labelFont();
    for (const QFont& font : {token, SlotFace::labelFont()}) {
        const QRawFont face = QRawFont::fromFont(font);
        SCOPED_TRACE(face.familyName().toStdString() + " at " + std::to_string(font.pointSizeF()) + " pt");
        const QFontMetricsF metrics(font);
        const QRectF letter = metrics.tightBoundingRect(QStringLiteral("m"));
        const QRectF capital = metrics.tightBoundingRect(QStringLiteral("M"));
        for (const QString& symbol : {QStringLiteral("→"), QStringLiteral("$"), QStringLiteral("€")}) {
            SCOPED_TRACE(symbol.toStdString());
            EXPECT_TRUE(face.supportsCharacter(symbol.at(0)));
            const QRectF ink = metrics.tightBoundingRect(symbol);
            // → must be at least as wide as m and 0.55 of M's height; $ and € at least 0.75 of m's
            // width and M's full height.
            EXPECT_GE(ink.width(), symbol == QStringLiteral("→") ? letter.width() : 0.75 * letter.width());
            EXPECT_GE(ink.height(),
                      symbol == QStringLiteral("→") ? 0.55 * capital.height() : capital.height());
        }
    }
}

// A unit key showing a lone sign draws it at least as wide as a letter of its neighbours' labels and
// half as tall as a capital, from a face that has it.
TEST_F(KeyButtonTest, ALoneSignOnACatalogKeyIsDrawnAsLargeAsTheLettersBesideIt) {
    // The plain slot font's m and M are the yardsticks for the signs.
    const QFontMetricsF letters(SlotFace::labelFont());
    const QRectF m = letters.tightBoundingRect(QStringLiteral("m"));
    const QRectF capital = letters.tightBoundingRect(QStringLiteral("M"));
    for (const QString& sign : {QStringLiteral("→"), QStringLiteral("$"), QStringLiteral("€")}) {
        // Each sign is fitted into a 60-pixel face and must keep its text and come from a font
        // that has the character.
        const SlotFace::Label shown = SlotFace::fittedLabel(sign, 60);
        SCOPED_TRACE(sign.toStdString() + " in " + QRawFont::fromFont(shown.font).familyName().toStdString());
        EXPECT_EQ(shown.text, sign);
        EXPECT_TRUE(QRawFont::fromFont(shown.font).supportsCharacter(sign.at(0)));
        const QRectF ink = QFontMetricsF(shown.font).tightBoundingRect(sign);
        // → must reach 1.25 of m's width and 0.75 of M's height; $ and € 0.75 of m's width and M's
        // height.
        EXPECT_GE(ink.width(), sign == QStringLiteral("→") ? 1.25 * m.width() : 0.75 * m.width());
        EXPECT_GE(ink.height(), sign == QStringLiteral("→") ? 0.75 * capital.height() : capital.height());
    }
    // Letters and longer labels keep the fixed-pitch face.
    EXPECT_EQ(SlotFace::fittedLabel(QStringLiteral("km"), 60).font, SlotFace::labelFont());
    EXPECT_EQ(SlotFace::fittedLabel(QStringLiteral("π"), 60).font, SlotFace::labelFont());
}

// Every catalog key in either language, in the narrowest face the panel gives it and in wider ones,
// shows its whole label at 10 pixels or more, in at most two lines that fit the face.
TEST_F(KeyButtonTest, CatalogLabelsShowWholeAndNeverInATinyFace) {
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
        engine.setLanguage(language);
        for (const auto& groups : {FunctionCatalog::categories(), UnitCatalog::categories()})
            for (const CatalogGroup& group : groups)
                for (const FunctionItem& item : group.items) {
                    const QString label = QString::fromStdString(item.label);
                    // Each label is tried in the narrowest face the panel can give it, then in
                    // faces 68 and 90 wide.
                    for (const double face : {SlotFace::narrowestFace(label), 68.0, 90.0}) {
                        SCOPED_TRACE(item.label + " in " + std::to_string(face));
                        const SlotFace::Label shown = SlotFace::fittedLabel(label, face);
                        // Points × 96 / 72 gives pixels at 96 dpi; 10 pixels is 7.5 points.
                        EXPECT_GE(shown.font.pointSizeF() * 96 / 72, 10 - 1e-9);
                        const QStringList lines = shown.text.split(QLatin1Char('\n'));
                        EXPECT_LE(lines.size(), 2);
                        // Joining the lines with spaces gives the label back, so lines only break
                        // at spaces and no text is dropped.
                        EXPECT_EQ(lines.join(QLatin1Char(' ')), label);
                        const QFontMetricsF metrics(shown.font);
                        for (const QString& line : lines)
                            EXPECT_LE(metrics.horizontalAdvance(line), face - 2 * SlotFace::labelInset);
                        // The wrapped label's height, laid out centred, must fit the slot's
                        // height.
                        EXPECT_LE(metrics.boundingRect(QRectF(0, 0, face, 1000), Qt::AlignCenter, shown.text)
                                      .height(),
                                  SlotFace::height);
                    }
                }
    }
    // The label that was drawn at 7.8 pixels keeps a size like its neighbours', on two lines.
    const SlotFace::Label block = SlotFace::fittedLabel(QStringLiteral("sum (block)"), 68);
    // In a 68-wide face the label breaks at its space, and 11 pixels is 8.25 points.
    EXPECT_EQ(block.text, QStringLiteral("sum\n(block)"));
    EXPECT_GE(block.font.pointSizeF() * 96 / 72, 11);
}

TEST_F(KeyButtonTest, TheFaceIsPaintedInTheAppearanceColours) {
    KeyButton& plus = make(K::text(" + ", "+"));
    for (const bool dark : {false, true}) {
        settings.setAppearance(dark ? AppearanceSetting::dark : AppearanceSetting::light);
        const QImage image = plus.grab().toImage();
        // A point of the face away from the label and the rounded corners.
        EXPECT_EQ(image.pixelColor(12, image.height() / 2), Theme::controlBackground.resolve(dark)) << dark;
        // Somewhere on the label the accent shows.
        bool accentSeen = false;
        const QColor accent = Theme::accent.resolve(dark);
        // Stops at the first pixel that exactly matches the accent colour.
        for (int x = 0; x < image.width() && !accentSeen; ++x)
            for (int y = 0; y < image.height() && !accentSeen; ++y)
                accentSeen = image.pixelColor(x, y) == accent;
        EXPECT_TRUE(accentSeen) << dark;
    }
}

} // namespace
} // namespace vell::testsupport
