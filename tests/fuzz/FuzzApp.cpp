/*
 * Builds the applications the fuzz entry points drive, keeps them in one process-wide state and
 * tears them down on request. A call to app() looks the mode up and, on a miss, runs build(),
 * which makes sure JUCE and the temporary HOME exist, writes the startup mode, creates the
 * processor and feeds it an identity reply. Between inputs, pump() delivers queued messages and
 * empties the fake dialogs. release_apps() undoes all this in reverse order: applications first,
 * then the HOME, then JUCE.
 */
#include "fuzz/FuzzApp.h"

#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/XmlText.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/App.h"
#include "platform/Paths.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace kf_fuzz
{

namespace
{
    struct Process_State
    {
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_init;   // only when this code started JUCE
        std::unique_ptr<kf_test::TempHome> home;
        // Holds plain pointers into the objects that processors owns, so it is cleared before
        // processors.
        std::map<App::Mode, App> apps;
        std::vector<std::unique_ptr<kel_kf::Reruzov::AudioProcessor>> processors;
    };

    // Deliberately never destroyed: a fuzzer process ends with exit(), and JUCE's own statics
    // must not see the applications go after them.
    Process_State& state()
    {
        static auto* s = new Process_State();
        return *s;
    }

    void write_startup_mode (juce::String const& mode)
    {
        // The vst3 mode writes "reruzov" here as well, since only zezozi has a value of its own.
        juce::PropertiesFile startup (kel_app::App_Base::make_properties_options (
            "Knobforge-Reruzov", ".startup", kel_platform::XdgPaths()));
        startup.setValue ("startup", mode);
        startup.save();
    }

    // The device's identity reply for the mode, with device id 7F and firmware 1.4.3.0.
    juce::MidiMessage identity_reply (bool zezozi)
    {
        // The family bytes sit between the fixed head and tail: 8 + 2 + 7 gives 17 bytes, F0 and
        // F7 included.
        std::vector<juce::uint8> bytes { 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0x00, 0x20, 0x29 };
        auto const family = zezozi ? std::vector<juce::uint8> { 0x01, 0x64 } : std::vector<juce::uint8> { 0x79, 0x00 };
        bytes.insert (bytes.end(), family.begin(), family.end());
        bytes.insert (bytes.end(), { 0x00, 0x00, 0x01, 0x04, 0x03, 0x00, 0xf7 });
        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    }

    App build (App::Mode mode)
    {
        // Called for its side effects: it starts JUCE if needed and creates the temporary HOME
        // before the startup file is written.
        home();
        auto const zezozi = mode == App::Mode::zezozi;
        write_startup_mode (zezozi ? "zezozi" : "reruzov");

        auto platform = kf_test::make_test_platform();
        auto const type = mode == App::Mode::vst3 ? juce::AudioProcessor::wrapperType_VST3
                                                  : juce::AudioProcessor::wrapperType_Undefined;
        // JUCE's AudioProcessor constructor reads this type, so it must be set before make_unique
        // and put back afterwards, or the next processor would inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto processor = std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (platform.platform));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->init();
        // Flags of the wrapper stay as for a test run; the plug-in entry point sets them itself.
        kel_app::AppState::m_standalone = kel_app::AppState::m_vst = kel_app::AppState::m_vst3 = false;
        kel_app::AppState::m_au = false;

        App app;
        app.mode = mode;
        app.processor = processor.get();
        app.hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (processor->get_app()->get_hub());
        app.layer = dynamic_cast<kel_kf::Reruzov::Sysex_Processor*> (app.hub->get_sysex_processor());
        app.params = dynamic_cast<kel_kf::Reruzov::Parameters*> (app.hub->get_params());
        app.bank = dynamic_cast<kel_midi::Presets*> (processor->get_app()->get_presets());
        // Moving the unique_ptr leaves the object where it is, so app.processor stays valid. It
        // must be in the list before the pump() below, which clears dialogs only for listed
        // processors.
        state().processors.push_back (std::move (processor));

        // Connected as after a handshake with the device of the mode.
        auto& synth = *app.hub->get_port (0);
        app.hub->start_connection (synth);
        app.hub->handle_incoming (0, identity_reply (zezozi));
        app.hub->startup_complete = true;
        pump();
        return app;
    }
}

void ensure_juce()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        return;

    // JUCE takes a process as a standalone application when this pointer is set; the factory's
    // result does not matter for that.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    state().juce_init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

juce::File home()
{
    ensure_juce();

    if (state().home == nullptr)
        state().home = std::make_unique<kf_test::TempHome>();

    return state().home->path();
}

App& app (App::Mode mode)
{
    auto& apps = state().apps;
    auto found = apps.find (mode);

    // A map does not move its elements on insertion, so a reference returned for one mode survives
    // the building of another, until release_apps() clears the map.
    if (found == apps.end())
        found = apps.emplace (mode, build (mode)).first;

    return found->second;
}

juce::File scratch_folder (juce::String const& name)
{
    // The folder is reused, not emptied: files from an earlier call with the same name are still
    // there.
    auto folder = home().getChildFile ("fuzz").getChildFile (name);
    folder.createDirectory();
    return folder;
}

std::optional<juce::String> settings_text (uint8_t const* data, size_t size, size_t max_bytes)
{
    auto const* chars = reinterpret_cast<char const*> (data);
    // The cut is by bytes and comes before the check, so a limit that falls inside a multi-byte
    // character gives nullopt, not shortened text. With max_bytes 4, three 2-byte characters pass
    // as two; three ASCII bytes and one 2-byte character fail.
    auto const length = std::min (size, max_bytes);

    if (kel_app::check_utf8 (chars, length).failed())
        return std::nullopt;

    return juce::String::fromUTF8 (chars, (int) length);
}

void pump()
{
    kf_test::pump_pending();

    // The alerts an input raised are not kept for the next one.
    for (auto& processor : state().processors)
        if (auto* controller = dynamic_cast<kel_audio_app::AudioApp_Base*> (processor->get_app()))
            if (auto* dialogs = dynamic_cast<kf_test::FakeDialogs*> (controller->get_platform_layers().dialogs.get()))
                dialogs->clear();
}

void release_apps()
{
    auto& s = state();

    // Uploads are waited for while their processors still exist; the pump() after it delivers what
    // they left queued.
    for (auto& processor : s.processors)
        if (auto* hub = processor->get_app() != nullptr ? processor->get_app()->get_hub() : nullptr)
            if (auto* reruzov = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (hub))
                reruzov->wait_for_upload();

    pump();
    s.apps.clear();
    s.processors.clear();
    pump();
    kel_app::AppState::m_standalone = kel_app::AppState::m_vst = kel_app::AppState::m_vst3 = false;
    kel_app::AppState::m_au = false;
    s.home.reset();
    // Does nothing when JUCE was already running before ensure_juce(), as juce_init is then empty
    // and the caller keeps control of it.
    s.juce_init.reset();
}

// Saves the four flags before changing them, because build() leaves them all false, even for a
// vst3 application.
Plugin_Flags::Plugin_Flags()
    : m_standalone (kel_app::AppState::m_standalone), m_vst (kel_app::AppState::m_vst),
      m_vst3 (kel_app::AppState::m_vst3), m_au (kel_app::AppState::m_au)
{
    kel_app::AppState::m_standalone = kel_app::AppState::m_vst = kel_app::AppState::m_au = false;
    kel_app::AppState::m_vst3 = true;
}

// Puts back the saved values instead of clearing the flags, so nested scopes unwind correctly.
Plugin_Flags::~Plugin_Flags()
{
    kel_app::AppState::m_standalone = m_standalone;
    kel_app::AppState::m_vst = m_vst;
    kel_app::AppState::m_vst3 = m_vst3;
    kel_app::AppState::m_au = m_au;
}

} // namespace kf_fuzz
