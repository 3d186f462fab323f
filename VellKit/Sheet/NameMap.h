#pragma once

// A map keyed by names that string views can look up without building a string.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vell {

// A name with its hash worked out beforehand, for looking it up again and again without hashing it.
struct HashedName {
    std::string_view name;
    std::size_t hash;
    friend bool operator==(const HashedName& a, std::string_view b) { return a.name == b; }
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    std::size_t operator()(const HashedName& name) const { return name.hash; }
};

template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

} // namespace vell
