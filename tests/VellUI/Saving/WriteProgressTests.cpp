// How far the writes have come, as the saver moves it on: stagings, requests and the writer's reports in
// any order they can come, and what the file holds, why it fails and which bytes a push may take.

#include "Saving/WriteProgress.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vell {
namespace {

using namespace std::chrono_literals;

// One thing the saver does to the progress: versions are the document's, generations the writer's.
struct Step {
    enum class Kind {
        stage,
        want,
        request,
        wrote,
        failed,
    };
    Kind kind;
    std::uint64_t number;
    int errorNumber = 0;
    // Seconds on the save timer's clock.
    int at = 0;
};

Step stage(std::uint64_t version) {
    return {Step::Kind::stage, version};
}
Step want(std::uint64_t version) {
    return {Step::Kind::want, version};
}
Step request(std::uint64_t version) {
    return {Step::Kind::request, version};
}
Step wrote(std::uint64_t generation) {
    return {Step::Kind::wrote, generation};
}
Step failed(std::uint64_t generation, int errorNumber, int at = 0) {
    return {Step::Kind::failed, generation, errorNumber, at};
}

WriteProgress::Clock::time_point second(int at) {
    return WriteProgress::Clock::time_point{} + std::chrono::seconds(at);
}

// The steps in order, and the report of the last write reported.
struct Played {
    WriteProgress progress;
    std::optional<WriteProgress::Report> report;
};
Played play(const std::vector<Step>& steps) {
    Played result;
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::stage:
            result.progress.stage(step.number);
            break;
        case Step::Kind::want:
            result.progress.want(step.number);
            break;
        case Step::Kind::request:
            result.progress.request(step.number);
            break;
        case Step::Kind::wrote:
        case Step::Kind::failed:
            result.report = result.progress.report(step.number, step.kind == Step::Kind::wrote,
                                                   step.errorNumber, second(step.at));
            break;
        }
    }
    return result;
}

TEST(WriteProgress, TellsWhatTheFileHoldsAfterEveryOrderOfStagingsRequestsAndReports) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool onDisk;
        // The newest version the file holds, as far as holds() tells: 0 for none.
        std::uint64_t holds;
        bool writingStaged;
        std::optional<WriteProgress::Report> report;
    } cases[] = {
        {"nothing asked for", {}, true, 0, false, std::nullopt},
        {"staged alone: the file holds what it held", {stage(1)}, true, 0, false, std::nullopt},
        {"a save due", {stage(1), want(1)}, false, 0, false, std::nullopt},
        {"asked for and on its way", {stage(1), request(1)}, false, 0, true, std::nullopt},
        {"written", {stage(1), request(1), wrote(1)}, true, 1, false, {{true, true}}},
        {"written, then changed and staged again",
         {stage(1), request(1), wrote(1), stage(2), want(2)},
         false,
         1,
         false,
         {{true, true}}},
        {"a write of the request, the document staged again meanwhile: the file holds the version asked for",
         {stage(1), request(1), stage(2), want(2), wrote(1)},
         false,
         1,
         false,
         {{true, false}}},
        {"the writer took the newest document staged when its write began",
         {stage(1), request(1), stage(2), want(2), wrote(2)},
         true,
         2,
         false,
         {{true, true}}},
        {"a later request answered",
         {stage(1), request(1), stage(2), request(2), wrote(2)},
         true,
         2,
         false,
         {{true, true}}},
        {"an older write reporting after a newer one changes nothing",
         {stage(1), request(1), stage(2), request(2), wrote(2), wrote(1)},
         true,
         2,
         false,
         {{false, false}}},
        {"an older write reporting while the newer one runs",
         {stage(1), request(1), stage(2), request(2), wrote(1)},
         false,
         0,
         true,
         {{false, false}}},
        {"several versions staged under one request: held is the version staged last",
         {stage(1), request(1), stage(2), stage(3), want(3), wrote(3)},
         true,
         3,
         false,
         {{true, true}}},
        {"a failure", {stage(1), request(1), failed(1, ENOSPC)}, false, 0, false, {{true, true}}},
        {"a failure, then the retry written",
         {stage(1), request(1), failed(1, ENOSPC), request(1), wrote(1)},
         true,
         1,
         false,
         {{true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Played result = play(c.steps);
        EXPECT_EQ(result.progress.isOnDisk(), c.onDisk);
        for (std::uint64_t version = 1; version <= 3; ++version)
            EXPECT_EQ(result.progress.holds(version), version <= c.holds) << "version " << version;
        EXPECT_EQ(result.progress.isWritingStaged(), c.writingStaged);
        EXPECT_EQ(result.report, c.report);
    }
}

// A failure counts when it answers the write asked for last; the first of a series says since when, and
// a write that succeeds ends the series.
TEST(WriteProgress, KeepsWhyAndSinceWhenTheWritesFail) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        int error;
        std::optional<int> failingSince;
    } cases[] = {
        {"no failure", {stage(1), request(1), wrote(1)}, 0, std::nullopt},
        {"the system's cause", {stage(1), request(1), failed(1, ENOSPC, 4)}, ENOSPC, 4},
        {"a failure without a cause", {stage(1), request(1), failed(1, 0, 4)}, EIO, 4},
        {"failing on: the newest cause, since the first",
         {stage(1), request(1), failed(1, ENOSPC, 4), request(1), failed(1, EACCES, 9)},
         EACCES,
         4},
        {"a good write ends it",
         {stage(1), request(1), failed(1, ENOSPC, 4), request(1), wrote(1)},
         0,
         std::nullopt},
        {"an older write's failure while a newer one waits",
         {stage(1), request(1), stage(2), request(2), failed(1, ENOSPC, 4)},
         0,
         std::nullopt},
        {"an older write's success ends the failing too",
         {stage(1), request(1), failed(1, ENOSPC, 4), stage(2), request(2), wrote(1)},
         0,
         std::nullopt},
        {"failing again after a good write: since the new failure",
         {stage(1), request(1), failed(1, ENOSPC, 4), request(1), wrote(1), stage(2), request(2),
          failed(2, ENOSPC, 30)},
         ENOSPC,
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WriteProgress progress = play(c.steps).progress;
        EXPECT_EQ(progress.error(), c.error);
        EXPECT_EQ(progress.failingSince(),
                  c.failingSince ? std::optional(second(*c.failingSince)) : std::nullopt);
    }
}

// A push without a change since sends the bytes written last, and only while they are the document staged
// last; bytes of an older write never replace newer ones.
TEST(WriteProgress, OffersTheBytesWrittenLastWhileTheyAreTheDocumentStagedLast) {
    const auto bytes = [](const char* text) { return std::make_shared<const std::string>(text); };
    WriteProgress progress;
    EXPECT_FALSE(progress.stagedBytes());
    progress.stage(1);
    progress.request(1);
    progress.stage(2);
    progress.request(2);
    const auto newer = bytes("newer");
    progress.keepWritten(2, newer);
    EXPECT_EQ(progress.stagedBytes(), newer);
    progress.keepWritten(1, bytes("older"));
    EXPECT_EQ(progress.stagedBytes(), newer) << "an older write reported late";
    progress.stage(3);
    EXPECT_FALSE(progress.stagedBytes()) << "changed since";
    const auto newest = bytes("newest");
    progress.keepWritten(3, newest);
    EXPECT_EQ(progress.stagedBytes(), newest);
}

} // namespace
} // namespace vell
