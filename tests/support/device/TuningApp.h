#pragma once

#include "support/device/StateOnlyApp.h"
#include "support/device/StubSysexProcessor.h"
#include "support/device/TestHub.h"

#include <utility>

namespace kf_test
{

// An application that declares count tuning tables with cents from -50 to 50 (none: the
// shipped application's 0 to 0).
class Tuning_App : public StateOnlyApp
{
public:
    explicit Tuning_App (int count) : StateOnlyApp ("Reruzov")
    {
        m_options.has_tuning = count > 0;
        m_options.tuning_rows = count;
        m_options.tuning_row_values = { -2, count > 0 ? -50 : 0, count > 0 ? 50 : 0 };
    }

    using AudioApp_Base::make_tuning_bank;
};

// A tuning application (App, a Tuning_App or one derived from it, made from args) with a hub and
// a device-less sysex layer, and the hub's bank of tables.
template <class App>
struct Tuning_World_Of
{
    template <class... Args>
    explicit Tuning_World_Of (Args&&... args) : app (std::forward<Args> (args)...)
    {
        app.set_midi_proc (&hub);
        hub.set_sysex_processor (&layer, false);
        app.make_tuning_bank();
    }

    ~Tuning_World_Of()
    {
        hub.set_sysex_processor (nullptr, false);
        app.set_midi_proc (nullptr);
    }

    App app;
    TestHub hub { &app, &app.get_platform_layers() };
    StubSysexProcessor layer { &hub };
};

using Tuning_World = Tuning_World_Of<Tuning_App>;

} // namespace kf_test
