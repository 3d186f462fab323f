#pragma once

// SIGINT, SIGTERM and SIGHUP end Vell the way Quit does, so a pending save is written first. The
// handler only writes the signal's number into a pipe; the main thread reads it and quits. A main thread
// too busy to get there in time does not keep the process alive: a watch of its own thread then runs
// the last resort (which must need nothing of the main thread) and ends the process. A main thread that
// is still starting will take the signal as soon as its event loop runs, and one that has taken the
// signal is ending the run (writing the document, pushing it to the shared copy): the watch gives both
// longer, and a second signal does not cut an end short.

#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vell {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for the life of this object; `onSignal` runs on the main thread. One at a
    // time per process.
    explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // The same with a watch: when this object still lives `patience` after a signal (or a second signal
    // comes first) and the main thread has not taken the signal, `lastResort` runs on the watch's thread and
    // the process ends as the signal ends it. The patience counts from when the main thread runs its event
    // loop (eventLoopRuns); before that, and once the main thread has taken the signal, it is
    // `longPatience`.
    QuitSignals(std::function<void()> onSignal, std::function<void()> lastResort,
                std::chrono::milliseconds patience, std::chrono::milliseconds longPatience,
                QObject* parent = nullptr);
    ~QuitSignals() override;

    bool installed() const { return notifier_ != nullptr; }
    // Called from the main thread's event loop, where a signal is taken at once from now on.
    void eventLoopRuns();

private:
    void readSignal();

    void watch(std::function<void()> lastResort, std::chrono::milliseconds patience,
               std::chrono::milliseconds longPatience);

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread watch_;
};

} // namespace vell
