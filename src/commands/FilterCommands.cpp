#include <array>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/Session.h"
#include "commands/Trap.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/Pixelize.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"

namespace imageproc::commands {

Outcome ProcessSmooth(Host& host, Session& session) {
    return trapped(host, [&] { return Smooth(host, session.imgMod); });
}
Outcome ProcessSharpen(Host& host, Session& session) {
    return trapped(host, [&] { return Sharpen(host, session.imgMod); });
}
Outcome ProcessEmboss(Host& host, Session& session) {
    return trapped(host, [&] { return Emboss(host, session.imgMod); });
}
Outcome ProcessSolarize(Host& host, Session& session) {
    return trapped(host, [&] { return Solarize(host, session.imgMod); });
}

Outcome ProcessDiffuse(Host& host, Session& session) {
    return trapped(host, [&] { return Diffuse(host, session.imgMod, session.random); });
}

Outcome ProcessPixelize(Host& host, Session& session) {
    return trapped(host, [&] { return Pixelize(host, session.imgMod, session.random); });
}

std::span<const NamedCommand> filterCommands() {
    static constexpr std::array kCommands{
        NamedCommand{"smooth", ProcessSmooth},     NamedCommand{"sharpen", ProcessSharpen},
        NamedCommand{"emboss", ProcessEmboss},     NamedCommand{"diffuse", ProcessDiffuse},
        NamedCommand{"pixelize", ProcessPixelize}, NamedCommand{"solarize", ProcessSolarize},
    };
    return kCommands;
}

}  // namespace imageproc::commands
