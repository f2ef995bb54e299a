#include "support/CollidingNames.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace imageproc::testing {

namespace {

constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;
constexpr std::string_view kAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kBlock = 10;

// Short e with sum(e[i] * kPrime^(kBlock - i)) = 0 modulo 2^64 (found by lattice reduction).
// A byte b xored into a state whose low byte is l adds (l ^ b) - l to it, so two blocks whose
// additions differ by e at every step end in the same state.
constexpr std::array<std::array<int, kBlock>, 3> kDifferences{{
    {40, -15, 7, -5, -18, 34, 10, 11, -41, 5},
    {-5, 40, 34, 9, -47, -29, -14, 32, -49, 55},
    {12, -32, 5, -30, -13, 36, -56, 6, 17, -43},
}};

std::uint64_t fnv(std::uint64_t state, std::string_view bytes) {
    for (const char ch : bytes) {
        state ^= static_cast<unsigned char>(ch);
        state *= kPrime;
    }
    return state;
}

using Blocks = std::pair<std::string, std::string>;

// Bytes for the steps from `step` on, the two states' low bytes being low and other.
bool realise(const std::array<int, kBlock>& difference, std::size_t step, unsigned low,
             unsigned other, Blocks& blocks) {
    if (step == kBlock) return true;
    for (const char a : kAlphabet) {
        const unsigned mixed = low ^ static_cast<unsigned char>(a);
        const int added = static_cast<int>(mixed) - static_cast<int>(low);
        for (const char b : kAlphabet) {
            const unsigned otherMixed = other ^ static_cast<unsigned char>(b);
            if (added - (static_cast<int>(otherMixed) - static_cast<int>(other)) !=
                difference[step])
                continue;
            blocks.first[step] = a;
            blocks.second[step] = b;
            if (realise(difference, step + 1, (mixed * kPrime) & 0xff, (otherMixed * kPrime) & 0xff,
                        blocks))
                return true;
        }
    }
    return false;
}

std::optional<Blocks> collidingBlocks(std::uint64_t state) {
    for (const auto& difference : kDifferences) {
        Blocks blocks{std::string(kBlock, '0'), std::string(kBlock, '0')};
        const unsigned low = static_cast<unsigned>(state & 0xff);
        if (realise(difference, 0, low, low, blocks) &&
            fnv(state, blocks.first) == fnv(state, blocks.second))
            return blocks;
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t unkeyedDigest(std::string_view name) {
    std::uint64_t hash = fnv(kOffset, name);
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash >> 32);
}

std::vector<std::string> collidingNames(std::string_view prefix, std::string_view suffix,
                                        int stages) {
    std::vector<std::string> names{std::string(prefix)};
    std::uint64_t state = fnv(kOffset, prefix);
    for (int stage = 0; stage < stages; ++stage) {
        const std::optional<Blocks> blocks = collidingBlocks(state);
        if (!blocks) throw std::runtime_error("no colliding blocks for this state");
        std::vector<std::string> longer;
        longer.reserve(2 * names.size());
        for (const std::string& name : names) {
            longer.push_back(name + blocks->first);
            longer.push_back(name + blocks->second);
        }
        names = std::move(longer);
        state = fnv(state, blocks->first);
    }
    for (std::string& name : names)
        name += suffix;
    return names;
}

}  // namespace imageproc::testing
