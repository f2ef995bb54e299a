#pragma once

#include <stdexcept>
#include <string>

namespace imageproc {

// A failure of a platform operation, with its description. Commands that trap failures catch
// it; the description is what the user is shown.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace imageproc
