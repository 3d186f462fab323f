#pragma once

// What lexing and parsing made of a line, and the readings of one part of a sheet kept from one
// evaluation to the next, so that a line run again with the same text is not read again.

#include "Engine/Parser.h"
#include "Sheet/NameMap.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

// What lexing and parsing made of one prepared line: its statement, or the message of the CalcError
// that lexing or parsing gave (neither for another error).
struct LineReading {
    std::optional<Statement> statement;
    std::optional<std::string> error;
};

// A reading with the prepared text it was read from.
struct TextReading {
    std::string prepared;
    LineReading reading;
};

// The readings of one evaluation's lines by their prepared text, for lines of the same text to share
// one: held by the lines that read so (LineReadings), forgotten with the last of them.
class ReadingPool {
public:
    std::shared_ptr<const TextReading> find(std::string_view prepared) {
        const auto found = readings_.find(prepared);
        if (found == readings_.end()) return nullptr;
        return found->second.lock();
    }
    void keep(const std::shared_ptr<const TextReading>& reading) {
        // Readings no line holds any more are let go once they are many.
        if (readings_.size() >= 2 * held_ + 64) {
            std::erase_if(readings_, [](const auto& entry) { return entry.second.expired(); });
            held_ = readings_.size();
        }
        readings_.insert_or_assign(reading->prepared, reading);
    }

private:
    NameMap<std::weak_ptr<const TextReading>> readings_;
    std::size_t held_ = 0;
};

// Readings of one part of a sheet, by the prepared text they were read from. Most parts are one line,
// read one way: that one is kept without a list.
class LineReadings {
public:
    std::shared_ptr<const TextReading> find(std::string_view prepared) const {
        if (first_ && first_->prepared == prepared) return first_;
        if (!more_) return nullptr;
        if (!more_->many.empty()) {
            const auto found = more_->many.find(prepared);
            return found == more_->many.end() ? nullptr : found->second;
        }
        for (const auto& reading : more_->few)
            if (reading->prepared == prepared) return reading;
        return nullptr;
    }
    void keep(std::shared_ptr<const TextReading> reading) {
        if (!first_) {
            first_ = std::move(reading);
            return;
        }
        if (!more_) more_ = std::make_unique<More>();
        // A block of many lines looks its readings up by their texts.
        if (more_->many.empty() && more_->few.size() >= 16) {
            for (auto& kept : more_->few)
                more_->many.insert_or_assign(kept->prepared, std::move(kept));
            more_->few.clear();
        }
        if (!more_->many.empty())
            more_->many.insert_or_assign(reading->prepared, std::move(reading));
        else
            more_->few.push_back(std::move(reading));
    }

private:
    // The readings after the first: of a block's lines, or of one line read two ways.
    struct More {
        std::vector<std::shared_ptr<const TextReading>> few;
        NameMap<std::shared_ptr<const TextReading>> many;
    };
    std::shared_ptr<const TextReading> first_;
    std::unique_ptr<More> more_;
};

} // namespace vell
