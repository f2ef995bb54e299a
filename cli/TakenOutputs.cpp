#include "cli/TakenOutputs.h"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace imageproc::cli {

namespace {

// Merged into the sorted entries this many at a time: each merge moves them all once.
constexpr std::size_t kRecentMost = 16384;

constexpr std::uint64_t entryOf(std::uint32_t digest, std::uint32_t position) {
    return static_cast<std::uint64_t>(digest) << 32 | position;
}

constexpr std::uint32_t digestOf(std::uint64_t entry) {
    return static_cast<std::uint32_t>(entry >> 32);
}

constexpr std::size_t positionOf(std::uint64_t entry) {
    return static_cast<std::uint32_t>(entry);
}

}  // namespace

TakenOutputs::TakenOutputs(Recall recall) : recall_(std::move(recall)) {}

TakenOutputs::~TakenOutputs() {
    if (sorted_ != nullptr) ::munmap(sorted_, sortedBytes_);
}

// FNV-1a over the bytes, then a finaliser that spreads every bit over the top half.
std::uint32_t TakenOutputs::digest(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char ch : name) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 0x100000001b3ull;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash >> 32);
}

bool TakenOutputs::takenBy(std::uint64_t entry, std::string_view output) const {
    const std::optional<std::string> earlier = recall_(positionOf(entry));
    return !earlier || *earlier == output;
}

bool TakenOutputs::take(std::string_view output, std::size_t position) {
    // Positions past 32 bits are not kept: four billion names is no list anyone makes.
    if (position > std::numeric_limits<std::uint32_t>::max()) return true;
    const std::uint32_t digest = TakenOutputs::digest(output);
    const std::uint64_t* first =
        std::lower_bound(sorted_, sorted_ + sortedCount_, entryOf(digest, 0));
    for (const std::uint64_t* at = first; at != sorted_ + sortedCount_ && digestOf(*at) == digest;
         ++at) {
        if (takenBy(*at, output)) return false;
    }
    const auto [from, to] = recent_.equal_range(digest);
    for (auto at = from; at != to; ++at) {
        if (takenBy(entryOf(digest, at->second), output)) return false;
    }
    recent_.emplace(digest, static_cast<std::uint32_t>(position));
    if (recent_.size() >= kRecentMost) mergeRecent();
    return true;
}

// Grows the sorted entries in place (mremap moves pages, never copies them, so a million names
// never need their 8 MB twice) and merges the recent ones in from the back.
void TakenOutputs::mergeRecent() {
    std::vector<std::uint64_t> recent;
    recent.reserve(recent_.size());
    for (const auto& [digest, position] : recent_)
        recent.push_back(entryOf(digest, position));
    std::sort(recent.begin(), recent.end());

    const std::size_t count = sortedCount_ + recent.size();
    if (count * sizeof(std::uint64_t) > sortedBytes_) {
        const std::size_t bytes = std::max(count * sizeof(std::uint64_t), 2 * sortedBytes_);
        void* grown = sorted_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                         : ::mremap(sorted_, sortedBytes_, bytes, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        sorted_ = static_cast<std::uint64_t*>(grown);
        sortedBytes_ = bytes;
    }
    std::size_t old = sortedCount_;
    std::size_t added = recent.size();
    for (std::size_t write = count; added > 0; --write) {
        if (old > 0 && sorted_[old - 1] > recent[added - 1]) {
            sorted_[write - 1] = sorted_[--old];
        } else {
            sorted_[write - 1] = recent[--added];
        }
    }
    sortedCount_ = count;
    recent_.clear();
}

}  // namespace imageproc::cli
