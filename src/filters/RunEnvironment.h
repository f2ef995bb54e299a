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

    // Whether nothing looks at Picture1 or changes it while a filter run is in progress: no
    // command runs inside the pump, and nothing shows, saves or reads the picture before the
    // run's end. A run may then paint its rows straight onto the picture instead of a work
    // surface of its own, which leaves the same pixels at its end. The desktop program's
    // answer is no: Save Image chosen during a run writes the picture as it was before it.
    virtual bool runsUnobserved() { return false; }
};

}  // namespace imageproc
