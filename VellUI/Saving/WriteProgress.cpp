#include "Saving/WriteProgress.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vell {

std::uint64_t WriteProgress::stage(std::uint64_t version) {
    stagedVersion_ = version;
    return ++stagedGeneration_;
}

void WriteProgress::request(std::uint64_t version) {
    requestedGeneration_ = stagedGeneration_;
    wanted_ = requestedVersion_ = version;
}

WriteProgress::Report WriteProgress::report(std::uint64_t generation, bool written, int errorNumber,
                                            Clock::time_point now) {
    finishedGeneration_ = std::max(finishedGeneration_, generation);
    const Report report{generation >= requestedGeneration_, generation >= stagedGeneration_};
    if (written) {
        // The writer writes the newest document staged when its write begins.
        const std::optional<std::uint64_t> version = report.holdsStaged      ? stagedVersion_
                                                     : report.answersRequest ? requestedVersion_
                                                                             : held_;
        if (version) held_ = std::max(held_.value_or(0), *version);
        error_ = 0;
        failingSince_.reset();
    } else if (report.answersRequest) {
        error_ = errorNumber != 0 ? errorNumber : EIO;
        if (!failingSince_) failingSince_ = now;
    }
    return report;
}

void WriteProgress::keepWritten(std::uint64_t generation, Bytes bytes) {
    if (generation < lastWrittenGeneration_) return;
    lastWritten_ = std::move(bytes);
    lastWrittenGeneration_ = generation;
}

WriteProgress::Bytes WriteProgress::stagedBytes() const {
    if (lastWritten_ && lastWrittenGeneration_ == stagedGeneration_) return lastWritten_;
    return nullptr;
}

} // namespace vell
