#pragma once

// The total the status bar shows beside the count of calculated lines: the sum of a sheet's answers,
// when answers of one kind make a sum at all.

#include "Engine/Value.h"
#include "Sheet/LineResult.h"

#include <optional>
#include <string>
#include <vector>

namespace vell {

struct SheetTotal {
    // The numeric answers (units and percentages included) added in line order with the engine's
    // addition, the rounding of each kept aside (ValueSum); none when there is no number, when units of
    // different dimensions meet, or when an addition fails. Lists, texts, plots, failures, notes and blank
    // lines take no part.
    static std::optional<Value> of(const std::vector<LineResult>& results);

    // The number a result adds to the total; null for none.
    static const Value* number(const LineResult& result);

    // The kind of unit the numbers share: lengths and durations have no sum; metres and kilometres do
    // (one signature). The numbers must stay while this is kept.
    class Units {
    public:
        void take(const Value& number) {
            if (number.unit) take(&number.unit->signature(), false);
        }
        void take(const Units& other) { take(other.signature_, other.mixed_); }
        bool mixed() const { return mixed_; }

    private:
        void take(const std::string* signature, bool mixed) {
            if (mixed_ || mixed) {
                mixed_ = true;
                return;
            }
            if (!signature) return;
            if (!signature_)
                signature_ = signature;
            else if (*signature_ != *signature)
                mixed_ = true;
        }
        const std::string* signature_ = nullptr;
        bool mixed_ = false;
    };

    // The numbers added so far, in line order, of numbers of one kind.
    class Running {
    public:
        void add(const Value& number);
        // None before the first number and once an addition failed.
        std::optional<Value> total() const;

    private:
        std::optional<ValueSum> sum_;
        bool failed_ = false;
    };
};

} // namespace vell
