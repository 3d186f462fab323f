// The end of a run over a large synced document, as quitting meets it: a key typed into a small sheet,
// then what the end of the run waits for before the process may go (DocumentSaver::
// applicationWillTerminate): the document written, pushed to the shared copy and the base kept beside the
// local file. `BM_EndAfterKeyBesideHugeSheet`: a small sheet beside a 50 MB one;
// `BM_EndAfterKeyAmongManySheets`: 100,000 sheets of three lines (ManySheets.h). For each run the store, its
// sync folder and the first exchange with it are made untimed.

#include "Document/VellDocument.h"
#include "ManySheets.h"
#include "QtBenchmarkMain.h"
#include "Saving/CloudSync.h"
#include "Saving/DocumentSaver.h"
#include "Settings/AppSettings.h"
#include "Settings/KeyLayoutStore.h"
#include "Stores/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

using namespace vell;

void endAfterKey(benchmark::State& state, const std::string& encoded) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        QTemporaryDir syncFolder;
        const QString path = folder.filePath("Vell/document.json");
        QDir().mkpath(folder.filePath("Vell"));
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(encoded.data(), static_cast<qint64>(encoded.size()));
        }
        auto defaults = std::make_shared<QSettings>(folder.filePath("Vell.ini"), QSettings::IniFormat);
        AppSettings settings(defaults);
        settings.setSyncFolder(syncFolder.path());
        KeyLayoutStore keyLayouts(defaults, [] { return Date::now(); });
        DocumentSaver::Opened opened = DocumentSaver::open(path);
        DocumentStore store(std::move(opened.document), keyLayouts);
        DocumentSaver saver(std::move(opened.file), store, settings);
        while (!saver.cloud())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The first exchange: the shared copy written and the base kept beside the local file.
        int pushes = 0;
        QObject::connect(saver.cloud(), &CloudSync::written, [&pushes] { ++pushes; });
        saver.syncNow();
        while (pushes == 0 || !QFile::exists(folder.filePath("Vell/sync-base.json")))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        saver.finishWrites();
        QCoreApplication::processEvents();
        store.setText(*store.currentSheetID(), store.currentSheet().text + "1");
        state.ResumeTiming();

        saver.applicationWillTerminate();
    }
}

void BM_EndAfterKeyBesideHugeSheet(benchmark::State& state) {
    static const std::string encoded = bench::hugeSheetBeside().encode();
    endAfterKey(state, encoded);
}
BENCHMARK(BM_EndAfterKeyBesideHugeSheet)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EndAfterKeyAmongManySheets(benchmark::State& state) {
    static const std::string encoded = bench::manySheets().encode();
    endAfterKey(state, encoded);
}
BENCHMARK(BM_EndAfterKeyAmongManySheets)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return vell::bench::runBenchmarksIn<QCoreApplication>(argc, argv);
}
