#pragma once

// The last resort of a process that must end at once, its main thread too busy to end the run: the newest
// document the saver handed its writer is written there and then, or kept in the rescue place when the
// file does not take it. Whoever ends the process makes it first and keeps it for as long as it may ask;
// the saver handed it (DocumentSaver::Services) holds it while it lives. It is asked from any thread, but
// never from a signal handler: it waits for a lock and for the disk.

#include <functional>
#include <mutex>

namespace vell {

class DocumentSaver;

class LastResort {
public:
    LastResort() = default;
    LastResort(const LastResort&) = delete;
    LastResort& operator=(const LastResort&) = delete;

    // Through the saver that holds it; nothing while none does.
    void write();

private:
    // The saver comes and goes under the lock, so that a write never meets one half gone.
    friend class DocumentSaver;
    void hold(const DocumentSaver* saver, std::function<void()> write);
    void release(const DocumentSaver* saver);

    std::mutex mutex_;
    const DocumentSaver* saver_ = nullptr;
    std::function<void()> write_;
};

} // namespace vell
