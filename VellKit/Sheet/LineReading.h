#pragma once

// What lexing and parsing made of a line, and the readings of one part of a sheet kept from one
// evaluation to the next, so that a line run again with the same text is not read again.

#include "Engine/Parser.h"
#include "Sheet/NameMap.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vell {

// What lexing and parsing made of one prepared line: its statement, or the message of the CalcError
// that lexing or parsing gave (neither for another error).
struct LineReading {
    std::optional<Statement> statement;
    std::optional<std::string> error;
};

// Readings by the prepared text they were read from. Most parts are one line, read one way: that one
// is kept without a map.
class LineReadings {
public:
    std::shared_ptr<const LineReading> find(std::string_view prepared) const {
        if (first_ && firstText_ == prepared) return first_;
        if (!more_) return nullptr;
        const auto found = more_->find(prepared);
        return found == more_->end() ? nullptr : found->second;
    }
    void keep(std::string_view prepared, std::shared_ptr<const LineReading> reading) {
        if (!first_) {
            firstText_ = prepared;
            first_ = std::move(reading);
            return;
        }
        if (!more_) more_ = std::make_unique<NameMap<std::shared_ptr<const LineReading>>>();
        more_->insert_or_assign(std::string(prepared), std::move(reading));
    }

private:
    std::string firstText_;
    std::shared_ptr<const LineReading> first_;
    std::unique_ptr<NameMap<std::shared_ptr<const LineReading>>> more_;
};

} // namespace vell
