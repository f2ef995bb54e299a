#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace imageproc {

// The bytes of a file read whole, in memory that is not initialised first: the read writes every
// byte that is kept, and zeroing the memory beforehand would only touch each fresh page once more.
// The buffer grows keeping its bytes, and keeps its memory from one file to the next until it is
// released.
class ReadBuffer {
public:
    struct Block {
        void* start = nullptr;
        std::size_t bytes = 0;
    };
    // Where a buffer takes its memory: allocate gives at least the bytes asked for and says how
    // many ({nullptr, 0} when they cannot be had); release takes back a block it gave.
    struct Memory {
        Block (*allocate)(std::size_t bytes) noexcept;
        void (*release)(Block block) noexcept;
    };
    // Memory from operator new, as much as asked for.
    static Memory ordinaryMemory();

    ReadBuffer() : ReadBuffer(ordinaryMemory()) {}
    explicit ReadBuffer(Memory memory) : memory_(memory) {}
    ~ReadBuffer() { release(); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // Room for `bytes` bytes in all, keeping the first size() of them. Throws std::bad_alloc when
    // the memory cannot be had, the buffer left as it was.
    void reserve(std::size_t bytes);
    // The first `bytes` bytes of the room become the buffer's, at most capacity(): those beyond
    // the former size hold whatever was written there.
    void resize(std::size_t bytes);
    // Frees the memory, leaving an empty buffer without room.
    void release() noexcept;

    std::uint8_t* data() { return static_cast<std::uint8_t*>(block_.start); }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(block_.start); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return block_.bytes; }
    bool empty() const { return size_ == 0; }

    std::span<const std::uint8_t> bytes() const { return {data(), size_}; }
    operator std::span<const std::uint8_t>() const { return bytes(); }

private:
    Memory memory_;
    Block block_;
    std::size_t size_ = 0;
};

}  // namespace imageproc
