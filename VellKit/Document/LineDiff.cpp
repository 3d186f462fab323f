#include "Document/LineDiff.h"

#include <algorithm>
#include <unordered_map>

namespace vell {

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

namespace {

// Little-endian whatever the machine, so that a stored hash reads the same everywhere.
std::uint64_t load64(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

} // namespace

std::uint64_t stableHash(std::string_view bytes, std::uint64_t seed) {
    // MurmurHash64A's mixing.
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    std::uint64_t h = seed ^ (bytes.size() * m);
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t k = load64(bytes.data() + i);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint64_t k = 0;
        for (std::size_t j = rest; j-- > 0;)
            k = (k << 8) | static_cast<unsigned char>(bytes[i + j]);
        h ^= k;
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace {

using Hashes = std::vector<std::uint64_t>;

// The shortest edit script between two ranges gives up beyond this many edits: what is left unmatched
// is then reported as changed, which is right, only coarser.
constexpr std::ptrdiff_t maxEdits = 256;
constexpr int maxDepth = 48;

class Matcher {
public:
    Matcher(const Hashes& a, const Hashes& b, std::vector<std::size_t>& out) : a_(a), b_(b), out_(out) {}

    void match(std::size_t aLo, std::size_t aHi, std::size_t bLo, std::size_t bHi, int depth = 0) {
        while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo])
            out_[bLo++] = aLo++;
        while (aLo < aHi && bLo < bHi && a_[aHi - 1] == b_[bHi - 1])
            out_[--bHi] = --aHi;
        if (aLo == aHi || bLo == bHi) return;
        // Nested gaps are matched by unique lines only so deep, so that no text runs the stack out.
        if (depth < maxDepth && matchUnique(aLo, aHi, bLo, bHi, depth)) return;
        matchShortest(aLo, aHi, bLo, bHi);
    }

private:
    // Lines that occur once in each range anchor the match; between anchors, match again.
    bool matchUnique(std::size_t aLo, std::size_t aHi, std::size_t bLo, std::size_t bHi, int depth) {
        struct Count {
            std::size_t inA = 0, inB = 0, atA = 0;
        };
        std::unordered_map<std::uint64_t, Count> counts;
        counts.reserve((aHi - aLo) + (bHi - bLo));
        for (std::size_t i = aLo; i < aHi; ++i) {
            Count& count = counts[a_[i]];
            ++count.inA;
            count.atA = i;
        }
        for (std::size_t j = bLo; j < bHi; ++j)
            if (const auto found = counts.find(b_[j]); found != counts.end()) ++found->second.inB;
        // Pairs (line of a, line of b) of the unique lines, in b's order.
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t j = bLo; j < bHi; ++j) {
            const auto found = counts.find(b_[j]);
            if (found != counts.end() && found->second.inA == 1 && found->second.inB == 1)
                pairs.emplace_back(found->second.atA, j);
        }
        if (pairs.empty()) return false;
        // The longest run of pairs in a's order too (patience sorting).
        std::vector<std::size_t> tops;
        std::vector<std::size_t> previous(pairs.size(), noLine);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const auto place = std::lower_bound(
                tops.begin(), tops.end(), pairs[k].first,
                [&](std::size_t top, std::size_t value) { return pairs[top].first < value; });
            if (place != tops.begin()) previous[k] = *(place - 1);
            if (place == tops.end())
                tops.push_back(k);
            else
                *place = k;
        }
        std::vector<std::size_t> chain;
        for (std::size_t k = tops.back(); k != noLine; k = previous[k])
            chain.push_back(k);
        std::reverse(chain.begin(), chain.end());
        std::size_t aAt = aLo, bAt = bLo;
        for (const std::size_t k : chain) {
            match(aAt, pairs[k].first, bAt, pairs[k].second, depth + 1);
            out_[pairs[k].second] = pairs[k].first;
            aAt = pairs[k].first + 1;
            bAt = pairs[k].second + 1;
        }
        match(aAt, aHi, bAt, bHi, depth + 1);
        return true;
    }

    // Myers' greedy shortest edit script, keeping each round's frontier to trace the matches back.
    void matchShortest(std::size_t aLo, std::size_t aHi, std::size_t bLo, std::size_t bHi) {
        const auto n = static_cast<std::ptrdiff_t>(aHi - aLo);
        const auto m = static_cast<std::ptrdiff_t>(bHi - bLo);
        const std::ptrdiff_t limit = std::min(n + m, maxEdits);
        const std::ptrdiff_t offset = limit + 1;
        std::vector<std::ptrdiff_t> frontier(static_cast<std::size_t>(2 * offset + 1), 0);
        std::vector<std::vector<std::ptrdiff_t>> rounds;
        const auto equal = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
            return a_[aLo + static_cast<std::size_t>(x)] == b_[bLo + static_cast<std::size_t>(y)];
        };
        for (std::ptrdiff_t d = 0; d <= limit; ++d) {
            for (std::ptrdiff_t k = -d; k <= d; k += 2) {
                std::ptrdiff_t x;
                if (k == -d || (k != d && frontier[static_cast<std::size_t>(offset + k - 1)] <
                                              frontier[static_cast<std::size_t>(offset + k + 1)]))
                    x = frontier[static_cast<std::size_t>(offset + k + 1)];
                else
                    x = frontier[static_cast<std::size_t>(offset + k - 1)] + 1;
                std::ptrdiff_t y = x - k;
                while (x < n && y < m && equal(x, y)) {
                    ++x;
                    ++y;
                }
                frontier[static_cast<std::size_t>(offset + k)] = x;
                if (x >= n && y >= m) {
                    rounds.push_back(frontier);
                    traceBack(rounds, offset, n, m, aLo, bLo);
                    return;
                }
            }
            rounds.push_back(frontier);
        }
        // Too different: nothing more is matched here.
    }

    void traceBack(const std::vector<std::vector<std::ptrdiff_t>>& rounds, std::ptrdiff_t offset,
                   std::ptrdiff_t x, std::ptrdiff_t y, std::size_t aLo, std::size_t bLo) {
        for (auto d = static_cast<std::ptrdiff_t>(rounds.size()) - 1; d >= 0 && (x > 0 || y > 0); --d) {
            const std::ptrdiff_t k = x - y;
            std::ptrdiff_t previousK = k;
            if (d > 0) {
                const std::vector<std::ptrdiff_t>& before = rounds[static_cast<std::size_t>(d - 1)];
                const bool down = k == -d || (k != d && before[static_cast<std::size_t>(offset + k - 1)] <
                                                            before[static_cast<std::size_t>(offset + k + 1)]);
                previousK = down ? k + 1 : k - 1;
            }
            const std::ptrdiff_t previousX =
                d > 0 ? rounds[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(offset + previousK)]
                      : 0;
            const std::ptrdiff_t previousY = previousX - previousK;
            const std::ptrdiff_t startX = d > 0 ? (previousK == k + 1 ? previousX : previousX + 1) : 0;
            const std::ptrdiff_t startY = startX - k;
            while (x > startX && y > startY) {
                --x;
                --y;
                out_[bLo + static_cast<std::size_t>(y)] = aLo + static_cast<std::size_t>(x);
            }
            x = previousX;
            y = previousY;
        }
    }

    const Hashes& a_;
    const Hashes& b_;
    std::vector<std::size_t>& out_;
};

} // namespace

std::vector<std::size_t> matchLines(const Hashes& before, const Hashes& after) {
    std::vector<std::size_t> out(after.size(), noLine);
    Matcher(before, after, out).match(0, before.size(), 0, after.size());
    return out;
}

} // namespace vell
