#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/Presets.h"

namespace kel_kf::Reruzov
{

AudioProcessor::AudioProcessor (std::unique_ptr<kel_platform::Platform> platform)
{
    acquire_global_state ([this] { return new AppState (this); });

    auto* bank = new Presets ({ "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1);
    set_app (std::make_unique<App> (this, "1.4.3", bank, new AppState (this), std::move (platform)));
}

} // namespace kel_kf::Reruzov
