#include "platform/picture/ByteSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/NotEnoughMemory.h"

namespace imageproc::codecs {

int DescriptorSink::put(const void* data, std::size_t size) {
    return writer_.writeAll(std::string_view(static_cast<const char*>(data), size));
}

MemorySink::~MemorySink() {
    std::free(bytes_);
}

int MemorySink::put(const void* data, std::size_t size) {
    if (size > capacity_ - size_) {
        std::size_t capacity = std::max<std::size_t>(capacity_, 64 * 1024);
        while (capacity - size_ < size) {
            if (capacity > static_cast<std::size_t>(-1) / 2) return ENOMEM;
            capacity *= 2;
        }
        void* grown = std::realloc(bytes_, capacity);
        if (grown == nullptr) return ENOMEM;
        bytes_ = static_cast<unsigned char*>(grown);
        capacity_ = capacity;
    }
    if (size > 0) std::memcpy(bytes_ + size_, data, size);
    size_ += size;
    return 0;
}

std::string MemorySink::bytes(int& error) const {
    error = 0;
    try {
        return std::string(reinterpret_cast<const char*>(bytes_), size_);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    return {};
}

RowWriteResult sinkFailure(int error) {
    if (error == ENOMEM) return {std::string(kNotEnoughMemory), error};
    return {std::strerror(error), error};
}

}  // namespace imageproc::codecs
