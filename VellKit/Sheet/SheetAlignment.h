#pragma once

// Lines the units of a sheet up with a new text: finds the lines that changed, reads again the units
// around them (from a line that begins a top-level node whatever comes after it, to where a node ends
// where one ended before), and puts the units made in place of those they replace. A unit outside the
// lines changed whose lines read as before stays, with what it read, wrote and gave its lines; the
// units made are marked in the graph to be run, and those taken out leave it.

#include "Sheet/ProgramNode.h"
#include "Sheet/SheetGraph.h"
#include "Sheet/SheetUnits.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vell {

class SheetAlignment {
public:
    // How the text compares with the one the units hold: it begins with `head` bytes of that one and
    // ends with `tail` bytes of it (more of either is fine to tell than there are).
    struct Unchanged {
        std::size_t head = 0;
        std::size_t tail = 0;
    };
    // Where the units changed: lines [first, first + lines) of the new text, which were
    // [first, first + removed) of the old; `unit` is the first unit there now, or the one after them when
    // there is none (null at the end).
    struct Region {
        std::size_t first = 0;
        std::size_t removed = 0;
        std::size_t lines = 0;
        SheetUnit* unit = nullptr;
    };

    // The units and the graph must outlive it.
    SheetAlignment(SheetUnits& units, SheetGraph& graph) : units_(units), graph_(graph) {}

    // Makes the units of the text, which the sheet had none of; the region is every line.
    Region build(std::string_view text);
    // Lines the units up with the text; none when it is the text they hold. Without `unchanged` the text
    // is compared with the lines kept. The units taken out go to `removed`, to be freed once nothing
    // refers to them.
    std::optional<Region> align(std::string_view text, std::optional<Unchanged> unchanged,
                                std::vector<std::unique_ptr<SheetUnit>>& removed);

private:
    // The lines of the text between the kept ones, as [first, first + count) of the new text replacing
    // [first, first + removed) of the old.
    struct Edit {
        std::size_t first = 0;
        std::size_t removed = 0;
        std::vector<std::string_view> lines;
    };

    // The lines that differ from those kept; none when the text is the same.
    std::optional<Edit> compare(std::string_view text, std::optional<Unchanged> unchanged) const;
    // The edit without the lines at either end of it that are as they were.
    std::optional<Edit> trimmed(Edit edit) const;
    // Reads again the units around the edit and puts them in place of those they replace.
    Region apply(const Edit& edit, std::vector<std::unique_ptr<SheetUnit>>& removed);
    // The unit of the lines [first, end), which a reader of all the lines read as one item: a line on
    // its own of the kind `simple`, or else a node read again from these lines alone.
    std::unique_ptr<SheetUnit> makeUnit(std::span<const std::string_view> lines, std::size_t first,
                                        std::size_t end, std::optional<ProgramNode::Case> simple) const;

    SheetUnits& units_;
    SheetGraph& graph_;
};

} // namespace vell
