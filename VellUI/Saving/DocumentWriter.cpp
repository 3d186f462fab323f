#include "Saving/DocumentWriter.h"

#include "Saving/HeldBytes.h"

#include <algorithm>
#include <utility>

namespace vell {

DocumentWriter::DocumentWriter(DocumentFile& file, Finished finished, Fallback fallback, QObject* parent)
    : QObject(parent), file_(file), finished_(std::move(finished)), fallback_(std::move(fallback)) {
    thread_ = std::thread([this] { run(); });
}

DocumentWriter::DocumentWriter(DocumentFile& file, Finished finished, QObject* parent)
    : DocumentWriter(file, std::move(finished), Fallback{}, parent) {}

DocumentWriter::~DocumentWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DocumentWriter::stage(std::uint64_t generation, std::shared_ptr<const DocumentPieces> pieces) {
    const std::lock_guard lock(mutex_);
    stagedGeneration_ = generation;
    staged_ = std::move(pieces);
}

std::uint64_t DocumentWriter::stagedGeneration() const {
    const std::lock_guard lock(mutex_);
    return stagedGeneration_;
}

void DocumentWriter::write(OnFailure onFailure) {
    {
        const std::lock_guard lock(mutex_);
        if (!staged_) return;
        ++requests_;
        if (onFailure == OnFailure::keepElsewhere) keepOnFailure_ = true;
    }
    wake_.notify_all();
}

void DocumentWriter::finish() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !busy_ && served_ >= requests_; });
    }
    deliver();
}

void DocumentWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || served_ < requests_; });
        if (served_ >= requests_) break;
        served_ = requests_;
        // The newest document there is, which may be newer than the one asked for.
        const std::uint64_t generation = stagedGeneration_;
        const std::shared_ptr<const DocumentPieces> pieces = staged_;
        const bool keepOnFailure = std::exchange(keepOnFailure_, false);
        busy_ = true;
        lock.unlock();
        std::optional<Result> result;
        {
            const std::lock_guard file(fileMutex_);
            // A write made meanwhile for a process that ends may have written it already.
            std::unique_lock state(mutex_);
            const bool ending = emergency_;
            state.unlock();
            if (!ending) {
                result = writeStaged(generation, pieces);
                if (result->bytes)
                    writtenToFile(generation);
                else if (keepOnFailure)
                    keepElsewhere(generation, pieces, false);
            }
        }
        lock.lock();
        busy_ = false;
        if (result) {
            if (result->bytes) written_ = std::max(written_, generation);
            results_.push_back(std::move(*result));
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
        }
        idle_.notify_all();
    }
}

DocumentWriter::Result DocumentWriter::writeStaged(std::uint64_t generation,
                                                   const std::shared_ptr<const DocumentPieces>& pieces) {
    auto bytes = heldBytes(pieces->join());
    int errorNumber = 0;
    if (!file_.saveEncoded(*bytes, &errorNumber)) return {generation, nullptr, errorNumber};
    return {generation, std::move(bytes)};
}

bool DocumentWriter::keepElsewhere(std::uint64_t generation,
                                   const std::shared_ptr<const DocumentPieces>& pieces, bool ending) {
    if (keptElsewhere_ >= generation) {
        if (ending && fallback_.keptAtEnd) fallback_.keptAtEnd();
        return true;
    }
    if (!fallback_.keep || !fallback_.keep(pieces->join(), ending)) return false;
    keptElsewhere_ = generation;
    return true;
}

void DocumentWriter::writtenToFile(std::uint64_t generation) {
    if (keptElsewhere_ == 0 || generation < keptElsewhere_) return;
    keptElsewhere_ = 0;
    if (fallback_.discard) fallback_.discard();
}

bool DocumentWriter::keepStagedElsewhere() {
    const std::lock_guard file(fileMutex_);
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = stagedGeneration_;
    const std::shared_ptr<const DocumentPieces> pieces = staged_;
    if (!pieces || written_ >= generation) return true;
    lock.unlock();
    return keepElsewhere(generation, pieces, true);
}

void DocumentWriter::deliver() {
    std::vector<Result> results;
    {
        const std::lock_guard lock(mutex_);
        results.swap(results_);
    }
    for (Result& result : results)
        if (finished_) finished_(result.generation, std::move(result.bytes), result.errorNumber);
}

void DocumentWriter::writeStagedNow() {
    const std::lock_guard file(fileMutex_);
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = stagedGeneration_;
    const std::shared_ptr<const DocumentPieces> pieces = staged_;
    emergency_ = true;
    if (!pieces || written_ >= generation) return;
    lock.unlock();
    const Result result = writeStaged(generation, pieces);
    if (!result.bytes) {
        keepElsewhere(generation, pieces, true);
        return;
    }
    writtenToFile(generation);
    lock.lock();
    written_ = std::max(written_, generation);
}

} // namespace vell
