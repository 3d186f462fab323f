#pragma once

// How far the document's writes have come, counted in generations: each document version handed to the
// writer is one, and each write reports the one it wrote. It tells whether the file holds the document as
// it stands, why the writes fail and since when, and which bytes were written last. A value the saver
// moves on at each staging, request and report.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vell {

class WriteProgress {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::shared_ptr<const std::string>;

    // The document at `version` is handed to the writer: the generation it is written as.
    std::uint64_t stage(std::uint64_t version);
    // The document at `version` is the one handed over last.
    bool hasStaged(std::uint64_t version) const { return stagedVersion_ == version; }

    // A save of the document at `version` is due: the file no longer holds the document as it stands.
    void want(std::uint64_t version) { wanted_ = version; }
    // A write of the document staged last, at `version`, is asked for.
    void request(std::uint64_t version);
    std::uint64_t requestedGeneration() const { return requestedGeneration_; }

    // What the report of a write means.
    struct Report {
        // It answers the write asked for last or a later one: an older write that finished while a newer
        // one waits changes nothing the newer one will not.
        bool answersRequest = false;
        // It wrote the document staged last.
        bool holdsStaged = false;
        friend bool operator==(const Report&, const Report&) = default;
    };
    // The writer wrote the generation, or failed with the system's error number (0 when it gave none).
    Report report(std::uint64_t generation, bool written, int errorNumber, Clock::time_point now);

    // The file holds the document as it stands: also while nothing was asked to be saved.
    bool isOnDisk() const { return !wanted_ || (held_ && *held_ >= *wanted_); }
    // The file holds the document at `version` or a later one.
    bool holds(std::uint64_t version) const { return held_ && *held_ >= version; }
    // Why the last write failed, while no write has succeeded since; 0 otherwise.
    int error() const { return error_; }
    // When the first of the writes failing since the last good one reported.
    std::optional<Clock::time_point> failingSince() const { return failingSince_; }
    // A write of the document staged last is asked for and has not reported yet.
    bool isWritingStaged() const {
        return requestedGeneration_ == stagedGeneration_ && finishedGeneration_ < requestedGeneration_;
    }

    // The bytes a write of that generation put in the file; the newest are kept.
    void keepWritten(std::uint64_t generation, Bytes bytes);
    // The bytes written last when they are the document staged last; none otherwise.
    Bytes stagedBytes() const;

private:
    std::optional<std::uint64_t> stagedVersion_;
    std::uint64_t stagedGeneration_ = 0;
    std::uint64_t requestedGeneration_ = 0;
    // The newest generation a write reported on.
    std::uint64_t finishedGeneration_ = 0;
    std::uint64_t lastWrittenGeneration_ = 0;
    Bytes lastWritten_;
    // The document version the file must hold since a save was asked for, the version of the write asked
    // for last, and the newest version the file holds.
    std::optional<std::uint64_t> wanted_;
    std::uint64_t requestedVersion_ = 0;
    std::optional<std::uint64_t> held_;
    int error_ = 0;
    std::optional<Clock::time_point> failingSince_;
};

} // namespace vell
