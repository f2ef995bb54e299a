#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/Descriptor.h"
#include "platform/ReadBuffer.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

// The one picture loader of both programs: reads a file and decodes it through the codecs.
//
// `into` is scratch: on success it holds the picture; on any failure its pixels and size are
// of no use, but it keeps its memory for the next picture. `bytes` holds the file's bytes
// afterwards and keeps its memory from call to call; they are read into it without zeroing it
// first.

struct LoadOptions {
    // true in the batch front end: a FIFO or a pipe is read as a stream, as cat does, up to the
    // largest file a picture within the limits can be. false in the desktop program: only
    // regular files are read.
    bool readStreams = false;
    codecs::DecodeLimits limits;  // the desktop program's: the defaults
};

// Reads the file at path and decodes it into `into`.
codecs::DecodeResult LoadPicture(const std::string& path, const LoadOptions& options,
                                 PixelBuffer& into, ReadBuffer& bytes);

// The same for a file already open (standard input for "-"), which stays open. The reasons name
// no file: the front ends put the file's name before them.
codecs::DecodeResult LoadPictureFrom(int fd, const LoadOptions& options, PixelBuffer& into,
                                     ReadBuffer& bytes);

// Decodes bytes already read, by the format their first bytes name.
codecs::DecodeResult DecodePicture(std::span<const std::uint8_t> bytes,
                                   const codecs::DecodeLimits& limits, PixelBuffer& into);

// Memory for the bytes of picture files: large memory (LargeMemory.h), in which a file of nearly
// 2 MB (an 800 x 800 BMP) is one huge page, touched with one page fault instead of some 470.
ReadBuffer::Memory pictureFileMemory();

// The largest file a picture within the limits can be: 16-bit RGBA PNG stored uncompressed,
// plus room for what a picture file carries beside its pixels.
std::int64_t maxPictureFileBytes(const codecs::DecodeLimits& limits);

// The loader's words for a file it does not read as a picture, for every reader of picture files
// (PictureInput.h): the system's reason for an error number; a folder, a device or another kind
// of file that is not read (a stream unless options.readStreams), ok for a kind that is read;
// an empty file.
codecs::DecodeResult systemRefusal(int error);
codecs::DecodeResult fileKindRefusal(FileKind kind, const LoadOptions& options);
codecs::DecodeResult emptyFileRefusal();

// The bytes a file is recognised by: its format, or what it seems to be when it is none of them.
inline constexpr std::size_t kRecognisedBytes = 512;

// The refusal of a file of no format the decoders read, naming what its first bytes (as many as
// kRecognisedBytes) seem to be.
codecs::DecodeResult unrecognisedRefusal(std::span<const std::uint8_t> head);

}  // namespace imageproc
