#pragma once

// How long a catalog key is held before it can be dragged, how long the panel's animations run, and how
// often a key dragged near an edge scrolls the panel a step.

#include <chrono>

namespace vell {

struct CatalogTiming {
    std::chrono::milliseconds hold{180};
    // Keys sliding to their new places after a move.
    std::chrono::milliseconds slide{150};
    // The arranging bar coming and going.
    std::chrono::milliseconds header{180};
    std::chrono::milliseconds scrollTick{16};
};

} // namespace vell
