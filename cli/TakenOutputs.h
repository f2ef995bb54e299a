#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace imageproc::cli {

// The output names that the entries of a batch have taken, so that a later entry never writes
// over an earlier one's output, in 12 bytes a name, whatever their length: each is kept as a
// 64-bit digest and the entry's position. The digest is keyed with a key drawn at random for the
// run, so that no list can be made whose names share digests: the names a digest matches are
// those of the earlier entries with the same output, and the work a name takes is bounded
// whatever the list holds. When a digest matches, the earlier entry's output name is made again
// (recall) and compared, so two names that merely share a digest are told apart. One that comes
// back with another digest (the list was changed while it was read) or not at all counts as
// taken: the digest matched, and an earlier output is never written over.
class TakenOutputs {
public:
    // The output name of the entry at a position noted before, or nothing when it cannot be had.
    using Recall = std::function<std::optional<std::string>(std::size_t position)>;
    // A name's digest; the tests give weak ones, so that names share them.
    using Digest = std::function<std::uint64_t(std::string_view name)>;

    explicit TakenOutputs(Recall recall, Digest digest = keyedDigest());
    ~TakenOutputs();
    TakenOutputs(const TakenOutputs&) = delete;
    TakenOutputs& operator=(const TakenOutputs&) = delete;

    // Notes that the entry at position (later than every one noted before) writes output.
    // False when an earlier entry took that name already.
    bool take(std::string_view output, std::size_t position);

    // That an earlier name came back changed, the first time it did; empty before and after.
    std::string takeWarning();

    // SipHash-2-4 under a key drawn at random each time this is called.
    static Digest keyedDigest();

private:
    struct Entry {
        std::uint32_t high;  // the digest's halves, so that an entry takes 12 bytes
        std::uint32_t low;
        std::uint32_t position;
        std::uint64_t digest() const { return static_cast<std::uint64_t>(high) << 32 | low; }
        bool operator<(const Entry& other) const;
    };

    // Whether the entry at position, noted with this digest, has the output name.
    bool takenBy(std::size_t position, std::uint64_t digest, std::string_view output);
    void mergeRecent();

    Recall recall_;
    Digest digest_;
    // Entries sorted, in memory mapped so that it grows in place.
    Entry* sorted_ = nullptr;
    std::size_t sortedCount_ = 0;
    std::size_t sortedBytes_ = 0;
    // The latest entries, position by digest, until there are enough to merge into sorted_.
    std::unordered_multimap<std::uint64_t, std::uint32_t> recent_;
    std::string warning_;
    bool warned_ = false;
};

}  // namespace imageproc::cli
