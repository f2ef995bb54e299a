#pragma once

#include "platform/Random.h"
#include "state/ImgMod.h"

namespace imageproc {

// What lives for one program start: the shared variables, zero-filled, and the program-wide
// random sequence at its start. Allocate it once (the store is about 3.8 MB):
// std::make_unique<Session>() value-initialises it, which zero-fills ImgMod.
struct Session {
    ImgMod imgMod;
    Random random;
};

}  // namespace imageproc
