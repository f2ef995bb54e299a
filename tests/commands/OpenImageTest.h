#pragma once

#include <string>
#include <vector>

#include "CommandTest.h"

namespace imageproc {

inline constexpr Rgb16 kZero{{0, 0, 0}};

// Open Image over a recording host. Its tests live in one file per behaviour: the read-in, the
// outcomes (refusals, failures, cancel), a file named by its path.
class OpenImage : public CommandTest {
protected:
    // The events after the dialog, without the per-row ones.
    std::vector<std::string> frameEvents() const;
};

}  // namespace imageproc
