#pragma once

#include <spng.h>

#include <memory>

namespace imageproc::codecs {

// A libspng context whose memory, its zlib streams' included, comes through allocators that count
// the allocations refused, so that a failure after one reads as memory, whatever code the
// library gives it: a zlib stream that could not start is its "zlib init error", an inflate that
// could not have its window a zlib error like damaged data. The count is the process's, since a
// picture's rows may be read or written on another thread than the one that opened them: a
// failure while another picture's memory ran out reads as memory too. Internal to the PNG
// decoder and encoder.
class SpngContext {
public:
    explicit SpngContext(int flags);

    spng_ctx* get() const { return context_.get(); }
    explicit operator bool() const { return context_ != nullptr; }

    // Whether libspng failed for memory: the code says so, or an allocation was refused since the
    // context was made.
    bool outOfMemory(int error) const;

private:
    struct Free {
        void operator()(spng_ctx* context) const { spng_ctx_free(context); }
    };
    unsigned long refusedBefore_;
    std::unique_ptr<spng_ctx, Free> context_;
};

}  // namespace imageproc::codecs
