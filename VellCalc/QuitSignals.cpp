#include "QuitSignals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vell {

namespace {

constexpr std::array quitSignals{SIGINT, SIGTERM, SIGHUP};

// [0] is written by the handler, [1] read on the main thread.
int signalPipe[2] = {-1, -1};
// The same for the watch: [0] written by the handler (and by the destructor: a zero, to stop), [1] read
// by the watch's thread.
int watchPipe[2] = {-1, -1};
// The main thread has read the signal and is ending the run.
std::atomic<bool> signalTaken{false};
// The main thread runs its event loop, where it reads a signal at once.
std::atomic<bool> loopRuns{false};
// Written to the watch's pipe when the event loop starts; no signal has this number.
constexpr unsigned char loopStarted = 0xFF;

void onQuitSignal(int number) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    if (watchPipe[0] >= 0) {
        [[maybe_unused]] const auto watched = ::write(watchPipe[0], &byte, 1);
    }
    errno = savedErrno;
}

// A byte from the pipe, waiting at most `timeout` milliseconds (forever when negative); -1 when none came.
int readByte(int fd, int timeout) {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        unsigned char byte = 0;
        const auto read = ::read(fd, &byte, 1);
        if (read < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return read == 1 ? byte : -1;
    }
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignals)
        sigaction(number, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    setHandler(onQuitSignal);
}

QuitSignals::QuitSignals(std::function<void()> onSignal, std::function<void()> lastResort,
                         std::chrono::milliseconds patience, std::chrono::milliseconds longPatience,
                         QObject* parent)
    : QuitSignals(std::move(onSignal), parent) {
    if (installed()) watch(std::move(lastResort), patience, longPatience);
}

void QuitSignals::watch(std::function<void()> lastResort, std::chrono::milliseconds patience,
                        std::chrono::milliseconds longPatience) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, watchPipe) != 0) {
        watchPipe[0] = watchPipe[1] = -1;
        return;
    }
    signalTaken = false;
    loopRuns = false;
    watch_ = std::thread([lastResort = std::move(lastResort), patience, longPatience, fd = watchPipe[1]] {
        using Clock = std::chrono::steady_clock;
        int number = -1;
        while (number < 0 || number == loopStarted) {
            number = readByte(fd, -1);
            if (number <= 0) return;
        }
        // Ended in time: the destructor's zero. Otherwise the wait is over, or a second signal says not
        // to wait any longer: unless the main thread is ending the run, whose writes and pushes would be
        // cut off half-way. That end is waited for, however many signals come, up to the long patience;
        // so is a start, which takes the signal once its event loop runs, and which no busy machine may
        // turn into an end by the signal.
        bool running = loopRuns;
        auto deadline = Clock::now() + (running ? patience : longPatience);
        bool ending = false;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            const int next = readByte(fd, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (next == 0) return;
            if (!ending && signalTaken) {
                ending = true;
                deadline = Clock::now() + longPatience;
                continue;
            }
            if (next == loopStarted) {
                if (!running && !ending) deadline = Clock::now() + patience;
                running = true;
                continue;
            }
            if (ending && next > 0 && Clock::now() < deadline) continue;
            break;
        }
        if (lastResort) lastResort();
        ::signal(number, SIG_DFL);
        ::raise(number);
        ::_exit(128 + number);
    });
}

void QuitSignals::eventLoopRuns() {
    if (loopRuns.exchange(true) || watchPipe[0] < 0) return;
    const char byte = static_cast<char>(loopStarted);
    [[maybe_unused]] const auto written = ::write(watchPipe[0], &byte, 1);
}

QuitSignals::~QuitSignals() {
    if (watch_.joinable()) {
        const int fd = std::exchange(watchPipe[0], -1);
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write(fd, &stop, 1);
        watch_.join();
        ::close(fd);
        ::close(watchPipe[1]);
        watchPipe[1] = -1;
    }
    if (!notifier_) return;
    setHandler(SIG_DFL);
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitSignals::readSignal() {
    char bytes[16];
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    signalTaken = true;
    if (onSignal_) onSignal_();
}

} // namespace vell
