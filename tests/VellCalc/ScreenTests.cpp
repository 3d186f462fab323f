/*
 * Tests the help, settings and terms dialogs of the main window, driven through key presses,
 * clicks and settings changes. Each test opens windows through the fixture and looks dialogs up by
 * kind with rootView().openDialog(), which gives null when none of that kind is open. Language and
 * accepted terms version are set through settings() before a window opens. settle() runs pending
 * events before each check.
 */
#include "AppTestSupport.h"
#include "Dialogs/WindowDialog.h"
#include "Screens/HelpView.h"
#include "Screens/SettingsView.h"
#include "Screens/TermsView.h"
#include "Settings/UserDefaults.h"

#include <QPushButton>
#include <QTimer>

namespace vell {
namespace {

using testsupport::press;
using testsupport::settle;
using testsupport::VellAppTest;

// The application with its screens, as it starts.
class ScreenTest : public VellAppTest {
protected:
    // Null either when the window has no help dialog or when the dialog's body is not a HelpView,
    // so one lookup checks both presence and identity.
    static HelpView* helpOf(MainWindow& window) {
        WindowDialog* dialog = window.rootView().openDialog(WindowDialogKind::help);
        return dialog ? qobject_cast<HelpView*>(dialog->body()) : nullptr;
    }
    static TermsView* gateOf(MainWindow& window) {
        WindowDialog* dialog = window.rootView().openDialog(WindowDialogKind::terms);
        return dialog ? qobject_cast<TermsView*>(dialog->body()) : nullptr;
    }
};

TEST_F(ScreenTest, TheHelpCommandOpensTheHelpOfItsWindowAndEachClosesOnItsOwn) {
    MainWindow& first = open();
    MainWindow& second = open();
    // Ctrl+/ goes only to the second window; the first must still have no help, which shows the
    // command acts on the window that gets the key.
    press(second, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(helpOf(first), nullptr);
    press(first, Qt::Key_Slash, Qt::ControlModifier);
    HelpView* firstHelp = helpOf(first);
    HelpView* secondHelp = helpOf(second);
    ASSERT_TRUE(firstHelp && secondHelp);
    EXPECT_EQ(firstHelp->window()->size(), HelpView::preferredSize);

    // Escape on the second help's own window closes only that dialog; the first help must be the
    // very same object afterwards.
    press(*secondHelp->window(), Qt::Key_Escape);
    EXPECT_EQ(helpOf(second), nullptr);
    EXPECT_EQ(helpOf(first), firstHelp);

    QTest::mouseClick(firstHelp->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(helpOf(first), nullptr);
}

// Each screen is its own window in the desktop's window list, named as its header names it, and
// stands centred over the window it belongs to: at the first opening as at every later one.
TEST_F(ScreenTest, EachScreenIsTitledAndCentredOverItsWindowEveryTime) {
    // One case per language, with the title expected for each of the three screens.
    struct Case {
        AppLanguage language;
        QString settings, help, terms;
    };
    const Case cases[] = {
        {AppLanguage::english, "Settings", "How to Use Vell", "Before You Begin"},
        {AppLanguage::japanese, "設定", "Vell の使い方", "ご利用の前に"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms.toStdString());
        settings().setLanguage(c.language);
        // With no accepted terms version, the terms dialog is open as soon as the window opens.
        settings().setAcceptedTermsVersion(0);
        MainWindow& window = open();
        window.move(130, 90);
        settle();
        const auto expectCentred = [](const QWidget& dialog, const QWidget& over) {
            // Allows one pixel of total offset between the centres: a difference of (1,0) passes,
            // while (1,1) gives a Manhattan length of 2 and fails.
            EXPECT_LE((dialog.geometry().center() - over.geometry().center()).manhattanLength(), 1)
                << "dialog at " << dialog.geometry().x() << "," << dialog.geometry().y() << " over "
                << over.geometry().x() << "," << over.geometry().y();
        };

        WindowDialog* gate = window.rootView().openDialog(WindowDialogKind::terms);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->windowTitle(), c.terms);
        expectCentred(*gate, window);
        // It keeps to its window when the window moves.
        window.move(180, 60);
        settle();
        expectCentred(*gate, window);
        settings().setAcceptedTermsVersion(1);
        settle();

        // Two passes, so centring is checked at the first opening and again at a later one.
        for (int opening = 0; opening < 2; ++opening) {
            window.rootView().openSettings();
            settle();
            WindowDialog* settings = window.rootView().openDialog(WindowDialogKind::settings);
            ASSERT_NE(settings, nullptr);
            EXPECT_EQ(settings->windowTitle(), c.settings);
            expectCentred(*settings, window);

            auto* view = qobject_cast<SettingsView*>(settings->body());
            ASSERT_NE(view, nullptr);
            auto* termsLink = view->findChild<QPushButton*>(QStringLiteral("terms"));
            ASSERT_NE(termsLink, nullptr);
            termsLink->click();
            settle();
            // The terms screen opened from settings is a child of the settings dialog, found by
            // object name, and is centred over settings rather than over the main window.
            auto* terms = settings->findChild<WindowDialog*>(QStringLiteral("termsScreen"));
            ASSERT_NE(terms, nullptr);
            EXPECT_EQ(terms->windowTitle(), c.terms);
            expectCentred(*terms, *settings);
            terms->dismiss();
            settle();

            settings->dismiss();
            settle();
            press(window, Qt::Key_Slash, Qt::ControlModifier);
            WindowDialog* help = window.rootView().openDialog(WindowDialogKind::help);
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->windowTitle(), c.help);
            expectCentred(*help, window);
            help->dismiss();
            settle();
        }
        // Closing the window before the next case lets each language start from a newly opened
        // window.
        window.close();
        settle();
    }
}

// The title follows the language while the screen is open.
TEST_F(ScreenTest, AScreensTitleFollowsTheLanguage) {
    MainWindow& window = open();
    window.rootView().openSettings();
    settle();
    WindowDialog* screen = window.rootView().openDialog(WindowDialogKind::settings);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->windowTitle(), "Settings");
    // Only the language changes here; the dialog is not reopened.
    settings().setLanguage(AppLanguage::japanese);
    settle();
    EXPECT_EQ(screen->windowTitle(), "設定");
}

TEST_F(ScreenTest, TheGateTakesTheQuitKeysAndQuitsWithNothingAccepted) {
    settings().setAcceptedTermsVersion(0);
    // The raw stored entry is kept so it can be compared after quitting.
    const QVariant storedBefore = defaults.stored("vell.acceptedTermsVersion");
    MainWindow& window = open();
    settle();
    TermsView* gate = gateOf(window);
    ASSERT_NE(gate, nullptr);
    QWidget* dialog = gate->window();
    // A zero-delay timer sends Ctrl+Q to the gate from inside the event loop once exec() is
    // running.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->activateWindow();
        QTest::keyClick(dialog, Qt::Key_Q, Qt::ControlModifier);
    });
    // If Ctrl+Q does not end the loop within 5 s, exec() returns 7 and the expectation of 0 fails
    // instead of the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(settings().acceptedTermsVersion(), 0);
    EXPECT_EQ(defaults.stored("vell.acceptedTermsVersion"), storedBefore);
}

} // namespace
} // namespace vell
