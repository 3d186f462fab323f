#pragma once

// A change of a text told as the spans it replaced, so that whatever holds a place in that text (a caret,
// a selection, the first line in sight) can follow a change it did not make.

#include <cstddef>
#include <string_view>
#include <vector>

namespace vell {

// At `at` of the text before the change, `removed` units gave way to `inserted` units.
struct TextSpan {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    // The inserted text ends with a line break: whole lines were put in.
    bool insertedEndsLine = false;

    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// The spans in ascending order, apart from each other, in the units of the text they were found in (bytes
// of UTF-8 where the document tells them, UTF-16 units in a view). No span: the text stayed.
struct TextChange {
    std::vector<TextSpan> spans;

    static TextChange span(std::size_t at, std::size_t removed, std::size_t inserted);
    // What changed from `before` to `after`, in bytes, never cutting a character: the lines between the
    // common beginning and end each on their own where their number stayed (a rename rewrites several
    // lines in place), else one span.
    static TextChange between(std::string_view before, std::string_view after);
    // The same told line by line: the lines both hold stay apart from the spans, so that a place in one of
    // them stays beside it when lines are put in or taken out around it, as a merge puts them.
    static TextChange betweenLines(std::string_view before, std::string_view after);

    bool empty() const { return spans.empty(); }
    // How much longer the text became.
    std::ptrdiff_t growth() const;

    // Where a place of the text before stands after the change. A place inside a replaced span goes to its
    // end; at the start of an insertion it stays before the inserted text, unless it begins a line
    // (`beginsLine`) and whole lines were put in there: then it keeps to its line and moves past them. So
    // a caret at the end of a line stays there when lines are added below it, one at the start of a line
    // stays with that line when lines are added above it, and one where another window types stays before
    // what that window types, never inside it.
    std::size_t follow(std::size_t place, bool beginsLine) const;

    friend bool operator==(const TextChange&, const TextChange&) = default;
};

} // namespace vell
