#include <array>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/Session.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/Pixelize.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"

namespace imageproc::commands {

void ProcessSmooth(Host& host, Session& session) {
    Smooth(host, session.imgMod);
}
void ProcessSharpen(Host& host, Session& session) {
    Sharpen(host, session.imgMod);
}
void ProcessEmboss(Host& host, Session& session) {
    Emboss(host, session.imgMod);
}
void ProcessSolarize(Host& host, Session& session) {
    Solarize(host, session.imgMod);
}

void ProcessDiffuse(Host& host, Session& session) {
    Diffuse(host, session.imgMod, session.random);
}

void ProcessPixelize(Host& host, Session& session) {
    Pixelize(host, session.imgMod, session.random);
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
