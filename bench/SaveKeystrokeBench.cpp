// A key typed into a small sheet of a large document, as the UI thread meets it: the document store
// takes the new text, evaluates the selected sheet, refreshes the sessions and saves the document (the
// save a steady typist meets at least every 2 s, asked for here at every key). The documents:
// `BM_KeyAmongManySheets`, 100,000 sheets of a few lines each; `BM_KeyBesideHugeSheet`, a small sheet
// beside a 50 MB sheet that is not selected. The time is the UI thread's own processor time for the key
// and what follows it: every iteration waits in an event loop until the save is written, then as long as
// a typist's pause; run on two cores, since the writing goes on beside it. The `Synced` cases have a sync
// folder attached: each save is also pushed to the shared copy, and the pause lets the merge that a
// change of the shared copy brings about run, so that its work on the UI thread is counted too.

#include "Document/VellDocument.h"
#include "ManySheets.h"
#include "QtBenchmarkMain.h"
#include "Saving/CloudExchange.h"
#include "Saving/CloudSync.h"
#include "Saving/DocumentSaver.h"
#include "Settings/AppSettings.h"
#include "Settings/KeyLayoutStore.h"
#include "Stores/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace {

using namespace vell;

void typeKeys(benchmark::State& state, const VellDocument& document, bool synced = false) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Vell/document.json");
    QDir().mkpath(folder.filePath("Vell"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(document.encode()));
    }
    auto defaults = std::make_shared<QSettings>(folder.filePath("Vell.ini"), QSettings::IniFormat);
    AppSettings settings(defaults);
    QTemporaryDir syncFolder;
    if (synced) settings.setSyncFolder(syncFolder.path());
    KeyLayoutStore keyLayouts(defaults, [] { return Date::now(); });
    DocumentSaver::Opened opened = DocumentSaver::open(path);
    DocumentStore store(std::move(opened.document), keyLayouts);
    DocumentSaver saver(std::move(opened.file), store, settings);
    int pushes = 0;
    if (synced) {
        while (!saver.cloud())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::connect(saver.cloud(), &CloudSync::written, [&pushes] { ++pushes; });
        // The first push, of the document as it was, is not one of the keys.
        saver.syncNow();
        while (pushes == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::string text = store.currentSheet().text;
    // The UI thread's own processor time: what a key, its save and its push take from the thread that
    // paints, apart from the writes made beside it (and from the time spent asleep waiting for them).
    const auto threadTime = [] {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        const double start = threadTime();
        text += '1';
        store.setText(*store.currentSheetID(), text);
        saver.saveNow();
        QCoreApplication::processEvents();
        // Until the save is written (and, synced, pushed), then as long as the merge a change of the
        // shared copy brings about waits before it runs: a typist's pause.
        QEventLoop waiting;
        const int before = pushes;
        bool saved = false;
        const QMetaObject::Connection written = QObject::connect(&saver, &DocumentSaver::saved, [&] {
            saved = true;
            if (!synced) waiting.quit();
        });
        QMetaObject::Connection pushed;
        if (synced)
            pushed = QObject::connect(saver.cloud(), &CloudSync::written, &waiting, &QEventLoop::quit);
        if (synced ? pushes == before : !saved) waiting.exec();
        QObject::disconnect(written);
        QObject::disconnect(pushed);
        QTimer::singleShot(CloudExchange::mergeDelayMilliseconds + 200, &waiting, &QEventLoop::quit);
        waiting.exec();
        state.SetIterationTime(threadTime() - start);
    }
    saver.applicationWillTerminate();
}

void BM_KeyAmongManySheets(benchmark::State& state) {
    typeKeys(state, bench::manySheets());
}
BENCHMARK(BM_KeyAmongManySheets)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void BM_KeyAmongManySheetsSynced(benchmark::State& state) {
    typeKeys(state, bench::manySheets(), true);
}
BENCHMARK(BM_KeyAmongManySheetsSynced)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void BM_KeyBesideHugeSheet(benchmark::State& state) {
    typeKeys(state, bench::hugeSheetBeside());
}
BENCHMARK(BM_KeyBesideHugeSheet)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void BM_KeyBesideHugeSheetSynced(benchmark::State& state) {
    typeKeys(state, bench::hugeSheetBeside(), true);
}
BENCHMARK(BM_KeyBesideHugeSheetSynced)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return vell::bench::runBenchmarksIn<QCoreApplication>(argc, argv);
}
