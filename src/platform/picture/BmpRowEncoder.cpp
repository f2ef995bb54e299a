#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/NotEnoughMemory.h"
#include "platform/picture/BmpLayout.h"
#include "platform/picture/RowEncoders.h"

namespace imageproc::codecs {

namespace {

// Rows packed for one write at most: a band larger than this goes in several.
constexpr std::size_t kPackBytes = 256 << 10;

RowWriteResult failed(int error) {
    return {std::strerror(error), error};
}

// All of the bytes at offset, short writes retried; a write that takes nothing is EIO.
int writeAt(int fd, const unsigned char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        errno = 0;
        const ssize_t n = detail::fileWriteCalls().pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno != 0 ? errno : EIO;
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

// The rows go straight to their places in the file, bottom-up: the file's size is known from
// its header, so no row waits for another.
class BmpRowEncoder final : public RowEncoder {
public:
    BmpRowEncoder(int fd, int width, int height)
        : fd_(fd), width_(width), height_(height), rowBytes_(bmpfile::rowBytes(width)) {}

    RowWriteResult start() {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) return failed(errno != 0 ? errno : EIO);
        if (!S_ISREG(info.st_mode) || ::lseek(fd_, 0, SEEK_CUR) != 0)
            return {"a BMP is written into a file from its start", 0};
        unsigned char header[bmpfile::kHeaderBytes];
        bmpfile::writeHeader(header, width_, height_);
        if (const int error = writeAt(fd_, header, sizeof header, 0)) return failed(error);
        return {};
    }

    RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                             int count) override {
        if (count < 0 || count > height_ - next_) return {"more rows than the picture has", 0};
        const std::size_t perWrite = std::max<std::size_t>(1, kPackBytes / rowBytes_);
        // Not zeroed first: every byte of a packed row, its padding included, is written.
        const std::size_t packing =
            std::min<std::size_t>(perWrite, static_cast<std::size_t>(count)) * rowBytes_;
        if (packing > packedBytes_) {
            packed_.reset(new (std::nothrow) unsigned char[packing]);
            packedBytes_ = packed_ ? packing : 0;
            if (!packed_) return {std::string(kNotEnoughMemory), ENOMEM};
        }
        for (int done = 0; done < count;) {
            const int n = static_cast<int>(
                std::min<std::size_t>(perWrite, static_cast<std::size_t>(count - done)));
            // Picture row y is file row height - 1 - y: the band's last row comes first.
            for (int i = 0; i < n; ++i) {
                const std::uint32_t* line = rows + (done + i) * stridePixels;
                bmpfile::packRow({line, static_cast<std::size_t>(width_)},
                                 packed_.get() + static_cast<std::size_t>(n - 1 - i) * rowBytes_);
            }
            const std::int64_t firstFileRow = height_ - 1 - (next_ + done + n - 1);
            const auto offset =
                static_cast<off_t>(bmpfile::kHeaderBytes + firstFileRow * rowBytes_);
            if (const int error =
                    writeAt(fd_, packed_.get(), static_cast<std::size_t>(n) * rowBytes_, offset))
                return failed(error);
            done += n;
        }
        next_ += count;
        return {};
    }

    RowWriteResult finish() override {
        if (next_ != height_) return {"fewer rows than the picture has", 0};
        return {};
    }

private:
    int fd_;
    int width_;
    int height_;
    std::size_t rowBytes_;
    int next_ = 0;  // the next picture row, from the top
    std::unique_ptr<unsigned char[]> packed_;
    std::size_t packedBytes_ = 0;
};

}  // namespace

std::unique_ptr<RowEncoder> makeBmpRowEncoder(int fd, int width, int height,
                                              RowWriteResult& failure) {
    auto encoder = std::make_unique<BmpRowEncoder>(fd, width, height);
    failure = encoder->start();
    if (!failure.ok()) return nullptr;
    return encoder;
}

}  // namespace imageproc::codecs
