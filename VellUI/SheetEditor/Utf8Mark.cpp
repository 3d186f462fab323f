#include "SheetEditor/Utf8Mark.h"

#include "Settings/QtText.h"

#include <algorithm>

namespace vell {

std::optional<std::size_t> Utf8Mark::moveTo(QStringView text, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const qsizetype from = std::min(offset, unit);
    const std::optional<std::size_t> between = utf8Length(text.sliced(from, std::max(offset, unit) - from));
    if (!between) return std::nullopt;
    *this = {offset, offset >= unit ? byte + *between : byte - *between};
    return byte;
}

void Utf8Mark::keepBefore(QStringView text, qsizetype at) {
    if (unit > at && !moveTo(text, at)) *this = {};
}

} // namespace vell
