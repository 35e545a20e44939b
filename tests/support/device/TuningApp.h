#pragma once

#include "support/device/StateOnlyApp.h"
#include "support/device/StubSysexProcessor.h"
#include "support/device/TestHub.h"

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

// That application with a hub and a device-less sysex layer, and the hub's bank of tables.
struct Tuning_World
{
    explicit Tuning_World (int count) : app (count)
    {
        app.set_midi_proc (&hub);
        hub.set_sysex_processor (&layer, false);
        app.make_tuning_bank();
    }

    ~Tuning_World()
    {
        hub.set_sysex_processor (nullptr, false);
        app.set_midi_proc (nullptr);
    }

    Tuning_App app;
    TestHub hub { &app, &app.get_platform_layers() };
    StubSysexProcessor layer { &hub };
};

} // namespace kf_test
