#pragma once

// A save timer that stands still until the test moves it, and runs each deadline it passes at its moment;
// `afterDue` (the write a deadline asks for, made before the time moves on) runs after each.

#include "Saving/SaveTimer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace vell::testsupport {

class ManualSaveTimer final : public SaveTimer {
public:
    Clock::time_point now() const override { return now_; }
    void setDeadline(Clock::time_point when, std::function<void()> due) override {
        deadline_ = when;
        due_ = std::move(due);
    }
    void cancel() override { due_ = nullptr; }

    void advance(std::chrono::milliseconds by) {
        const Clock::time_point end = now_ + by;
        while (due_ && deadline_ <= end) {
            now_ = std::max(now_, deadline_);
            std::exchange(due_, nullptr)();
            if (afterDue) afterDue();
        }
        now_ = end;
    }
    // How long from now until the deadline; none when nothing is set.
    std::optional<std::chrono::milliseconds> wait() const {
        if (!due_) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now_);
    }

    std::function<void()> afterDue;

private:
    Clock::time_point now_{};
    Clock::time_point deadline_{};
    std::function<void()> due_;
};

} // namespace vell::testsupport
