#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/picture/Decoders.h"

// A picture file's bytes as the streaming decoders read them: in pieces, from wherever the
// decoder asks, never the whole file in memory. A regular file is read where it lies (pread); a
// FIFO or a pipe is first copied, as cat reads it, into an unnamed temporary file, since a BMP
// is read from its last row to its first.

namespace imageproc::codecs {

class PictureInput {
public:
    virtual ~PictureInput() = default;

    // The file's size in bytes.
    virtual std::int64_t size() const = 0;

    // Up to into.size() bytes from offset on, fewer only at the end of the file; returns how many
    // were read, or -1 with errno set when the system could not read them.
    virtual std::int64_t read(std::int64_t offset, std::span<std::uint8_t> into) const = 0;
};

// Bytes already in memory (the desktop's loader, the tests): reads them where they are.
class MemoryInput final : public PictureInput {
public:
    explicit MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read(std::int64_t offset, std::span<std::uint8_t> into) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

struct OpenedInput {
    DecodeResult result;  // Decoded when input is usable; else the reason, naming no file
    std::unique_ptr<PictureInput> input;
};

// The picture file at path, or the open descriptor fd (standard input for "-", which stays open
// and is not closed), with the refusals of the loader (PictureLoader.h): a folder, a device, an
// empty file. A FIFO or pipe is copied to a temporary file first; the process's stop
// (platform/Stop.h) ends the wait for its writer.
OpenedInput openPictureInput(const std::string& path);
OpenedInput openPictureInput(int fd);

}  // namespace imageproc::codecs
