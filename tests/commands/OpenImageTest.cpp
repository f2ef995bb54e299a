#include "OpenImageTest.h"

namespace imageproc {

std::vector<std::string> OpenImage::frameEvents() const {
    std::vector<std::string> frame;
    for (const std::string& e : host.events) {
        if (e != "pump" && e.rfind("progress:", 0) != 0) frame.push_back(e);
    }
    return frame;
}

}  // namespace imageproc
