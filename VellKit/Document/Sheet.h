#pragma once

// One named sheet of the document: its text, its locked lines and the moment of its last change.

#include "Document/Date.h"
#include "Document/Uuid.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell {

class SheetLines;

struct Sheet {
    Uuid id;
    std::string name;
    std::string text; // lines separated by "\n"
    Date updatedAt;
    std::vector<std::int64_t> lockedLines; // zero-based, ascending
    // Members a later version wrote that this one does not know, kept to be written back unchanged:
    // key to the member's value as compact JSON text.
    std::map<std::string, std::string> unknownMembers = {};
    // Its place in the tab order (SheetOrder), and the count of moves seen when it took it; empty for a
    // sheet of the earlier form, which stands where it is listed.
    std::string position = {};
    std::uint64_t positionStamp = 0;
    // The identities of the lines (SheetLines), once the sheet was changed by this version of the program;
    // none for a sheet of the earlier form. Shared, never changed: a change makes new ones.
    std::shared_ptr<const SheetLines> lines = nullptr;

    // Before it changes: a sheet of the earlier form takes the identities every computer derives for it as
    // it stands, so that what changes next is told apart from what others hold of it.
    void identifyLines();
    // What changed since its identities last described it (text, locks, name) becomes part of them, with
    // `writer`'s dots.
    void commitLines(std::string_view writer, Date now);

    // Never fails: invalid UTF-8 is written as U+FFFD.
    nlohmann::json toJson() const;
    // The stored form of the identities of the lines for the sheet as it is written; none without them, or
    // when they do not describe it (not committed since its last change).
    std::optional<std::string> linesForm() const;
    // The stored form of its place: "<stamp>:<key>".
    std::string positionForm() const;
    // Throws DocumentDecodingError. "\r\n" and "\r" in the text become "\n"; the locks stay on their lines.
    static Sheet fromJson(const nlohmann::json& object);

    // Names and texts compare by canonical equivalence, the identities of the lines by what they hold.
    friend bool operator==(const Sheet& a, const Sheet& b);
};

} // namespace vell
