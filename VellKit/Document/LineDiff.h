#pragma once

// Which lines two texts share, line by line: the lines of the second text that stand unchanged in the
// first, in order. Used to tell what an edit or a merge did to a sheet's lines.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vell {

// The lines of a text, split at "\n": a text always has at least one line, an empty text one empty line.
std::vector<std::string_view> linesOf(std::string_view text);

// A hash of a line's bytes that is the same on every computer and in every run (it is kept in files).
std::uint64_t stableHash(std::string_view bytes, std::uint64_t seed = 0);

// For each line of `after`, the line of `before` it is, unchanged; npos where it is new or changed. The
// matches keep their order in both and never pair lines with different hashes. The lines both begin and
// end with are matched first, then the lines that occur once on each side (in their longest common
// order), again within every gap between those, and what is left by the shortest edit script while that
// stays small, so a large or odd change costs no more than its size.
std::vector<std::size_t> matchLines(const std::vector<std::uint64_t>& before,
                                    const std::vector<std::uint64_t>& after);

inline constexpr std::size_t noLine = static_cast<std::size_t>(-1);

} // namespace vell
