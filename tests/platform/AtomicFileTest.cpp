#include "AtomicFileTest.h"

#include <cerrno>

#include "platform/AtomicFile.h"

namespace imageproc {

const char* nameOf(Temporaries kind) {
    switch (kind) {
        case Temporaries::Unnamed:
            return "Unnamed";
        case Temporaries::Refused:
            return "UnnamedRefused";
        case Temporaries::Unlinkable:
            return "UnnamedUnlinkable";
    }
    return "";
}

namespace {

int refuseLinks(int, const char*, int, const char*, int) {
    errno = ENOENT;
    return -1;
}

}  // namespace

void AtomicFileTest::use(Temporaries kind) {
    if (kind == Temporaries::Refused) detail::atomicFileCalls().openat = testing::refuseUnnamed;
    if (kind == Temporaries::Unlinkable) detail::atomicFileCalls().linkat = refuseLinks;
}

}  // namespace imageproc
