#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace imageproc::testing {

// The digest the output-name check once kept: FNV-1a over the bytes, then a finaliser, the top
// 32 bits. Its state has no key, so names that share it can be made by anyone.
std::uint32_t unkeyedDigest(std::string_view name);

// 2^stages names, prefix + a letter-and-digit middle + suffix, that share one FNV-1a state and so
// one unkeyedDigest, built as the crafted lists were: from each state, two blocks of 10 bytes
// that lead to the same next state (a multicollision), chosen in turn. The blocks' differences
// are short vectors of the lattice of FNV-1a's multiplier; the bytes are searched for the state
// at hand, in microseconds.
std::vector<std::string> collidingNames(std::string_view prefix, std::string_view suffix,
                                        int stages);

}  // namespace imageproc::testing
