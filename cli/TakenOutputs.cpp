#include "cli/TakenOutputs.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace imageproc::cli {

namespace {

// Merged into the sorted entries this many at a time: each merge moves them all once.
constexpr std::size_t kRecentMost = 16384;

struct SipKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

constexpr std::uint64_t rotate(std::uint64_t x, int bits) {
    return x << bits | x >> (64 - bits);
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;
    void rounds(int count) {
        for (int i = 0; i < count; ++i) {
            v0 += v1;
            v1 = rotate(v1, 13) ^ v0;
            v0 = rotate(v0, 32);
            v2 += v3;
            v3 = rotate(v3, 16) ^ v2;
            v0 += v3;
            v3 = rotate(v3, 21) ^ v0;
            v2 += v1;
            v1 = rotate(v1, 17) ^ v2;
            v2 = rotate(v2, 32);
        }
    }
    void add(std::uint64_t word) {
        v3 ^= word;
        rounds(2);
        v0 ^= word;
    }
};

std::uint64_t sipHash(const SipKey& key, std::string_view bytes) {
    SipState state{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
                   key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
    std::uint64_t word = 0;
    std::size_t at = 0;
    for (const char ch : bytes) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(ch)) << (8 * at);
        if (++at == 8) {
            state.add(word);
            word = 0;
            at = 0;
        }
    }
    state.add(word | static_cast<std::uint64_t>(bytes.size()) << 56);
    state.v2 ^= 0xff;
    state.rounds(4);
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

// From the system's random source; from the clock and an address where it has none.
SipKey randomKey() {
    try {
        std::random_device device;
        const auto word = [&] { return static_cast<std::uint64_t>(device()) << 32 | device(); };
        return {word(), word()};
    } catch (const std::exception&) {
        const auto now =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const SipKey key{};
        return {now, reinterpret_cast<std::uintptr_t>(&key) ^ 0x9e3779b97f4a7c15ull};
    }
}

}  // namespace

bool TakenOutputs::Entry::operator<(const Entry& other) const {
    return std::tie(high, low, position) < std::tie(other.high, other.low, other.position);
}

TakenOutputs::TakenOutputs(Recall recall, Digest digest)
    : recall_(std::move(recall)), digest_(std::move(digest)) {}

TakenOutputs::~TakenOutputs() {
    if (sorted_ != nullptr) ::munmap(sorted_, sortedBytes_);
}

TakenOutputs::Digest TakenOutputs::keyedDigest() {
    return [key = randomKey()](std::string_view name) { return sipHash(key, name); };
}

std::string TakenOutputs::takeWarning() {
    return std::exchange(warning_, {});
}

bool TakenOutputs::takenBy(std::size_t position, std::uint64_t digest, std::string_view output) {
    const std::optional<std::string> earlier = recall_(position);
    // Not had again (the reader says why): the digest alone decides.
    if (!earlier || *earlier == output) return true;
    // Another name with the same digest: a true match of two names, told apart.
    if (digest_(*earlier) == digest) return false;
    if (!warned_) {
        warned_ = true;
        warning_ =
            "changed while the batch ran; an output that an earlier line of it took is "
            "still not written over";
    }
    return true;
}

bool TakenOutputs::take(std::string_view output, std::size_t position) {
    // Positions past 32 bits are not kept: four billion names is no list anyone makes.
    if (position > std::numeric_limits<std::uint32_t>::max()) return true;
    const std::uint64_t digest = digest_(output);
    const Entry key{static_cast<std::uint32_t>(digest >> 32), static_cast<std::uint32_t>(digest),
                    0};
    for (const Entry* at = std::lower_bound(sorted_, sorted_ + sortedCount_, key);
         at != sorted_ + sortedCount_ && at->digest() == digest; ++at) {
        if (takenBy(at->position, digest, output)) return false;
    }
    const auto [from, to] = recent_.equal_range(digest);
    for (auto at = from; at != to; ++at) {
        if (takenBy(at->second, digest, output)) return false;
    }
    recent_.emplace(digest, static_cast<std::uint32_t>(position));
    if (recent_.size() >= kRecentMost) mergeRecent();
    return true;
}

// Grows the sorted entries in place (mremap moves pages, never copies them, so a million names
// never need their 12 MB twice) and merges the recent ones in from the back.
void TakenOutputs::mergeRecent() {
    std::vector<Entry> recent;
    recent.reserve(recent_.size());
    for (const auto& [digest, position] : recent_)
        recent.push_back({static_cast<std::uint32_t>(digest >> 32),
                          static_cast<std::uint32_t>(digest), position});
    std::sort(recent.begin(), recent.end());

    const std::size_t count = sortedCount_ + recent.size();
    if (count * sizeof(Entry) > sortedBytes_) {
        const std::size_t bytes = std::max(count * sizeof(Entry), 2 * sortedBytes_);
        void* grown = sorted_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                         : ::mremap(sorted_, sortedBytes_, bytes, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        sorted_ = static_cast<Entry*>(grown);
        sortedBytes_ = bytes;
    }
    std::size_t old = sortedCount_;
    std::size_t added = recent.size();
    for (std::size_t write = count; added > 0; --write) {
        if (old > 0 && recent[added - 1] < sorted_[old - 1]) {
            sorted_[write - 1] = sorted_[--old];
        } else {
            sorted_[write - 1] = recent[--added];
        }
    }
    sortedCount_ = count;
    recent_.clear();
}

}  // namespace imageproc::cli
