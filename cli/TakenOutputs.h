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
// over an earlier one's output, in about 8 bytes a name, whatever their length: each is kept as
// a 32-bit digest and the entry's position. When a digest matches, the earlier entry's output
// name is made again (recall) and compared, so two names that merely share a digest are told
// apart; a name that cannot be made again counts as taken, the safe side.
class TakenOutputs {
public:
    // The output name of the entry at a position noted before, or nothing when it cannot be had.
    using Recall = std::function<std::optional<std::string>(std::size_t position)>;

    explicit TakenOutputs(Recall recall);
    ~TakenOutputs();
    TakenOutputs(const TakenOutputs&) = delete;
    TakenOutputs& operator=(const TakenOutputs&) = delete;

    // Notes that the entry at position (later than every one noted before) writes output.
    // False when an earlier entry took that name already.
    bool take(std::string_view output, std::size_t position);

    // The digest of a name; the tests pick names that share one.
    static std::uint32_t digest(std::string_view name);

private:
    // Whether an entry noted with this digest has the output name, checked by recall.
    bool takenBy(std::uint64_t entry, std::string_view output) const;
    void mergeRecent();

    Recall recall_;
    // Entries (digest << 32 | position), sorted, in memory mapped so that it grows in place.
    std::uint64_t* sorted_ = nullptr;
    std::size_t sortedCount_ = 0;
    std::size_t sortedBytes_ = 0;
    // The latest entries, by digest, until there are enough to merge into sorted_.
    std::unordered_multimap<std::uint32_t, std::uint32_t> recent_;
};

}  // namespace imageproc::cli
