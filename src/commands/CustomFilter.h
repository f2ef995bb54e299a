#pragma once

namespace imageproc {

class Host;
struct Session;

namespace commands {

// Process Image, Custom Filter: shows the custom filter dialog modally and, unless it was left
// with Cancel, runs the convolution it set up over the picture. Returns whether it ran.
bool ProcessCustom(Host& host, Session& session);

}  // namespace commands
}  // namespace imageproc
