#pragma once

// A place in a text whose offset in UTF-8 is known, so that the UTF-8 offset of a place near it is
// counted from there rather than from the start: the next key is typed where the last one was. The text
// before the mark holds no lone surrogate.

#include <QStringView>
#include <cstddef>
#include <optional>

namespace vell {

struct Utf8Mark {
    qsizetype unit = 0;
    std::size_t byte = 0;

    // The length in UTF-8 of the text before the offset, counted from the mark, which moves there; none
    // when a surrogate there or before it is not half of a pair (the mark stays).
    std::optional<std::size_t> moveTo(QStringView text, qsizetype offset);
    // The text is about to change from `at` on: the mark goes back there, or to the start.
    void keepBefore(QStringView text, qsizetype at);
};

} // namespace vell
