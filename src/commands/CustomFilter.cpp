#include "commands/CustomFilter.h"

#include <cstdint>

#include "commands/CustomFilterModel.h"
#include "commands/Host.h"
#include "commands/Session.h"
#include "commands/Trap.h"
#include "filters/Custom.h"

namespace imageproc::commands {

std::optional<CustomRun> ShowCustomFilter(Host& host, Session& session) {
    ImgMod& img = session.imgMod;
    host.showCustomFilterDialog(img);
    if (img.FilterCancelled == kTrue) return std::nullopt;

    // The time spent in the dialog does not count.
    const double start = host.timer();
    // Kept in the shared state: the dialog alone writes it again.
    if (img.FilterDivisor == 0) img.FilterDivisor = 1;
    // Read after the dialog closed; after a close through its title bar this makes it afresh,
    // in 3 x 3.
    const std::int16_t radius = host.customFilterModel(img).Option1() ? 1 : 2;
    return CustomRun{radius, start};
}

Outcome ProcessCustom(Host& host, Session& session) {
    return trapped(host, [&] {
        const std::optional<CustomRun> run = ShowCustomFilter(host, session);
        if (!run) return Outcome::cancelled();
        host.pumpEvents();
        return Custom(host, session.imgMod, run->radius, run->start);
    });
}

}  // namespace imageproc::commands
