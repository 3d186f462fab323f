// A window's whole content (sidebar with its named values, editor, keypad and status bar) over one
// large generated sheet, as the user meets it: each key is sent to the editor and the event loop then
// runs until it is idle, so the repaints the key asked for are painted as they would be on screen.
//
// `digit/N`: a digit and a backspace in turn at the end of line 6 of the generated N-line sheet.
// `returnAndBackSpace/N`: Return and BackSpace in turn in the same place: every line below moves down
// and back, with the named values of the sidebar.
// `pasteAndUndo/N`: 1,000 generated lines pasted at the end of line 6 (Ctrl+V), then undone (Ctrl+Z);
// `paste` and `undo` are each one's share of the time, per iteration.
// `firstEncodingAmongManySheets`: the saver opened over 100,000 sheets of three lines encodes every
// sheet for the first save half a second after it starts; the time is the longest the event loop waited
// for one of its tasks in the second after the start (a paint or a key waits as long).
// `caretBlink`: the caret's blink while nothing is typed, the blink's interval shortened to 40 ms;
// the time is the thread's CPU time from one blink to the next, with the paints it brought about.
// `keysIntoSheetJustOpened/N/SLOWER`: the window made and shown over the N-line sheet, and keys typed
// at once, a digit or a backspace every 100 ms at the end of line 6, while the sheet's first evaluation
// goes on; the evaluations' clock runs SLOWER times as fast as the thread's processor time, as on a
// machine that many times slower (or busier) meets the time limit. `shown_ms` is the time from the
// sheet's choice to its first paint (the editor taking its text in); the time measured is from there
// until every line has its answer; `longest_ms` is the longest the event loop waited for one of its
// tasks meanwhile, `key_ms` and `key_max_ms` the median and the longest wait of a key until it is
// handled and painted. `firstEvaluationBesideKeys/N/SLOWER`: the same sheet and keys through the
// document store and the evaluations alone (no window), each ask for the answers timed: the longest
// stretch the evaluations hold the UI thread, and what a key's ask costs while the sheet fills in.
// Run offscreen (QT_QPA_PLATFORM=offscreen, set here when unset).
//
//   SheetWindowBench --profile digit|return|paste|blink [LINES] [KEYS]   KEYS keys (10; a paste and its
//       undo count as two; for `blink`, blinks) on the LINES-line sheet (10,000) inside profiledKeys(),
//       after a warm-up, with the
//       evaluations' clock held still so that a profiler's slowness cuts no evaluation short:
//   valgrind --tool=callgrind --toggle-collect='*profiledKeys*' build/bin/SheetWindowBench --profile return

#include "Appearance/Appearance.h"
#include "Context/AppContext.h"
#include "ManySheets.h"
#include "QtBenchmarkMain.h"
#include "Saving/DocumentSaver.h"
#include "Settings/AppSettings.h"
#include "Settings/KeyLayoutStore.h"
#include "Settings/ViewSwitches.h"
#include "SheetEditor/CalcTextView.h"
#include "SheetEditor/SheetEditor.h"
#include "SheetGenerator.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetEvaluations.h"
#include "Stores/SheetListModel.h"
#include "Stores/SheetSession.h"
#include "Window/RootView.h"
#include "Window/SheetColumn.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace vell;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void sendKey(QWidget& view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&view, &release);
}

// A digit, or a backspace that takes it back, as `digit` says, and the event loop run until what it
// asked to repaint is painted.
void typeDigitOrBackSpace(QWidget& view, bool digit) {
    if (digit)
        sendKey(view, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    else
        sendKey(view, Qt::Key_Backspace);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The stores of one process over a document of one generated sheet in a folder of its own, and a
// shown window's content over them.
// With `shownLater`, the window first shows a sheet of one line, the generated one beside it.
struct SheetWindow {
    explicit SheetWindow(std::size_t lines, ProgramBudget::ClockSource clock = {}, bool shownLater = false)
        : defaults(std::make_shared<QSettings>(folder.filePath("Vell.ini"), QSettings::IniFormat)),
          settings(defaults), keyLayouts(defaults, [] { return Date::now(); }), switches(defaults) {
        settings.setAcceptedTermsVersion(AppSettings::currentTermsVersion);
        VellDocument document;
        const Uuid id = Uuid::random();
        document.sheets.push_back(Sheet{
            id, "Sheet", bench::generateSheet({.lines = lines}), Date::fromCivil(2025, 3, 1, 9, 30, 0), {}});
        document.selectedSheetID = id;
        generatedID = id;
        if (shownLater) {
            const Uuid first = Uuid::random();
            document.sheets.insert(document.sheets.begin(),
                                   Sheet{first, "First", "1 + 1", Date::fromCivil(2025, 3, 1, 9, 30, 0), {}});
            document.selectedSheetID = first;
        }
        const QString path = folder.filePath("Vell/document.json");
        QDir().mkpath(folder.filePath("Vell"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(document.encode()));
        file.close();
        DocumentSaver::Opened opened = DocumentSaver::open(path);
        store = std::make_unique<DocumentStore>(std::move(opened.document), keyLayouts);
        saver = std::make_unique<DocumentSaver>(std::move(opened.file), *store, settings);
        evaluations = std::make_unique<SheetEvaluations>(
            *store, settings, SheetEvaluations::Services{.evaluationClock = std::move(clock)});
        sheetList = std::make_unique<SheetListModel>(*store);
        appearance = std::make_unique<Appearance>(settings);
        app = std::make_unique<const AppContext>(AppContext{settings, *appearance, keyLayouts, switches,
                                                            *store, *saver, *evaluations, *sheetList});
        session = std::make_unique<SheetSession>(*store, *evaluations);
        root = std::make_unique<RootView>(*app, *session);
        root->resize(1040, 680);
        root->show();
        root->activateWindow();
        QApplication::setActiveWindow(root.get());
        settle();
    }
    ~SheetWindow() {
        root.reset();
        session.reset();
        saver->applicationWillTerminate();
    }

    CalcTextView& view() const { return root->column()->sheetEditor()->textView(); }

    // The caret at the end of the line, scrolled into sight; then a second and a half of the event
    // loop, as a user takes before the first key, in which the lines out of sight are laid out.
    void caretAtEndOf(int line) {
        view().setFocus();
        const QTextBlock block = view().document()->findBlockByNumber(line);
        view().setCaret(block.position() + block.length() - 1, true);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // Under a profiler that may not be time enough: asked where the last line stands, the layout
        // lays out every line.
        view().document()->documentLayout()->blockBoundingRect(view().document()->lastBlock());
        settle();
    }

    // Runs the event loop until nothing is left to do: the repaints the last key asked for are drawn.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    Uuid generatedID;
    std::shared_ptr<QSettings> defaults;
    AppSettings settings;
    KeyLayoutStore keyLayouts;
    ViewSwitches switches;
    std::unique_ptr<DocumentStore> store;
    std::unique_ptr<DocumentSaver> saver;
    std::unique_ptr<SheetEvaluations> evaluations;
    std::unique_ptr<SheetListModel> sheetList;
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<const AppContext> app;
    std::unique_ptr<SheetSession> session;
    std::unique_ptr<RootView> root;
};

void digit(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    SheetWindow window(lines);
    window.caretAtEndOf(5);
    bool type = true;
    for (auto _ : state) {
        typeDigitOrBackSpace(window.view(), type);
        type = !type;
    }
    if (window.session->results().size() != lines) state.SkipWithError("the sheet lost its lines");
}
BENCHMARK(digit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void returnAndBackSpace(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    SheetWindow window(lines);
    window.caretAtEndOf(5);
    bool split = true;
    for (auto _ : state) {
        sendKey(window.view(), split ? Qt::Key_Return : Qt::Key_Backspace);
        split = !split;
        SheetWindow::settle();
    }
    if (window.session->results().size() != lines + (split ? 0 : 1))
        state.SkipWithError("the sheet has other lines than it should");
}
BENCHMARK(returnAndBackSpace)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thousand lines of the generated kind, after a line break: a thousand line breaks.
QString pastedLines() {
    QString lines = QString::fromStdString(bench::generateSheet({.lines = 1000}));
    while (lines.count(QLatin1Char('\n')) >= 1000)
        lines.truncate(lines.lastIndexOf(QLatin1Char('\n')));
    return QLatin1Char('\n') + lines;
}

void pasteAndUndo(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    SheetWindow window(lines);
    window.caretAtEndOf(5);
    QApplication::clipboard()->setText(pastedLines());
    double pasting = 0;
    double undoing = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sendKey(window.view(), Qt::Key_V, Qt::ControlModifier);
        SheetWindow::settle();
        const auto pasted = std::chrono::steady_clock::now();
        if (window.session->results().size() != lines + 1000) {
            state.SkipWithError(
                ("the paste left " + std::to_string(window.session->results().size()) + " lines").c_str());
            break;
        }
        sendKey(window.view(), Qt::Key_Z, Qt::ControlModifier);
        SheetWindow::settle();
        const auto undone = std::chrono::steady_clock::now();
        if (window.session->results().size() != lines) state.SkipWithError("the undo did not land");
        pasting += std::chrono::duration<double, std::milli>(pasted - start).count();
        undoing += std::chrono::duration<double, std::milli>(undone - pasted).count();
    }
    state.counters["paste_ms"] = benchmark::Counter(pasting, benchmark::Counter::kAvgIterations);
    state.counters["undo_ms"] = benchmark::Counter(undoing, benchmark::Counter::kAvgIterations);
}
BENCHMARK(pasteAndUndo)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void firstEncodingAmongManySheets(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Vell/document.json");
    QDir().mkpath(folder.filePath("Vell"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(bench::manySheets().encode()));
    }
    const auto defaults = std::make_shared<QSettings>(folder.filePath("Vell.ini"), QSettings::IniFormat);
    AppSettings settings(defaults);
    KeyLayoutStore keyLayouts(defaults, [] { return Date::now(); });
    for (auto _ : state) {
        DocumentSaver::Opened opened = DocumentSaver::open(path);
        DocumentStore store(std::move(opened.document), keyLayouts);
        DocumentSaver saver(std::move(opened.file), store, settings);
        // A tick every millisecond; the longest time between two is what the saver's work held it up.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        tick.start(1);
        last = clock.nsecsElapsed();
        while (clock.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        tick.stop();
        state.SetIterationTime(static_cast<double>(longest) * 1e-9);
    }
}
BENCHMARK(firstEncodingAmongManySheets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Whether a line shows that the time limit cut the evaluation short.
bool cutShort(const SheetResults& results) {
    return std::any_of(results.begin(), results.end(), [](const LineResult& result) {
        const auto* failure = result.outcome.as<LineOutcome::Failure>();
        return failure && failure->message.find("too long") != std::string::npos;
    });
}

// A clock that runs `times` as fast as the thread's processor time.
ProgramBudget::ClockSource fasterClock(std::int64_t times) {
    const auto start = ProgramBudget::Clock::now();
    return [start, times] { return start + (ProgramBudget::Clock::now() - start) * times; };
}

void keysIntoSheetJustOpened(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::int64_t slower = state.range(1);
    double longest = 0;
    double shown = 0;
    std::vector<double> keys;
    for (auto _ : state) {
        SheetWindow window(lines, slower > 1 ? fasterClock(slower) : ProgramBudget::ClockSource{}, true);
        QElapsedTimer clock;
        clock.start();
        window.session->select(window.generatedID);
        const QTextBlock block = window.view().document()->findBlockByNumber(5);
        window.view().setFocus();
        window.view().setCaret(block.position() + block.length() - 1, true);
        // The editor takes the sheet's text in and paints it first: the keys and the event loop's waits
        // are counted from there on.
        SheetWindow::settle();
        shown += static_cast<double>(clock.nsecsElapsed()) * 1e-6;
        clock.restart();
        // Every line with its answer: none is left blank, and no round is due.
        const auto complete = [&] {
            const SheetResults& results = window.session->results();
            if (results.size() != lines) return false;
            return std::none_of(results.begin(), results.end(),
                                [](const LineResult& result) {
                                    const auto* failure = result.outcome.as<LineOutcome::Failure>();
                                    return failure && failure->message.find("too long") != std::string::npos;
                                }) &&
                   results[lines - 1].outcome.kind() != LineOutcome::Case::blank;
        };
        qint64 last = clock.nsecsElapsed();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(clock.nsecsElapsed() - last) * 1e-6);
            last = clock.nsecsElapsed();
        });
        tick.start(1);
        // A key every 100 ms from the sheet's choice on: how long after it was due it is handled and
        // what it asked painted is.
        bool type = true;
        qint64 due = 100'000'000;
        QTimer key;
        key.setTimerType(Qt::PreciseTimer);
        QObject::connect(&key, &QTimer::timeout, [&] {
            key.setInterval(100);
            typeDigitOrBackSpace(window.view(), type);
            type = !type;
            keys.push_back(static_cast<double>(clock.nsecsElapsed() - due) * 1e-6);
            due += 100'000'000;
        });
        key.start(static_cast<int>(std::max<qint64>(0, 100 - clock.elapsed())));
        // The first tick measures from the sheet's choice.
        last = 0;
        qint64 checked = 0;
        while (clock.elapsed() < 60'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (clock.elapsed() - checked < 50) continue;
            checked = clock.elapsed();
            if (type && complete()) break;
        }
        key.stop();
        tick.stop();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        if (!complete()) state.SkipWithError("the sheet did not fill in within a minute");
    }
    std::sort(keys.begin(), keys.end());
    state.counters["shown_ms"] = shown;
    state.counters["longest_ms"] = longest;
    state.counters["key_ms"] = keys.empty() ? 0 : keys[keys.size() / 2];
    state.counters["key_max_ms"] = keys.empty() ? 0 : keys.back();
    state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(keysIntoSheetJustOpened)
    ->Args({30000, 1})
    ->Args({30000, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The evaluations alone over a document of the generated N-line sheet, just opened, as a view asks
// them: the sheet's answers at once, and again whenever they may have changed; a key every 100 ms at the
// end of line 6 (a digit or a backspace, through the store), the first before the sheet has all its
// answers; the evaluations' clock running SLOWER times as fast as the thread's processor time. The time
// is the longest the UI thread spent in one ask for the answers (a first evaluation, a round that
// fills it in, or a key's); `key_ms` and `key_max_ms` are the median and the longest a key's ask took,
// `filled_ms` the time until every line had its answer, `asks` how many asks there were.
void firstEvaluationBesideKeys(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::int64_t slower = state.range(1);
    QTemporaryDir folder;
    const auto defaults = std::make_shared<QSettings>(folder.filePath("Vell.ini"), QSettings::IniFormat);
    AppSettings settings(defaults);
    KeyLayoutStore keyLayouts(defaults, [] { return Date::now(); });
    const std::string text = bench::generateSheet({.lines = lines});
    std::size_t at = 0;
    for (int line = 0; line < 6; ++line)
        at = text.find('\n', at) + 1;
    at -= 1; // the end of line 6
    double longest = 0;
    double filled = 0;
    double asks = 0;
    std::vector<double> keys;
    for (auto _ : state) {
        VellDocument document;
        const Uuid id = Uuid::random();
        document.sheets.push_back(Sheet{id, "Sheet", text, Date::fromCivil(2025, 3, 1, 9, 30, 0), {}});
        document.selectedSheetID = id;
        DocumentStore store(std::move(document), keyLayouts);
        SheetEvaluations evaluations(
            store, settings,
            SheetEvaluations::Services{.evaluationClock =
                                           slower > 1 ? fasterClock(slower) : ProgramBudget::ClockSource{}});
        QElapsedTimer clock;
        clock.start();
        bool complete = false;
        const auto ask = [&] {
            const qint64 start = clock.nsecsElapsed();
            const SheetEvaluations::Results results = evaluations.sharedResults(id);
            const double took = static_cast<double>(clock.nsecsElapsed() - start) * 1e-6;
            longest = std::max(longest, took);
            ++asks;
            complete = !cutShort(*results) && results->back().outcome.kind() != LineOutcome::Case::blank;
            if (complete && filled == 0) filled = static_cast<double>(clock.nsecsElapsed()) * 1e-6;
            return took;
        };
        QObject::connect(&evaluations, &SheetEvaluations::resultsChanged, [&](const Uuid&) {
            // A view asks once its event comes round.
            QTimer::singleShot(0, &evaluations, [&] { ask(); });
        });
        ask();
        bool type = true;
        QTimer key;
        QObject::connect(&key, &QTimer::timeout, [&] {
            if (type)
                store.replaceText(id, at, "", "1");
            else
                store.replaceText(id, at, "1", "");
            type = !type;
            keys.push_back(ask());
        });
        key.start(100);
        while (clock.elapsed() < 60'000 && (!complete || keys.size() < 4))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        key.stop();
        state.SetIterationTime(longest * 1e-3);
        if (!complete) state.SkipWithError("the sheet did not fill in within a minute");
    }
    std::sort(keys.begin(), keys.end());
    state.counters["filled_ms"] = filled;
    state.counters["asks"] = asks;
    state.counters["key_ms"] = keys.empty() ? 0 : keys[keys.size() / 2];
    state.counters["key_max_ms"] = keys.empty() ? 0 : keys.back();
}
BENCHMARK(firstEvaluationBesideKeys)
    ->Args({30000, 1})
    ->Args({30000, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Counts the events of one type an object receives.
class EventCounter : public QObject {
public:
    EventCounter(QObject& object, QEvent::Type type) : type_(type) { object.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// The caret blinking every 40 ms: its timer starts again with the new time when the view takes the
// focus again.
void blinkFast(SheetWindow& window) {
    QGuiApplication::styleHints()->setCursorFlashTime(80);
    window.view().clearFocus();
    window.view().setFocus();
}

// Qt's text control inside the view, whose timer blinks the caret.
QObject& textControl(CalcTextView& view) {
    for (QObject* child : view.children())
        if (child->inherits("QWidgetTextControl")) return *child;
    return view;
}

// Runs the event loop through the next blink and what it brings about.
void waitForBlink(EventCounter& blinks) {
    const int before = blinks.count;
    while (blinks.count == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    SheetWindow::settle();
}

void caretBlink(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    SheetWindow window(lines);
    window.caretAtEndOf(5);
    blinkFast(window);
    EventCounter blinks(textControl(window.view()), QEvent::Timer);
    EventCounter paints(*window.view().viewport(), QEvent::Paint);
    waitForBlink(blinks);
    const int paintsBefore = paints.count;
    for (auto _ : state) {
        const double start = threadSeconds();
        waitForBlink(blinks);
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["paints"] =
        benchmark::Counter(paints.count - paintsBefore, benchmark::Counter::kAvgIterations);
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
}
BENCHMARK(caretBlink)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// The profile mode's keys: a digit or Return and a BackSpace in turn, or a paste and its undo.
void typeKeys(SheetWindow& window, std::string_view kind, int keys) {
    if (kind == "blink") {
        EventCounter blinks(textControl(window.view()), QEvent::Timer);
        for (int key = 0; key < keys; ++key)
            waitForBlink(blinks);
        return;
    }
    for (int key = 0; key < keys; ++key) {
        const bool first = key % 2 == 0;
        if (kind == "paste")
            sendKey(window.view(), first ? Qt::Key_V : Qt::Key_Z, Qt::ControlModifier);
        else if (!first)
            sendKey(window.view(), Qt::Key_Backspace);
        else if (kind == "return")
            sendKey(window.view(), Qt::Key_Return);
        else
            sendKey(window.view(), Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        SheetWindow::settle();
    }
}

[[gnu::noinline]] void profiledKeys(SheetWindow& window, std::string_view kind, int keys) {
    typeKeys(window, kind, keys);
}

int profile(int argc, char** argv) {
    const std::string_view kind = argc > 2 ? argv[2] : "";
    if (kind != "digit" && kind != "return" && kind != "paste" && kind != "blink") {
        std::cerr << "usage: SheetWindowBench --profile digit|return|paste|blink [LINES] [KEYS]\n";
        return 2;
    }
    const std::size_t lines = argc > 3 ? std::stoul(argv[3]) : 10000;
    const int keys = argc > 4 ? std::stoi(argv[4]) : 10;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto still = ProgramBudget::Clock::now();
    SheetWindow window(lines, [still] { return still; });
    window.caretAtEndOf(5);
    QApplication::clipboard()->setText(pastedLines());
    if (kind == "blink") blinkFast(window);
    typeKeys(window, kind, 2);
    profiledKeys(window, kind, keys);
    std::cout << window.session->results().size() << " lines\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--profile") return profile(argc, argv);
    return vell::bench::runBenchmarksIn<QApplication>(argc, argv);
}
