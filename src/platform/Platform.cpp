#include "platform/Platform.h"
#include "platform/JuceDialogs.h"
#include "platform/JuceHttp.h"
#include "platform/JuceMidiBackend.h"
#include "platform/SocketMidiBackend.h"

namespace kel_platform
{

std::unique_ptr<Platform> Platform::create_desktop()
{
    auto platform = std::make_unique<Platform>();
    platform->paths = std::make_unique<XdgPaths>();
    platform->clock = std::make_unique<SystemClock>();
    platform->random = Seeded_Random::from_environment();
    platform->info = std::make_unique<LinuxPlatformInfo>();
    platform->dialogs = std::make_unique<JuceDialogs> (*platform->info);   // destroyed before info
    platform->launcher = std::make_unique<XdgLauncher>();
    platform->http = std::make_unique<JuceHttp>();
    // Only the screen tests name a socket: their emulated device is on its other end.
    platform->midi = SocketMidiBackend::from_environment();
    if (platform->midi == nullptr)
        platform->midi = std::make_unique<JuceMidiBackend>();
    platform->ticks = std::make_unique<Thread_Tick_Factory>();
    return platform;
}

} // namespace kel_platform
