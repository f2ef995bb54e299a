#pragma once

#include <string>

#include "SaveStandIns.h"

namespace imageproc {

inline const std::string kBytes = "the new picture";

// How the save's temporary file comes to be: unnamed; named since the file system refuses
// unnamed files; named since an unnamed one cannot be given a name (no /proc, an old kernel).
enum class Temporaries { Unnamed, Refused, Unlinkable };

const char* nameOf(Temporaries kind);

// The atomic writer with the system's calls put back after each test. Its tests live in one file
// per behaviour: where the bytes go, the permissions, a save cut short.
class AtomicFileTest : public testing::SaveTest {
protected:
    static void use(Temporaries kind);
};

}  // namespace imageproc
