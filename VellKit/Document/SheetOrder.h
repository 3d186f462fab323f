#pragma once

// Where each sheet stands in the tab order, kept so that copies merge into one order on every computer:
// each sheet holds a place, a key that sorts among the others' (keys made between two keys, as fractional
// indexing makes them), with a stamp that counts the moves seen. A merge takes, sheet by sheet, the place
// with the higher stamp (then the higher key) and orders the sheets by key (then id): the same from any
// order of merges. Sheets of the earlier form have no place; they take one from where they stand.

#include "Document/Sheet.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

namespace sheet_order {

// A key that sorts after `before` and before `after` (either empty: no bound on that side).
std::string keyBetween(std::string_view before, std::string_view after);
// The place every computer gives the sheet at that index of a list that had no places.
std::string keyAt(std::size_t index);
// Whether a text is a key.
bool isKey(std::string_view key);

// Gives every sheet without a place one from where it stands, stamped 0 (below every move): by index when
// no sheet has a place, else between its neighbours'.
void placeAll(std::vector<Sheet>& sheets);
// The sheet at `index` takes a place between the nearest places around it, stamped past every stamp of the
// list (it was put there after everything seen) and ended with digits of `writer`'s. The others keep theirs.
void placeAt(std::vector<Sheet>& sheets, std::size_t index, std::string_view writer);
// Whether any sheet of the list has a place.
bool anyPlaced(const std::vector<Sheet>& sheets);
// Sorts by place, then id.
void sortByPlace(std::vector<Sheet>& sheets);

} // namespace sheet_order

} // namespace vell
