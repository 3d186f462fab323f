#include "Saving/LastResort.h"

#include "Saving/DocumentSaver.h"

namespace vell {

void LastResort::write() {
    const std::lock_guard lock(mutex_);
    if (saver_) saver_->writeStagedNow();
}

void LastResort::hold(DocumentSaver* saver) {
    const std::lock_guard lock(mutex_);
    saver_ = saver;
}

void LastResort::release(const DocumentSaver* saver) {
    const std::lock_guard lock(mutex_);
    if (saver_ == saver) saver_ = nullptr;
}

} // namespace vell
