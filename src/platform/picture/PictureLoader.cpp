/*
 * Takes a picture from a path or an open descriptor to decoded pixels, and words the refusals met
 * on the way. A path is opened and then handled as a descriptor: its kind is checked, a byte limit
 * is worked out from the decode limits, the contents are read whole into the caller's buffer, and
 * the decoder runs over that memory. Each stage returns early with a DecodeResult, so reading
 * starts only once the kind is accepted. The buffer's memory comes from the large-block allocator
 * through a matched pair of functions.
 */
#include "platform/picture/PictureLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/Descriptor.h"
#include "platform/picture/LargeMemory.h"
#include "platform/picture/PictureInput.h"
#include "platform/picture/PictureRows.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

namespace {

using codecs::DecodeResult;
using codecs::DecodeStatus;

// The limit is cut to whole megabytes: 25,777,216 bytes reads as "more than 24 MB".
DecodeResult tooLarge(std::int64_t limit) {
    return DecodeResult::failed("The file is too large to be a picture: it holds more than " +
                                std::to_string(limit / (1024 * 1024)) + " MB");
}

// What a file the decoders do not read seems to be, from its first bytes; empty when unknown.
std::string_view kindOf(std::span<const std::uint8_t> bytes) {
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()),
                                std::min<std::size_t>(bytes.size(), kRecognisedBytes));
    const auto startsWith = [&](std::string_view magic) { return head.starts_with(magic); };
    // Short input is no error: with a 6-byte head, part(4, 4) gives two bytes and part(8, 4) an
    // empty view. Without the check, substr would throw for a start past the end.
    const auto part = [&](std::size_t at, std::size_t n) {
        return at <= head.size() ? head.substr(at, n) : std::string_view{};
    };
    // Magics holding a zero byte need their length spelled out: taken as a plain C string, "MM\0*"
    // would shrink to "MM" and match far more files.
    if (startsWith({"II*\0", 4}) || startsWith({"MM\0*", 4})) return "a TIFF picture";
    if (startsWith("RIFF") && part(8, 4) == "WEBP") return "a WebP picture";
    if (startsWith("GIF8")) return "a GIF picture of a version this program does not read";
    if (part(4, 4) == "ftyp") {
        const std::string_view brand = part(8, 4);
        if (brand == "avif" || brand == "avis") return "an AVIF picture";
        if (brand.starts_with("he") || brand == "mif1") return "a HEIF picture";
        return "a video or another ISO media file";
    }
    if (startsWith({"\0\0\0\x0cjP  ", 8}) || startsWith({"\xFF\x4F\xFF\x51", 4}))
        return "a JPEG 2000 picture";
    if (startsWith({"\0\0\1\0", 4})) return "a Windows icon";
    if (startsWith("8BPS")) return "a Photoshop picture";
    if (startsWith("qoif")) return "a QOI picture";
    if (startsWith("%PDF")) return "a PDF document";
    if (startsWith("%!PS")) return "a PostScript document";
    if (startsWith({"PK\3\4", 4}) || startsWith({"PK\5\6", 4})) return "a ZIP archive";
    if (startsWith("\x1F\x8B")) return "a gzip archive";
    if (startsWith("7z\xBC\xAF\x27\x1C")) return "a 7-Zip archive";
    if (startsWith("Rar!")) return "a RAR archive";
    // The literal is split because a hex escape takes in every hex digit after it, and E is one.
    if (startsWith("\x7F"
                   "ELF"))
        return "a program";
    // Must come before the text test, which an SVG file would usually pass too.
    if (head.find("<svg") != std::string_view::npos) return "an SVG picture";
    const bool text = std::all_of(head.begin(), head.end(), [](char c) {
        // Through unsigned char, bytes from 0x80 up count as text, so UTF-8 passes; as a signed
        // char they would be negative and fail.
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 || u == '\t' || u == '\n' || u == '\r' || u == '\f';
    });
    if (text) return "text";
    return {};
}

Readable readableOf(const LoadOptions& options) {
    return options.readStreams ? Readable::FilesAndStreams : Readable::Files;
}

// Reports the rounded-up room, not the size asked for, so the buffer can use it all: a request of
// 3.7 MB gets a block of 4 MB. On failure the block is null with size 0.
ReadBuffer::Block allocateFileMemory(std::size_t bytes) noexcept {
    const std::size_t room = large_memory::roomFor(bytes);
    void* start = large_memory::allocate(room);
    return {start, start ? room : 0};
}

// The size must be the one allocateFileMemory reported: it decides between operator delete and
// munmap, and how much is unmapped.
void releaseFileMemory(ReadBuffer::Block block) noexcept {
    large_memory::release(block.start, block.bytes);
}

}  // namespace

DecodeResult systemRefusal(int error) {
    DecodeResult refusal = DecodeResult::failed(std::strerror(error));
    refusal.error = error;
    return refusal;
}

// An ok result here means only that the kind may be read, not that anything was decoded. A stream
// without readStreams gets the same refusal as FileKind::Other.
DecodeResult fileKindRefusal(FileKind kind, const LoadOptions& options) {
    switch (kind) {
        case FileKind::Regular:
            return DecodeResult::ok();
        case FileKind::Folder: {
            DecodeResult refusal = DecodeResult::failed("The file is a folder, not a picture");
            refusal.error = EISDIR;  // as a read of it says
            return refusal;
        }
        case FileKind::Device:
            return DecodeResult::failed("The file is a device, not a picture");
        case FileKind::Stream:
            if (options.readStreams) return DecodeResult::ok();
            break;
        case FileKind::Other:
            break;
    }
    return DecodeResult::failed("The file is not a regular file");
}

DecodeResult unrecognisedRefusal(std::span<const std::uint8_t> bytes) {
    std::string reason = "The file is not a picture this program reads";
    const std::string_view kind = kindOf(bytes);
    if (!kind.empty()) reason += ": it seems to be " + std::string(kind);
    return {DecodeStatus::Unrecognised, std::move(reason), 0, 0};
}

DecodeResult emptyFileRefusal() {
    return DecodeResult::failed("The file is empty, not a picture");
}

ReadBuffer::Memory pictureFileMemory() {
    return {allocateFileMemory, releaseFileMemory};
}

// A limit of zero or less sets no bound, and the smallest of the others wins. With maxPixelBytes
// 400,000,000 and maxSide 5,000 alone, the side gives 25,000,000 pixels, hence 241,777,216 bytes.
std::int64_t maxPictureFileBytes(const codecs::DecodeLimits& limits) {
    // Without a memory limit, a bound that the sum below cannot overflow.
    constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max() / 16;
    std::int64_t pixels = limits.maxPixelBytes > 0 ? limits.maxPixelBytes / 4 : kUnbounded;
    if (limits.maxPixels > 0) pixels = std::min(pixels, limits.maxPixels);
    if (limits.maxSide > 0)
        pixels = std::min(pixels, std::int64_t{limits.maxSide} * limits.maxSide);
    // Eight bytes a pixel and a filter byte a row of one pixel; the rest for metadata.
    constexpr std::int64_t kBesidePixels = 16 << 20;
    return pixels * 9 + kBesidePixels;
}

DecodeResult LoadPicture(const std::string& path, const LoadOptions& options, PixelBuffer& into,
                         ReadBuffer& bytes) {
    // Never waits to open: a FIFO read as a stream waits for its writer in its reads, as cat
    // does, and a stop ends the wait.
    const OpenedFile file = openToRead(path, readableOf(options));
    if (file.error != 0) return systemRefusal(file.error);
    // No error but no descriptor either means the file was turned away for its kind.
    if (!file.fd.valid()) return fileKindRefusal(file.kind, options);
    return LoadPictureFrom(file.fd.get(), options, into, bytes);
}

DecodeResult LoadPictureFrom(int fd, const LoadOptions& options, PixelBuffer& into,
                             ReadBuffer& bytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return systemRefusal(errno);
    if (DecodeResult kind = fileKindRefusal(kindOf(info.st_mode), options); !kind.decoded())
        return kind;
    const std::int64_t limit = maxPictureFileBytes(options.limits);
    if (const int error = readAll(fd, bytes, limit)) {
        // EFBIG stands for the limit passed to readAll, so it gets a message naming that limit
        // instead of the system's text.
        return error == EFBIG ? tooLarge(limit) : systemRefusal(error);
    }
    return DecodePicture(bytes, options.limits, into);
}

DecodeResult DecodePicture(std::span<const std::uint8_t> bytes, const codecs::DecodeLimits& limits,
                           PixelBuffer& into) {
    // The input only views the bytes, and the rows are opened on it by reference; both stay alive
    // until readWhole returns.
    const codecs::MemoryInput input(bytes);
    return codecs::readWhole(codecs::openPictureRows(input, limits), into);
}

}  // namespace imageproc
