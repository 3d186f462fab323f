#pragma once

// What evaluations through a sheet's cache did with the units they looked at: which ran and which were
// found up to date and kept as they were, and how many units the sheet's graph stepped over on the way to
// what a unit finds where it stands and to whom a change reaches. Tests name with it the units that ran
// again, as the tests of a query system log the queries that executed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vell {

struct UnitLog {
    enum class Kind : std::uint8_t {
        ran,
        upToDate, // everything its last run read held: it did not run
    };
    struct Event {
        Kind kind = Kind::ran;
        std::size_t line = 0; // the unit's first line, from 1
        friend bool operator==(const Event&, const Event&) = default;
    };

    std::vector<Event> events;
    std::size_t walked = 0;

    // The events as "ran 3" or "kept 5", and the log emptied.
    std::vector<std::string> take() {
        std::vector<std::string> told;
        told.reserve(events.size());
        for (const Event& event : events)
            told.push_back((event.kind == Kind::ran ? "ran " : "kept ") + std::to_string(event.line));
        events.clear();
        walked = 0;
        return told;
    }
};

} // namespace vell
