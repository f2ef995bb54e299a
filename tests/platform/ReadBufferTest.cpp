#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/ReadBuffer.h"
#include "support/TempFolder.h"

// The buffer a file is read whole into: its memory comes from where it is told, is never zeroed,
// and goes back as it was given.

namespace imageproc {
namespace {

using testing::TempFolder;

// A memory that gives 100 bytes more than asked for, refuses beyond `largest`, and keeps count.
struct Ledger {
    std::vector<ReadBuffer::Block> given;
    std::vector<ReadBuffer::Block> returned;
    std::size_t largest = 1 << 20;
};
Ledger ledger;

ReadBuffer::Block ledgerAllocate(std::size_t bytes) noexcept {
    if (bytes > ledger.largest) return {};
    const ReadBuffer::Block block{::operator new(bytes + 100, std::nothrow), bytes + 100};
    if (block.start) ledger.given.push_back(block);
    return block;
}

void ledgerRelease(ReadBuffer::Block block) noexcept {
    ledger.returned.push_back(block);
    ::operator delete(block.start);
}

const ReadBuffer::Memory kLedger{ledgerAllocate, ledgerRelease};

bool sameBlock(const ReadBuffer::Block& a, const ReadBuffer::Block& b) {
    return a.start == b.start && a.bytes == b.bytes;
}

class ReadBufferTest : public ::testing::Test {
protected:
    void SetUp() override { ledger = {}; }
    TempFolder folder;
};

// It grows keeping its bytes, uses all the room it is given, and every block goes back whole.
TEST_F(ReadBufferTest, GrowsKeepingItsBytesAndGivesBackWhatItWasGiven) {
    {
        ReadBuffer buffer(kLedger);
        buffer.reserve(10);
        EXPECT_EQ(buffer.capacity(), 110u);
        std::memcpy(buffer.data(), "picture", 7);
        buffer.resize(7);
        buffer.reserve(50);  // there is room already
        EXPECT_EQ(ledger.given.size(), 1u);
        buffer.reserve(500);
        EXPECT_EQ(buffer.capacity(), 600u);
        ASSERT_EQ(buffer.size(), 7u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 7), "picture");

        ledger.largest = 1000;
        EXPECT_THROW(buffer.reserve(2000), std::bad_alloc);
        EXPECT_EQ(buffer.capacity(), 600u) << "a refused growth leaves the buffer as it was";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 7), "picture");
    }
    ASSERT_EQ(ledger.given.size(), 2u);
    ASSERT_EQ(ledger.returned.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(sameBlock(ledger.given[i], ledger.returned[i])) << i;
}

// A read writes only the bytes it reads: the memory beyond them holds what it held, never zeros.
TEST_F(ReadBufferTest, ReadAllWritesNothingButTheFilesBytes) {
    const std::string file = folder.file("short");
    TempFolder::write(file, "BM short file");
    ReadBuffer buffer(kLedger);
    buffer.reserve(4000);
    std::memset(buffer.data(), 0xA5, buffer.capacity());

    const OpenedFile opened = openToRead(file, Readable::Files);
    ASSERT_TRUE(opened.fd.valid());
    ASSERT_EQ(readAll(opened.fd.get(), buffer, 1 << 20), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()),
              "BM short file");
    EXPECT_EQ(ledger.given.size(), 1u) << "the room it had was enough";
    std::uint8_t* end = buffer.data() + buffer.capacity();
    EXPECT_TRUE(std::all_of(buffer.data() + buffer.size(), end,
                            [](std::uint8_t byte) { return byte == 0xA5; }));
}

// A file larger than the room is read with one growth, to its size or to twice the room it had,
// so that files each a little larger than the last take fresh memory only now and then.
TEST_F(ReadBufferTest, ReadAllGrowsOnceAndAtLeastTwofold) {
    const struct {
        std::size_t bytes;
        std::size_t room;  // afterwards: what was asked of the memory, and the 100 it adds
    } files[] = {{30000, 30001 + 100}, {30050, 30101}, {30200, 2 * 30101 + 100}, {60000, 60302}};
    ReadBuffer buffer(kLedger);
    buffer.reserve(16);
    for (const auto& f : files) {
        const std::string file = folder.file("file" + std::to_string(f.bytes));
        TempFolder::write(file, std::string(f.bytes, 'x'));
        const OpenedFile opened = openToRead(file, Readable::Files);
        ASSERT_EQ(readAll(opened.fd.get(), buffer, 1 << 20), 0);
        EXPECT_EQ(buffer.size(), f.bytes);
        EXPECT_EQ(buffer.capacity(), f.room) << f.bytes << " bytes";
    }
    EXPECT_EQ(ledger.given.size(), 3u) << "fresh memory for every larger file";
}

}  // namespace
}  // namespace imageproc
