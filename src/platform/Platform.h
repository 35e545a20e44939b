#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/Launcher.h"
#include "platform/MidiBackend.h"
#include "platform/Paths.h"
#include "platform/PlatformInfo.h"
#include "platform/Ticks.h"

#include <memory>

namespace kel_platform
{

// One of each platform layer. The application controller owns one set, chosen at start-up;
// the layers not yet available on this platform are null.
struct Platform
{
    std::unique_ptr<Paths> paths;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random_Source> random;
    std::unique_ptr<PlatformInfo> info;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<Http> http;
    std::unique_ptr<MidiBackend> midi;
    std::unique_ptr<Tick_Factory> ticks;   // null: the real ticks

    // The real layers of this desktop.
    static std::unique_ptr<Platform> create_desktop();
};

} // namespace kel_platform
