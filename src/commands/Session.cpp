#include "commands/Session.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "platform/picture/LargeMemory.h"

namespace imageproc {

namespace {

static_assert(std::is_trivially_copyable_v<ImgMod> && std::is_standard_layout_v<ImgMod>,
              "ImgMod is plain data, cleared with memset");
static_assert(offsetof(ImgMod, PixelStore) == 0,
              "the store comes first, the small variables after");

// The picture-sized part of a session's block: the store, at its start. The rest (the small
// variables, the random sequence, the spare picture's and the file's handles) is written by
// every input, a missing file's too, and lies in small pages of its own.
constexpr std::size_t kStoreBytes = sizeof(ImgMod::PixelStore);

// Everything of ImgMod but the store: the sizes and the custom filter's settings.
void zeroBesideStore(ImgMod& img) {
    std::memset(reinterpret_cast<unsigned char*>(&img) + kStoreBytes, 0, sizeof img - kStoreBytes);
}

int withinImageArea(int size) {
    return std::clamp(size, 0, kMaxImageSize);
}

}  // namespace

Session::Session(StoreStart start) {
    assert(static_cast<void*>(&imgMod) == static_cast<void*>(this) &&
           "the store starts the session's block");
    if (start == StoreStart::Zeroed) {
        std::memset(static_cast<void*>(&imgMod), 0, sizeof imgMod);
        return;
    }
    zeroBesideStore(imgMod);
    written_ = toClear_ = {kStoreSize, kStoreSize};
}

void* Session::operator new(std::size_t bytes) {
    void* block = large_memory::allocateWithSmallTail(bytes, kStoreBytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void Session::operator delete(void* block, std::size_t bytes) noexcept {
    large_memory::releaseWithSmallTail(block, bytes, kStoreBytes);
}

void Session::releaseLargeFileBytes() {
    constexpr std::size_t kKept = std::size_t{2} << 20;
    if (fileBytes.capacity() > kKept) fileBytes.release();
}

void Session::restart() {
    zeroBesideStore(imgMod);
    random = Random();
    toClear_ = {std::max(toClear_.width, written_.width),
                std::max(toClear_.height, written_.height)};
}

void Session::prepareStore(int width, int height) {
    const Extent kept{withinImageArea(width), withinImageArea(height)};
    if (toClear_.width == 0 || toClear_.height == 0) {
        written_ = {std::max(written_.width, kept.width), std::max(written_.height, kept.height)};
        return;
    }
    assert(toClear_.width >= written_.width && toClear_.height >= written_.height &&
           "every record that may hold something is to be cleared");
    constexpr Rgb16 kZero{};
    for (int y = 0; y < toClear_.height; ++y) {
        const int from = y < kept.height ? kept.width : 0;
        if (from >= toClear_.width) continue;
        const auto records = std::span(imgMod.PixelStore[static_cast<std::size_t>(y)]);
        std::fill(records.begin() + from, records.begin() + toClear_.width, kZero);
    }
    written_ = kept;
    toClear_ = {};
}

}  // namespace imageproc
