#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/picture/ExifOrientation.h"

namespace imageproc::codecs {
namespace {

// An EXIF block written number by number in either byte order.
class Block {
public:
    explicit Block(bool bigEndian = false) : big_(bigEndian) {
        raw(std::string("Exif\0\0", 6)).raw(big_ ? "MM" : "II");
        u16(0x2A);
    }
    Block& raw(const std::string& s) {
        for (char c : s)
            bytes_.push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    Block& u16(std::uint32_t v) { return number(v, 2); }
    Block& u32(std::uint32_t v) { return number(v, 4); }
    // One directory entry whose value is a SHORT.
    Block& entry(std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        return u16(tag).u16(type).u32(count).u16(value).u16(0);
    }
    Block& cutBy(std::size_t n) {
        bytes_.resize(bytes_.size() - n);
        return *this;
    }
    // Offsets count from the byte order mark.
    std::uint32_t here() const { return static_cast<std::uint32_t>(bytes_.size() - 6); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    Block& number(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            const int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
            bytes_.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
        }
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
    bool big_;
};

constexpr std::uint32_t kOrientation = 0x0112, kShort = 3, kLong = 4;

// A first directory at 8 with the one entry, and no next directory.
Block oneEntry(std::uint32_t type, std::uint32_t count, std::uint32_t value, bool big = false) {
    Block b(big);
    b.u32(8).u16(1).entry(kOrientation, type, count, value).u32(0);
    return b;
}

Block inSecondDirectory() {
    Block b;
    b.u32(8).u16(1).entry(0x010F, 2, 4, 0).u32(8 + 2 + 12 + 4);
    b.u16(1).entry(kOrientation, kShort, 1, 5).u32(0);
    return b;
}

Block loop() {
    Block b;
    b.u32(8).u16(1).entry(0x010F, 2, 4, 0).u32(8);  // the next directory is itself
    return b;
}

Block elevenDirectories() {
    Block b;
    b.u32(8);
    for (int i = 0; i < 10; ++i)
        b.u16(1).entry(0x010F, 2, 4, 0).u32(b.here() + 12 + 4 + 2);
    b.u16(1).entry(kOrientation, kShort, 1, 6).u32(0);
    return b;
}

struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    int orientation;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ExifOrientation : public ::testing::TestWithParam<Case> {};

TEST_P(ExifOrientation, Reads) {
    EXPECT_EQ(exifOrientation(GetParam().block), GetParam().orientation);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ExifOrientation,
    ::testing::Values(
        Case{"little_endian", oneEntry(kShort, 1, 6).bytes(), 6},
        Case{"big_endian", oneEntry(kShort, 1, 8, true).bytes(), 8},
        Case{"in_the_second_directory", inSecondDirectory().bytes(), 5},
        Case{"padding_after_the_value_missing", oneEntry(kShort, 1, 3).cutBy(6).bytes(), 3},
        Case{"empty", {}, 1}, Case{"header_only", Block().cutBy(4).bytes(), 1},
        Case{"not_exif", {'X', 'M', 'P', 0, 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0}, 1},
        Case{"byte_order_mark_wrong", Block().raw("IM").bytes(), 1},
        Case{"byte_order_mixed",
             [] {
                 std::vector<std::uint8_t> b = oneEntry(kShort, 1, 6).bytes();
                 b[6] = 'M';  // "MI"
                 return b;
             }(),
             1},
        Case{"magic_number_wrong",
             [] {
                 std::vector<std::uint8_t> b = oneEntry(kShort, 1, 6).bytes();
                 b[8] = 0x2B;
                 return b;
             }(),
             1},
        Case{"first_directory_past_the_end",
             Block().u32(4000).u16(1).entry(kOrientation, kShort, 1, 6).u32(0).bytes(), 1},
        Case{"first_directory_at_the_largest_offset",
             Block().u32(0xFFFFFFFF).u16(1).entry(kOrientation, kShort, 1, 6).bytes(), 1},
        Case{"first_directory_behind_the_header", Block().u32(2).bytes(), 1},
        Case{"entries_run_past_the_end", Block().u32(8).u16(500).entry(0x010F, 2, 4, 0).bytes(), 1},
        Case{"entry_cut_in_its_value", oneEntry(kShort, 1, 6).cutBy(7).bytes(), 1},
        Case{"directory_loop", loop().bytes(), 1},
        Case{"eleven_directories", elevenDirectories().bytes(), 1},
        Case{"two_values", oneEntry(kShort, 2, 6).bytes(), 1},
        Case{"a_long", oneEntry(kLong, 1, 6).bytes(), 1},
        Case{"value_0", oneEntry(kShort, 1, 0).bytes(), 1},
        Case{"value_9", oneEntry(kShort, 1, 9).bytes(), 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::codecs
