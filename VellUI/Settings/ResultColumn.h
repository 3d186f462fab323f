#pragma once

// The one width of the answer column, shared by every window and kept across launches: its bounds,
// the one operation that changes it while the program runs, and the narrower width an editor with too
// little room shows meanwhile.

#include <optional>

namespace vell {

class AppSettings;

struct ResultColumn {
    static constexpr double minimum = 84;
    static constexpr double maximum = 560;
    static constexpr double defaultWidth = 180;

    // The widest column that leaves 150 points of an editor `available` wide, never below the minimum;
    // the maximum when no width is known.
    static double cap(std::optional<double> available);

    // Clamps the proposed width and stores it in the settings, which announce it; a width within half
    // a point of the stored one changes nothing.
    static void setWidth(double proposed, std::optional<double> available, AppSettings& settings);

    // What an editor `available` wide shows of the stored width: as much as its cap allows. Only the
    // user's drag changes the stored width; a window too narrow for it shows less while it is so.
    static double shown(double stored, std::optional<double> available);
};

} // namespace vell
