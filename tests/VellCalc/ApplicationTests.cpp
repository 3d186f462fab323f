/*
 * Tests of the application's run as a whole: ending the event loop by closing the last window or
 * by quitting, writing pending edits when the application turns inactive, at logout or from
 * another thread, the window icon and desktop name, quit signals turned into calls, and
 * single-instance claims on a document's name. The VellAppTest cases build a VellApp on a
 * temporary storage path and read that file back through fileContents to see what reached disk.
 * The ProgramTest cases start the built program at VELL_PROGRAM as a child process on the
 * offscreen platform, pointed at temporary data folders through XDG_DATA_HOME.
 */
#include "AppTestSupport.h"
#include "DesktopIdentity.h"
#include "Dialogs/WindowDialog.h"
#include "Launch.h"
#include "QuitSignals.h"
#include "SingleInstance.h"
#include "StartupProbe.h"

#include <QProcess>
#include <QSessionManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstddef>
#include <thread>

namespace vell {
namespace {

using testsupport::press;
using testsupport::settle;
using testsupport::typeAtEnd;
using testsupport::VellAppTest;

class ApplicationTest : public VellAppTest {};

TEST_F(ApplicationTest, ClosingTheLastWindowEndsTheRunWithWhatWasJustTypedSaved) {
    MainWindow& window = open();
    // The timers fire only once QApplication::exec below is running, so the typing and the later
    // Ctrl+W happen inside the real event loop; exec returning 0 with no windows left shows that
    // closing the last window ended it.
    QTimer::singleShot(0, [&] {
        typeAtEnd(window, "\n1234 typed");
        QTimer::singleShot(100, [&] { press(window, Qt::Key_W, Qt::ControlModifier); });
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(app->windows().empty());
    // The file holds the typed number grouped as "1,234", so the check looks for the grouped form.
    EXPECT_NE(fileContents().find("1,234 typed"), std::string::npos);
}

TEST_F(ApplicationTest, QuitEndsTheRunWithEveryWindowOpen) {
    MainWindow& first = open();
    // A second window stays open, so the return from exec comes from Ctrl+Q alone and not from the
    // last window closing.
    open();
    QTimer::singleShot(0, [&] {
        store().setText(*store().currentSheetID(), "quit at once");
        press(first, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_NE(fileContents().find("quit at once"), std::string::npos);
}

TEST_F(ApplicationTest, QuitEndsTheRunWhileTheTermsGateStands) {
    // With version 0 accepted, the terms gate applies, and the assert confirms the dialog stands
    // over the window.
    settings().setAcceptedTermsVersion(0);
    MainWindow& window = open();
    settle();
    ASSERT_NE(window.rootView().openDialog(WindowDialogKind::terms), nullptr);
    // The gate refuses to close, which must not keep the application from quitting.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // Should quitting be blocked, this timer ends the loop with 7 instead, so the test fails
    // rather than hangs.
    QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(ApplicationTest, TurningInactiveWritesAPendingSaveAtOnce) {
    open();
    store().setText(*store().currentSheetID(), "pending when the focus went elsewhere");
    // Nothing of the edit is in the file yet, so the save is still pending when the state changes.
    EXPECT_EQ(fileContents().find("pending when"), std::string::npos);
    // Emitting the signal directly plays the platform's part in reporting the focus going
    // elsewhere.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Asked for at once; the write runs in the background.
    saver().finishWrites();
    EXPECT_NE(fileContents().find("pending when"), std::string::npos);
}

TEST_F(ApplicationTest, TheLastResortWritesTheLastEditFromAnotherThread) {
    open();
    store().setText(*store().currentSheetID(), "typed just before the end");
    EXPECT_EQ(fileContents().find("typed just before"), std::string::npos);
    // As the quit signals' watch asks when the main thread is stuck.
    std::thread([this] { lastResort.write(); }).join();
    EXPECT_NE(fileContents().find("typed just before"), std::string::npos);
}

TEST_F(ApplicationTest, ALogoutWritesAPendingSaveBeforeTheSessionEnds) {
    open();
    store().setText(*store().currentSheetID(), "pending at logout");
    EXPECT_EQ(fileContents().find("pending at logout"), std::string::npos);
    // The session manager's request, as the platform sends it; a real manager cannot be made here, and
    // the handler does not look at it.
    alignas(QSessionManager) std::byte manager[sizeof(QSessionManager)] = {};
    // DirectConnection runs the slot within this call, so the file can be checked on the next
    // line; the type is named as a string so the buffer passes as the reference.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "commitDataRequest", Qt::DirectConnection,
                                          QGenericArgument("QSessionManager&", manager)));
    EXPECT_NE(fileContents().find("pending at logout"), std::string::npos);
    EXPECT_FALSE(app->windows().empty()); // the session manager, not Vell, ends the run
}

TEST_F(ApplicationTest, WindowsCarryTheDesktopEntrysNameAndTheIconAtEverySize) {
    DesktopIdentity::apply();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("app.vell.Vell"));
    MainWindow& window = open();
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    // Every size from 16 to 512 must be present in the icon itself, not scaled on request.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // Drawn for Vell, not a blank: the middle of the tile is opaque.
    const QImage small = window.windowIcon().pixmap(QSize(16, 16)).toImage();
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(small.pixelColor(8, 8).alpha(), 255);
    // A fully transparent corner shows the tile does not fill its square.
    EXPECT_EQ(small.pixelColor(0, 0).alpha(), 0);
}

// The start hands the icon to the window system once the first window has painted, not before.
TEST_F(ApplicationTest, TheFirstWindowTakesTheIconOnceItHasPainted) {
    // Clearing both first means any icon or desktop name seen afterwards can only come from
    // applyAfterFirstPaint.
    QApplication::setWindowIcon(QIcon());
    QGuiApplication::setDesktopFileName(QString());
    MainWindow& window = open();
    DesktopIdentity::applyAfterFirstPaint(window);
    // Before a paint the application icon is still empty.
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    window.repaint();
    // The icon arrives after the paint, so the check waits up to 2 seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.windowIcon().availableSizes().isEmpty(); }, 2000));
    EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(512, 512)));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("app.vell.Vell"));
}

TEST(QuitSignals, ASignalReachesTheMainThreadAsACall) {
    int calls = 0;
    {
        const QuitSignals signalsToQuit([&calls] { ++calls; });
        ASSERT_TRUE(signalsToQuit.installed());
        // Two signals are raised, but only at least one call is required of them.
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        // The call is delivered through the event loop, which qWaitFor keeps turning until it
        // comes.
        EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, 2000));
    }
    // Leaving the block destroys the watcher before the count is checked.
    EXPECT_GE(calls, 1);
}

TEST(SingleInstance, ANameLeftByAVellThatIsGoneIsTakenOver) {
    QTemporaryDir folder;
    const QString name = SingleInstance::serverName(folder.filePath("Vell/document.json")).value();
    // An empty file at the server's name, as a Vell that has ended would leave it.
    QFile leftover(name);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    // Nothing answers at the name, so the request fails after its 500 ms wait, and listen then
    // takes the name over.
    EXPECT_FALSE(SingleInstance::requestWindow(name, 500));
    SingleInstance first;
    ASSERT_EQ(first.listen(name), SingleInstance::Listening::started);
    QSignalSpy requests(&first, &SingleInstance::windowRequested);

    // A name held by a running Vell is not taken; asking it for a window is left to a second process
    // (ProgramTest), since the answer comes from this thread's event loop.
    SingleInstance second;
    EXPECT_EQ(second.listen(name), SingleInstance::Listening::heldByAnother);
    // Events are processed so that a request from the failed listen would reach the spy; none
    // does.
    settle();
    EXPECT_EQ(requests.count(), 0);
}

TEST(SingleInstance, AVellThatHoldsTheDocumentButDoesNotAnswerKeepsASecondFromStarting) {
    QTemporaryDir folder;
    const QString document = folder.filePath("Vell/document.json");
    SingleInstance running;
    ASSERT_EQ(running.listen(SingleInstance::serverName(document).value()),
              SingleInstance::Listening::started);
    // The running one answers from this thread's event loop, which the claim below blocks.
    SingleInstance second;
    // The running instance cannot answer within 200 ms while this thread is blocked, yet the claim
    // still yields heldByAnother and not claimed.
    EXPECT_EQ(claimDocument(second, document, 200), Claim::heldByAnother);
}

// The program itself, started as a user would, on the test's temporary folders.
class ProgramTest : public ::testing::Test {
protected:
    static QProcessEnvironment offscreen() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child runs without a display server.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }
    // A data folder of its own, so that the program claims a document of its own.
    QProcessEnvironment offscreenOnFreshData() {
        QProcessEnvironment environment = offscreen();
        // The child resolves its document under this folder, so it claims no one else's.
        environment.insert("XDG_DATA_HOME", data.path());
        return environment;
    }

    QTemporaryDir data;
};

TEST_F(ProgramTest, ASecondStartOnTheSameFoldersOpensAWindowInTheFirstAndEnds) {
    testsupport::EngineSettingsScope engine;
    const auto storageURL = DocumentSaver::defaultStorageURL();
    ASSERT_TRUE(storageURL);
    // The first instance uses the default storage and standard defaults, and the child gets
    // offscreen() without a fresh data folder, so both resolve the same document.
    VellApp first(storageURL, UserDefaults::standard());
    first.context().settings.setLanguage(AppLanguage::english);
    // English and accepted terms keep the terms gate off the first window.
    first.context().settings.setAcceptedTermsVersion(AppSettings::currentTermsVersion);
    first.openWindow();
    SingleInstance instance;
    ASSERT_EQ(claimDocument(instance, storageURL), Claim::claimed);
    QObject::connect(&instance, &SingleInstance::windowRequested, &first, [&first] { first.openWindow(); });

    QProcess second;
    second.setProgram(QStringLiteral(VELL_PROGRAM));
    second.setProcessEnvironment(offscreen());
    QSignalSpy finished(&second, &QProcess::finished);
    second.start();
    // The child is expected to find the first's claim, ask it for a window and end by itself.
    ASSERT_TRUE(finished.wait(20000)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Events are processed so that the first handles the request, giving it a second window.
    settle();
    EXPECT_EQ(first.windows().size(), 2u);
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoInOneLineAndEndsWithOne) {
    QProcessEnvironment environment = offscreenOnFreshData();
    // With these removed, Qt finds no platform to show windows on.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(name);
    QProcess vell;
    vell.setProgram(QStringLiteral(VELL_PROGRAM));
    vell.setProcessEnvironment(environment);
    vell.start();
    ASSERT_TRUE(vell.waitForFinished(20000));
    EXPECT_EQ(vell.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vell.exitCode(), 1);
    const QString said = QString::fromUtf8(vell.readAllStandardError());
    EXPECT_TRUE(said.startsWith("Vell: ")) << said.toStdString();
    // One newline means the message is a single line.
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
}

TEST_F(ProgramTest, TheStartupProbeRecordsTheFirstPaintAndQuits) {
    QTemporaryDir probeFolder;
    const QString probe = probeFolder.filePath("first-paint");
    QProcessEnvironment environment = offscreenOnFreshData();
    // The variable names the file where the child writes its first-paint time and then quits.
    environment.insert(StartupProbe::environmentVariable, probe);
    QProcess vell;
    vell.setProgram(QStringLiteral(VELL_PROGRAM));
    vell.setProcessEnvironment(environment);
    const std::int64_t started = StartupProbe::monotonicNanoseconds();
    vell.start();
    ASSERT_TRUE(vell.waitForFinished(20000));
    const std::int64_t ended = StartupProbe::monotonicNanoseconds();
    EXPECT_EQ(vell.exitCode(), 0) << vell.readAllStandardError().toStdString();
    QFile file(probe);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bool isNumber = false;
    const std::int64_t painted = file.readAll().trimmed().toLongLong(&isNumber);
    EXPECT_TRUE(isNumber);
    EXPECT_GT(painted, started);
    // Both bounds are read with the same monotonic clock as the child's record, so the paint must
    // fall between the start and the end seen here.
    EXPECT_LT(painted, ended);
}

TEST_F(ProgramTest, TermAndHangupSignalsQuitAsQuitDoes) {
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        // A fresh data folder for each signal keeps each child's document and server name apart.
        QTemporaryDir ownData;
        QProcessEnvironment environment = offscreen();
        environment.insert("XDG_DATA_HOME", ownData.path());
        QProcess vell;
        vell.setProgram(QStringLiteral(VELL_PROGRAM));
        vell.setProcessEnvironment(environment);
        vell.start();
        ASSERT_TRUE(vell.waitForStarted(20000));
        // Running once it has taken its document's name.
        const QString name = SingleInstance::serverName(ownData.filePath("Vell/document.json")).value();
        // The file at the server's name appears once the child is listening, which marks it as
        // running and able to handle the signal.
        ASSERT_TRUE(QTest::qWaitFor([&name] { return QFile::exists(name); }, 20000));
        ::kill(static_cast<pid_t>(vell.processId()), signalNumber);
        ASSERT_TRUE(vell.waitForFinished(20000));
        EXPECT_EQ(vell.exitStatus(), QProcess::NormalExit);
        // A normal exit with 0 is what quitting gives, rather than death by the signal.
        EXPECT_EQ(vell.exitCode(), 0) << vell.readAllStandardError().toStdString();
    }
}

} // namespace
} // namespace vell
