// Many new sheets arriving from elsewhere into a document of one sheet, with a window's whole content
// shown (tab bar, sidebar and the rest, without the editor), as the UI thread meets them:
// `BM_AdoptNewSheets/N`, the store handed a document of N new sheets beside its own (the list's signals
// and every view that follows them); `BM_MergeNewSheets/N`, a shared copy in the sync folder holding them,
// read, folded in, written and pushed; `BM_TakeBackNewSheets/N`, a rescue copy holding them, found at
// start and taken in. The sheets are those of ManySheets.h. The time is the UI thread's: the events it
// handled until the sheets were in and on disk, the waits for the background work between them not
// counted; `longest` is the longest single stretch of it, what a key typed meanwhile waits at most. Run
// offscreen (QT_QPA_PLATFORM=offscreen, set here when unset), on two cores.

#include "Context/AppOwners.h"
#include "ManySheets.h"
#include "QtBenchmarkMain.h"
#include "Saving/DocumentSaver.h"
#include "Saving/RescueCopy.h"
#include "Settings/AppSettings.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetEvaluations.h"
#include "Stores/SheetSession.h"
#include "Window/RootView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace vell;
using Clock = std::chrono::steady_clock;

// Sheet 1 beside sheets 2 to count + 1, encoded once for each count.
const std::string& encodedWithNewSheets(std::uint32_t count) {
    static std::map<std::uint32_t, std::string> made;
    auto found = made.find(count);
    if (found == made.end()) found = made.emplace(count, bench::manySheets(count + 1).encode()).first;
    return found->second;
}

const std::string& encodedHugeSheetBeside(bool edited) {
    static const std::string local = bench::hugeSheetBeside(false).encode();
    static const std::string changed = bench::hugeSheetBeside(true).encode();
    return edited ? changed : local;
}

void writeFile(const QString& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// One process's owners and a shown window over the local document, in a folder of their own.
struct Desk {
    explicit Desk(const std::function<void(Desk&)>& beforeOwners = {},
                  const std::string& local = encodedWithNewSheets(0))
        : defaults(std::make_shared<QSettings>(folder.filePath("Vell.ini"), QSettings::IniFormat)),
          storagePath(folder.filePath("Vell/document.json")) {
        writeFile(storagePath, local);
        if (beforeOwners) beforeOwners(*this);
        owners = std::make_unique<AppOwners>(defaults, storagePath, services);
        app().settings.setAcceptedTermsVersion(AppSettings::currentTermsVersion);
        session = std::make_unique<SheetSession>(app().store, app().evaluations);
        root = std::make_unique<RootView>(app(), *session);
        root->resize(1040, 680);
        root->show();
        root->repaint();
    }
    ~Desk() {
        root.reset();
        session.reset();
        app().saver.applicationWillTerminate();
    }

    const AppContext& app() const { return owners->context(); }
    DocumentStore& store() const { return app().store; }
    DocumentSaver& saver() const { return app().saver; }

    QTemporaryDir folder;
    QTemporaryDir syncFolder;
    QTemporaryDir rescueRoot;
    std::shared_ptr<QSettings> defaults;
    QString storagePath;
    DocumentSaver::Services services;
    std::unique_ptr<AppOwners> owners;
    std::unique_ptr<SheetSession> session;
    std::unique_ptr<RootView> root;
};

// The UI thread's time until `done`: every turn of the event loop counted, the pauses between them not.
struct Busy {
    double total = 0;
    double longest = 0;
};

Busy handleEventsUntil(const std::function<bool()>& done) {
    Busy busy;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(10);
    while (!done() && Clock::now() < deadline) {
        const Clock::time_point start = Clock::now();
        QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        busy.total += seconds;
        busy.longest = std::max(busy.longest, seconds);
        QThread::msleep(1);
    }
    return busy;
}

void report(benchmark::State& state, const Busy& busy, double& longest) {
    state.SetIterationTime(busy.total);
    longest = std::max(longest, busy.longest);
}

void BM_AdoptNewSheets(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        Desk desk;
        QCoreApplication::processEvents();
        VellDocument arriving = bench::manySheets(count + 1);
        const Clock::time_point start = Clock::now();
        desk.store().adoptDocument(std::move(arriving));
        desk.root->repaint();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Busy busy = handleEventsUntil([&] { return desk.saver().isOnDisk(); });
        busy.total += seconds;
        busy.longest = std::max(busy.longest, seconds);
        report(state, busy, longest);
        if (desk.store().sheets().size() != count + 1) state.SkipWithError("the sheets did not arrive");
    }
    state.counters["longest_ms"] = longest * 1000;
}

// A copy of `arriving` comes to a desk over `local` from the sync folder or the rescue place; it is in
// once `holds` says the store holds it and the file holds the store's document.
void bringIn(benchmark::State& state, bool synced, const std::string& local, const std::string& arriving,
             const std::function<bool(const DocumentStore&)>& holds) {
    double longest = 0;
    for (auto _ : state) {
        Desk desk(
            [&](Desk& self) {
                if (synced) {
                    self.defaults->setValue("vell.syncFolder", self.syncFolder.path());
                    writeFile(QDir(self.syncFolder.path()).filePath("Vell/document.json"), arriving);
                } else {
                    self.services.rescueRoots = {self.rescueRoot.path()};
                    RescueCopy(self.storagePath, self.services.rescueRoots).keep(arriving);
                }
            },
            local);
        const Busy busy = handleEventsUntil([&] { return holds(desk.store()) && desk.saver().isOnDisk(); });
        report(state, busy, longest);
        if (!holds(desk.store())) state.SkipWithError("the copy was not taken in");
    }
    state.counters["longest_ms"] = longest * 1000;
}

bool holdsSheets(const DocumentStore& store, std::size_t count) {
    return store.sheets().size() == count;
}

bool holdsEditedHugeSheet(const DocumentStore& store) {
    return store.sheets().size() == 2 && store.sheets().back().text.ends_with("price * 2\n");
}

void BM_MergeNewSheets(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    bringIn(state, true, encodedWithNewSheets(0), encodedWithNewSheets(count),
            [count](const DocumentStore& store) { return holdsSheets(store, count + 1); });
}

void BM_TakeBackNewSheets(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    bringIn(state, false, encodedWithNewSheets(0), encodedWithNewSheets(count),
            [count](const DocumentStore& store) { return holdsSheets(store, count + 1); });
}

void BM_MergeHugeSheetEdited(benchmark::State& state) {
    bringIn(state, true, encodedHugeSheetBeside(false), encodedHugeSheetBeside(true), holdsEditedHugeSheet);
}

void BM_TakeBackHugeSheetEdited(benchmark::State& state) {
    bringIn(state, false, encodedHugeSheetBeside(false), encodedHugeSheetBeside(true), holdsEditedHugeSheet);
}

BENCHMARK(BM_AdoptNewSheets)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MergeNewSheets)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TakeBackNewSheets)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_MergeHugeSheetEdited)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TakeBackHugeSheetEdited)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return vell::bench::runBenchmarksIn<QApplication>(argc, argv);
}
