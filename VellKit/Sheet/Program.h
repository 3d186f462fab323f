#pragma once

// Reads a sheet's lines as a program: blocks by indentation, if/elif/else chains, for and while
// loops, def, return, break, continue, notes. Never fails: a header it cannot read becomes an
// invalid node carrying the message for its line.

#include "Engine/LanguageWords.h"
#include "Sheet/NameMap.h"
#include "Sheet/ProgramNode.h"

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

struct Program {
    // The top-level nodes of the lines, in line order. Their line nodes hold views into the text of
    // the lines, which must outlive them.
    static ProgramNodes parse(std::span<const std::string_view> lines);
    // The top-level nodes of lines [from, to), indexed as in the whole; what parse() makes of them when
    // a line that starts a top-level node stands at `from` (or `from` is 0) and at `to` (or `to` is the
    // end).
    static ProgramNodes parse(std::span<const std::string_view> lines, std::size_t from, std::size_t to);
    // The top-level nodes of lines [from, to) one at a time, as parse() makes them, for running them as
    // they are read.
    class Reader {
    public:
        // A line that stands alone at the left edge, as most do: a blank line, a note or a plain line,
        // told without a node. Any other node comes as itself.
        struct Item {
            ProgramNode::Case kind = ProgramNode::Case::blank;
            std::size_t index = 0;
            std::string_view source;           // of a line: the text
            const ProgramNode* node = nullptr; // of any other kind
        };

        Reader(std::span<const std::string_view> lines, std::size_t from, std::size_t to);
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // The next item into `item`; false past the last line. A node of one line lasts until the next
        // call; a block (if, for, while, def) lasts as long as the reader, and so do the nodes of its
        // body.
        bool next(Item& item) {
            if (position_ >= end_) return false;
            // Most lines need no parser: a blank line, or a plain row that is neither a header (which
            // ends with a colon) nor a note.
            const std::string_view line = lines_[position_];
            if (line.empty()) {
                item = {ProgramNode::Case::blank, position_++, {}, nullptr};
                return true;
            }
            if (isPlainRow(line) && line.back() != ':' && line.front() != '/' && line.front() != '#' &&
                isPlainLine(line)) {
                item = {ProgramNode::Case::line, position_++, line, nullptr};
                return true;
            }
            return nextOfRow(item);
        }
        // The line the next item begins at.
        std::size_t position() const { return position_; }

    private:
        bool nextOfRow(Item& item);

        std::span<const std::string_view> lines_;
        std::size_t end_;
        std::size_t position_;
        std::optional<ProgramNode> node_;
        // The blocks read, where the runner may refer to them until the reader goes.
        std::deque<ProgramNode> kept_;
    };

    // Whether the line begins and ends with an ASCII character that is not blank, as most lines do: it
    // is its own trimmed text, with no indent.
    static bool isPlainRow(std::string_view line) {
        const auto plain = [](char c) {
            return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\t';
        };
        return !line.empty() && plain(line.front()) && plain(line.back());
    }
    // Whether a trimmed row that is no header makes a line node rather than a return, break or continue.
    static bool isPlainLine(std::string_view text) {
        // Most lines start with a letter none of the words starts with.
        const char first = text.front();
        if (first != LanguageWords::returnWord.front() && first != LanguageWords::breakWord.front() &&
            first != LanguageWords::continueWord.front())
            return true;
        return !keywordRest(text, LanguageWords::returnWord) && text != LanguageWords::breakWord &&
               text != LanguageWords::continueWord;
    }
    // Whether the line starts a top-level node whatever the lines around it: it is written at the left
    // edge, is neither blank nor a note, and does not continue an if with elif or else. The nodes
    // before it are made of the lines before it alone.
    static bool startsTopLevelNode(std::string_view line);
    // The top-level defs of the nodes by name, a later def replacing an earlier one; defs nested in
    // bodies are not collected.
    static NameMap<ProgramFunction> functions(const ProgramNodes& nodes,
                                              const std::optional<std::string>& home);

    // Leading spaces and ideographic spaces count 1, tabs 4; any other character ends the count.
    static int indentWidth(std::string_view line);
    // Not empty, a letter or "_" first, then letters, numbers and "_" (by each character's first
    // scalar).
    static bool isIdentifier(std::string_view name);
    // The text after a leading keyword: empty, or led by a space, "(" or U+3000 (then trimmed);
    // none when the text does not start with the keyword so.
    static std::optional<std::string_view> keywordRest(std::string_view text, std::string_view keyword);
    // The expression of the text read as one statement; null when it does not tokenize and parse.
    static ExprPtr parseExpression(std::string_view text);
};

} // namespace vell
