#include "Saving/LastResort.h"

#include <utility>

namespace vell {

void LastResort::write() {
    const std::lock_guard lock(mutex_);
    if (write_) write_();
}

void LastResort::hold(const DocumentSaver* saver, std::function<void()> write) {
    const std::lock_guard lock(mutex_);
    saver_ = saver;
    write_ = std::move(write);
}

void LastResort::release(const DocumentSaver* saver) {
    const std::lock_guard lock(mutex_);
    if (saver_ != saver) return;
    saver_ = nullptr;
    write_ = nullptr;
}

} // namespace vell
