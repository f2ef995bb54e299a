#include "commands/CustomFilter.h"

#include <cstdint>

#include "commands/CustomFilterModel.h"
#include "commands/Host.h"
#include "commands/Session.h"
#include "commands/Trap.h"
#include "filters/Custom.h"

namespace imageproc::commands {

Outcome ProcessCustom(Host& host, Session& session) {
    return trapped(host, [&] {
        ImgMod& img = session.imgMod;
        host.showCustomFilterDialog(img);
        if (img.FilterCancelled == kTrue) return Outcome::cancelled();

        // The time spent in the dialog does not count.
        const double start = host.timer();
        // Kept in the shared state: the dialog alone writes it again.
        if (img.FilterDivisor == 0) img.FilterDivisor = 1;
        // Read after the dialog closed; after a close through its title bar this makes it afresh,
        // in 3 x 3.
        const std::int16_t radius = host.customFilterModel(img).Option1() ? 1 : 2;
        host.pumpEvents();
        return Custom(host, img, radius, start);
    });
}

}  // namespace imageproc::commands
