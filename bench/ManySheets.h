#pragma once

// The documents the benchmarks of large documents open and type into: many small sheets (100,000 of
// three short lines each, named "Sheet 1" onwards), or a small sheet beside one of 50 MB; numbered ids,
// so every run makes the same file. Header-only, like SheetGenerator.h.

#include "Document/VellDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vell::bench {

inline Uuid numberedSheetID(std::uint32_t number) {
    Uuid::Bytes bytes{};
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<std::uint8_t>(number >> (8 * (3 - i)));
    return Uuid(bytes);
}

inline VellDocument manySheets(std::uint32_t count = 100'000) {
    VellDocument document;
    const Date date = Date::fromCivil(2025, 3, 1, 9, 30, 0);
    for (std::uint32_t i = 0; i < count; ++i)
        document.sheets.push_back(Sheet{numberedSheetID(i + 1),
                                        "Sheet " + std::to_string(i + 1),
                                        "rent = 1200\nfood = 300\nrent + food",
                                        date,
                                        {}});
    document.selectedSheetID = document.sheets.front().id;
    return document;
}

// A small sheet, selected, beside one of 50 MB; `edited`: with a line added to the end of the large one
// a minute later.
inline VellDocument hugeSheetBeside(bool edited = false) {
    VellDocument document;
    const Date date = Date::fromCivil(2025, 3, 1, 9, 30, 0);
    document.sheets.push_back(Sheet{numberedSheetID(1), "Small", "1 + 1", date, {}});
    std::string huge;
    huge.reserve(50'000'100);
    while (huge.size() < 50'000'000)
        huge += "price = 1200 * 3 // a line of a large sheet\n";
    if (edited) huge += "price * 2\n";
    document.sheets.push_back(
        Sheet{numberedSheetID(2), "Huge", std::move(huge), edited ? date.addingSeconds(60) : date, {}});
    document.selectedSheetID = document.sheets.front().id;
    return document;
}

} // namespace vell::bench
