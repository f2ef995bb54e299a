#pragma once

#include <cstddef>
#include <string>

#include "platform/Descriptor.h"
#include "platform/picture/RowEncoder.h"

// Where an encoder's bytes go as it makes them: a descriptor (the row encoders) or memory (the
// whole encoders, Encoders.h), so that both run the same code. Internal to the writers.
namespace imageproc::codecs {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // 0, or the error number: the system's, ENOMEM where memory could not be had.
    virtual int put(const void* data, std::size_t size) = 0;
};

// Written to a descriptor from its current offset, short writes retried.
class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : writer_(fd) {}
    int put(const void* data, std::size_t size) override;

private:
    DescriptorWriter writer_;
};

// Kept in memory, which grows by doubling from 64 KiB; malloc's, so that a test that refuses
// large allocations sees the output's growth fail.
class MemorySink final : public ByteSink {
public:
    MemorySink() = default;
    ~MemorySink() override;
    MemorySink(const MemorySink&) = delete;
    MemorySink& operator=(const MemorySink&) = delete;

    int put(const void* data, std::size_t size) override;
    // The bytes taken so far; ENOMEM in error where the copy cannot be had.
    std::string bytes(int& error) const;

private:
    unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// How writing went when a sink said `error` (ENOSPC for a full disk, ENOMEM for memory).
RowWriteResult sinkFailure(int error);

}  // namespace imageproc::codecs
