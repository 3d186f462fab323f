#include "Document/SheetOrder.h"

#include "Document/LineDiff.h"

#include <algorithm>

namespace vell::sheet_order {

namespace {

constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int base = 62;

int digitOf(char c) {
    const std::size_t at = digits.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

// A key strictly between a and b (b empty: above every key), neither ending in the lowest digit, so that
// there is always room below a key too.
std::string midpoint(std::string_view a, std::string_view b) {
    if (!b.empty()) {
        std::size_t n = 0;
        while (n < b.size() && (n < a.size() ? a[n] : digits[0]) == b[n])
            ++n;
        if (n > 0) {
            const std::string_view restA = n < a.size() ? a.substr(n) : std::string_view();
            return std::string(b.substr(0, n)) + midpoint(restA, b.substr(n));
        }
    }
    const int digitA = a.empty() ? 0 : digitOf(a[0]);
    const int digitB = b.empty() ? base : digitOf(b[0]);
    if (digitB - digitA > 1)
        return std::string(1, digits[static_cast<std::size_t>((digitA + digitB + 1) / 2)]);
    // Never a beginning of b: whatever follows the key then still sorts before b.
    if (b.size() > 1) return std::string(b.substr(0, 1)) + midpoint(std::string_view(), b.substr(1));
    return std::string(1, digits[static_cast<std::size_t>(digitA)]) +
           midpoint(a.size() > 1 ? a.substr(1) : std::string_view(), std::string_view());
}

std::uint64_t maxStamp(const std::vector<Sheet>& sheets) {
    std::uint64_t stamp = 0;
    for (const Sheet& sheet : sheets)
        stamp = std::max(stamp, sheet.positionStamp);
    return stamp;
}

} // namespace

bool isKey(std::string_view key) {
    return !key.empty() && key.size() <= 256 && key.back() != digits[0] &&
           std::all_of(key.begin(), key.end(),
                       [](char c) { return digits.find(c) != std::string_view::npos; });
}

std::string keyBetween(std::string_view before, std::string_view after) {
    if (!after.empty() && before >= after) return midpoint(before, std::string_view());
    return midpoint(before, after);
}

std::string keyAt(std::size_t index) {
    std::string key = "G";
    std::string number(5, digits[0]);
    for (std::size_t i = number.size(); i-- > 0;) {
        number[i] = digits[index % base];
        index /= base;
    }
    return key + number + "V";
}

bool anyPlaced(const std::vector<Sheet>& sheets) {
    return std::any_of(sheets.begin(), sheets.end(),
                       [](const Sheet& sheet) { return !sheet.position.empty(); });
}

void placeAll(std::vector<Sheet>& sheets) {
    if (!anyPlaced(sheets)) {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            sheets[i].position = keyAt(i);
            sheets[i].positionStamp = 0;
        }
        return;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!sheets[i].position.empty()) continue;
        const std::string_view before = i > 0 ? std::string_view(sheets[i - 1].position) : std::string_view();
        std::string_view after;
        for (std::size_t j = i + 1; j < sheets.size() && after.empty(); ++j)
            after = sheets[j].position;
        sheets[i].position = keyBetween(before, after);
        sheets[i].positionStamp = 0;
    }
}

void placeAt(std::vector<Sheet>& sheets, std::size_t index, std::string_view writer) {
    const std::uint64_t stamp = maxStamp(sheets) + 1;
    // Between the nearest places on either side: a sheet without a place takes one from where it stands,
    // between its neighbours', whenever a copy is merged.
    std::string_view before, after;
    for (std::size_t j = index; j-- > 0 && before.empty();)
        before = sheets[j].position;
    for (std::size_t j = index + 1; j < sheets.size() && after.empty(); ++j)
        after = sheets[j].position;
    // Ended with digits of the writer's own, so that two computers putting a sheet into one gap make two
    // keys, and a later sheet still finds room between them.
    std::string key = keyBetween(before, after);
    const std::uint64_t salt = stableHash(std::string(writer) + ':' + std::to_string(stamp));
    key += digits[1 + salt % (base - 1)];
    key += digits[1 + (salt / base) % (base - 1)];
    sheets[index].position = std::move(key);
    sheets[index].positionStamp = stamp;
}

void sortByPlace(std::vector<Sheet>& sheets) {
    std::stable_sort(sheets.begin(), sheets.end(), [](const Sheet& a, const Sheet& b) {
        if (a.position != b.position) return a.position < b.position;
        return a.id < b.id;
    });
}

} // namespace vell::sheet_order
