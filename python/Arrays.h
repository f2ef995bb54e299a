#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "api/Imageproc.h"

// What the Python module makes of its arguments, and of the library's failures.

namespace imageproc::python {

namespace py = pybind11;

// A picture argument as numpy sees it (an array, or anything numpy.asarray takes, a Pillow
// image included), checked: shape (height, width, 3), dtype uint8, any strides. ValueError
// otherwise. The array is kept as it is, not copied.
py::array pictureArray(const py::object& picture);

// The view of a checked picture array's bytes.
api::RgbView viewOf(const py::array& picture);

// A new C-ordered array of shape (height, width, 3) and dtype uint8.
py::array_t<std::uint8_t> newPicture(std::int64_t width, std::int64_t height);

// A kernel argument: a 3 x 3 or 5 x 5 array of real numbers (ValueError otherwise).
api::Kernel kernelOf(const py::object& kernel, double divisor, double bias);

// A path argument (str, bytes or os.PathLike) as the system's bytes.
std::string pathOf(const py::object& path);

// Whether the argument is a path rather than numbers.
bool isPath(const py::object& argument);

// The threads argument: None for every usable processor, else at least 1 (ValueError).
int threadsOf(const py::object& threads);

// Raises the failure as the Python exception for it: ValueError, OSError with its errno and
// file name, MemoryError.
[[noreturn]] void raise(const api::Failure& failure);

// Each filter file's warning as a UserWarning.
void warn(const std::vector<api::Warning>& warnings);

}  // namespace imageproc::python
