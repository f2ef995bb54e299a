#pragma once

#include <string_view>

namespace imageproc {

class PersistentImage;

// What a filter run needs of its surroundings: the picture it paints, the progress window, the
// event pump, the timer and the message box. The desktop program gives it its windows, the
// batch front end a picture in memory, the tests a recorder.
class RunEnvironment {
public:
    virtual ~RunEnvironment() = default;

    // Picture1's persistent image, and its repaint on the screen.
    virtual PersistentImage& picture() = 0;
    virtual void refreshPicture() = 0;

    // The progress window: show it (not modal), set its caption and repaint it at once.
    virtual void showProgress(std::string_view caption) = 0;
    virtual void setProgress(float value) = 0;
    virtual void hideProgress() = 0;

    // Runs the event pump once: commands chosen meanwhile run to their end in here.
    virtual void pumpEvents() = 0;

    // Seconds on a clock that never goes back.
    virtual double timer() = 0;

    // A message box with one OK button, returning once it is closed.
    virtual void message(std::string_view text) = 0;
};

}  // namespace imageproc
