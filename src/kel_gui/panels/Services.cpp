/*
 * Tries each source in turn behind null checks, so a missing hub, platform or service falls
 * through to the application's own layers.
 */
#include "kel_gui/panels/Services.h"

#include "kel_app/App_Base.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/Platform.h"

namespace kel_gui
{

kel_platform::Dialogs* dialogs_of (kel_app::AudioApp_Interface* app, kel_midi::MIDIProcessor const* hub)
{
    if (hub == nullptr && app != nullptr)
        hub = dynamic_cast<kel_midi::MIDIProcessor const*> (app->get_midi_proc());

    if (auto* platform = hub != nullptr ? hub->get_platform() : nullptr; platform != nullptr && platform->dialogs != nullptr)
        return platform->dialogs.get();

    // A null app also gives a null cast, and the result is then null.
    auto* base = dynamic_cast<kel_app::App_Base*> (app);
    return base != nullptr ? base->get_platform_layers().dialogs.get() : nullptr;
}

} // namespace kel_gui
