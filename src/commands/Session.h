#pragma once

#include <cstddef>

#include "platform/Random.h"
#include "platform/ReadBuffer.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelBuffer.h"
#include "state/ImgMod.h"

namespace imageproc {

// What lives for one program start: the shared variables, zero-filled, the program-wide random
// sequence at its start, and the memory Open Image reads and decodes a picture into. Allocate it
// once (the store is about 3.8 MB) with std::make_unique<Session>().
struct Session {
    // How the store's records come to read as zeros.
    enum class StoreStart {
        // At once, when the session is made: the desktop program, where a command run inside
        // the read-in's event pump reads records the read-in has not reached yet.
        Zeroed,
        // When the first read-in is prepared (prepareStore), and then only the records outside
        // the picture: for a session in which nothing runs between the start of a read-in and
        // its end, so that no record is read before it is written. It spares a pass over the
        // whole store.
        ClearedAtReadIn,
    };

    Session() : Session(StoreStart::Zeroed) {}
    explicit Session(StoreStart start);

    // The store in memory a picture's pages are quick to touch in, and everything after it in
    // small pages, so that an input that never reaches the store touches none of its pages (see
    // large_memory::allocateWithSmallTail).
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    ImgMod imgMod;  // first, so the store starts the block; initialised as `StoreStart` says
    Random random;
    // The decoded picture before Picture1 takes it by exchange; afterwards the former picture's
    // memory, which the next Open Image reuses.
    PixelBuffer spare;
    // The last picture file's bytes, kept for their memory up to a huge page (2 MB).
    ReadBuffer fileBytes{pictureFileMemory()};

    // Once a picture is decoded its file is no longer needed. A file larger than a huge page
    // (an uncompressed PNG, a BMP of more than 24 bits a pixel) is released: kept, it would take
    // that much again through the filter run and the save. Up to a huge page (any JPEG of 800 x
    // 800, a 24-bit BMP of that size) it is kept for the next picture to read into: a batch of
    // such BMPs would otherwise map, touch and unmap fresh memory on every picture, which costs
    // far more on many jobs than the memory kept.
    void releaseLargeFileBytes();

    // As at a program start again, keeping the memory: ImgMod reads as zero-filled and the
    // random sequence is at its start. The store is not cleared here: the records an earlier
    // picture left are cleared by the next prepareStore, those the next read-in writes are not
    // cleared at all. Only for a session in which nothing reads the store between here and the
    // end of the next read-in (the batch front end: nothing runs inside its pump).
    void restart();

    // Just before a read-in of a picture of width x height writes its records: clears what a
    // restart (or a ClearedAtReadIn start) left to be cleared outside the records the read-in
    // writes, so that every record outside them reads as at a program start.
    void prepareStore(int width, int height);

private:
    struct Extent {
        int width = 0;
        int height = 0;
    };
    // Records [0, width) x [0, height) that may hold something other than zero...
    Extent written_;
    // ... and those that are to read as zeros again from the next read-in on.
    Extent toClear_;
};

}  // namespace imageproc
