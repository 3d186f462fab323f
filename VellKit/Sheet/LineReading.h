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
        if (many_) {
            const auto found = many_->find(prepared);
            return found == many_->end() ? nullptr : found->second;
        }
        for (const auto& reading : more_)
            if (reading->prepared == prepared) return reading;
        return nullptr;
    }
    void keep(std::shared_ptr<const TextReading> reading) {
        if (!first_) {
            first_ = std::move(reading);
            return;
        }
        // A block of many lines looks its readings up by their texts.
        if (!many_ && more_.size() >= 16) {
            many_ = std::make_unique<NameMap<std::shared_ptr<const TextReading>>>();
            for (auto& kept : more_)
                many_->insert_or_assign(kept->prepared, std::move(kept));
            more_.clear();
        }
        if (many_)
            many_->insert_or_assign(reading->prepared, std::move(reading));
        else
            more_.push_back(std::move(reading));
    }

private:
    std::shared_ptr<const TextReading> first_;
    std::vector<std::shared_ptr<const TextReading>> more_;
    std::unique_ptr<NameMap<std::shared_ptr<const TextReading>>> many_;
};

} // namespace vell
