/*
 * Builds the editor: the process-wide state is acquired before the application parts are gathered
 * and handed over to the App object.
 */
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/Presets.h"

namespace kel_kf::Reruzov
{

AudioProcessor::AudioProcessor (std::unique_ptr<kel_platform::Platform> platform)
{
    acquire_global_state ([this] { return new AppState (this); });

    App::Parts parts;
    parts.processor = this;
    parts.version = "1.4.3";
    parts.presets = new Presets ({ "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1);
    parts.app_state = new AppState (this);
    // Moving the platform leaves the constructor's parameter empty from here on.
    parts.platform = std::move (platform);
    set_app (std::make_unique<App> (std::move (parts)));
}

} // namespace kel_kf::Reruzov
