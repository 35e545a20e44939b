#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/MessageBytes.h"

#include <cstring>

namespace kel_audio_app
{

int AudioProcessor_Base::m_global_state_users = 0;

namespace
{
    bool is_plugin_build (juce::AudioProcessor const& processor)
    {
        auto const type = processor.wrapperType;
        return type == juce::AudioProcessor::wrapperType_VST || type == juce::AudioProcessor::wrapperType_VST3
               || type == juce::AudioProcessor::wrapperType_AudioUnit;
    }

    bool is_standalone (juce::AudioProcessor const& processor)
    {
        return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }

    bool on_tablet_or_phone()
    {
        return kel_app::AppState::m_tablet || kel_app::AppState::m_phone;
    }

    // The standalone window was placed while its editor was still empty; once the main window
    // has grown it, bring it back onto the display when it no longer fits.
    void keep_on_screen (juce::Component& window)
    {
        auto const* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());

        if (display != nullptr && ! display->userArea.contains (window.getScreenBounds()))
            window.setCentrePosition (display->userArea.getCentre());
    }
}

AudioProcessor_Base::AudioProcessor_Base()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    m_host_output.reserve (256);
    m_host_draining.reserve (256);
}

AudioProcessor_Base::~AudioProcessor_Base()
{
    cancelPendingUpdate();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (m_app != nullptr)
    {
        m_app->stop_clock();

        if (auto* hub = m_app->get_midi_proc())
            hub->send_all_notes_off (false);
    }

    // The controller goes first: its own application state and window must not outlive
    // the process-wide state they may read.
    m_app.reset();

    if (kel_audio_app::AppState::m_p_audio_proc == this)
        kel_audio_app::AppState::m_p_audio_proc = nullptr;

    if (m_holds_global_state && --m_global_state_users == 0)
    {
        auto* global = kel_app::AppState::m_p_instance;
        kel_app::AppState::m_p_instance = nullptr;
        delete global;
    }
}

void AudioProcessor_Base::acquire_global_state (std::function<kel_app::AppState*()> const& make)
{
    jassert (! m_holds_global_state);

    if (kel_app::AppState::m_p_instance == nullptr)
    {
        kel_app::AppState::m_p_instance = make();
        m_global_state_users = 0;
    }

    ++m_global_state_users;
    m_holds_global_state = true;
}

void AudioProcessor_Base::set_app (std::unique_ptr<AudioApp_Base> app)
{
    m_app = std::move (app);

    if (m_app != nullptr)
        m_app->start_clock();
}

void AudioProcessor_Base::init()
{
    if (m_app != nullptr)
        m_app->init (true);
}

bool AudioProcessor_Base::isBusesLayoutSupported (BusesLayout const& layouts) const
{
    auto const out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

juce::String const AudioProcessor_Base::getProgramName (int index)
{
    if (m_app != nullptr)
        if (auto* bank = m_app->get_presets())
            if (juce::isPositiveAndBelow (index, bank->size()))
                if (auto* patch = bank->get (index, false, true, true))
                    return patch->get_name (false, true);

    return "N/A";
}

void AudioProcessor_Base::changeProgramName (int index, juce::String const& name)
{
    if (m_app != nullptr)
        if (auto* bank = m_app->get_presets())
            if (juce::isPositiveAndBelow (index, bank->size()))
                if (auto* patch = bank->get (index, false, true, true))
                    patch->set_name (name, false);
}

juce::AudioProcessorEditor* AudioProcessor_Base::createEditor()
{
    auto* editor = new AudioProcessorEditor_Base (*this);

    if (on_tablet_or_phone())
    {
        editor->setSize (1024, 768);
        triggerAsyncUpdate();
    }
    else if (is_plugin_build (*this) && m_app != nullptr)
    {
        if (m_app->post_create (editor, false) && m_app->get_main_gui_interface() != nullptr)
        {
            auto* gui = m_app->get_main_gui_interface();
            editor->m_main_gui = gui;
            gui->set_view (true);
            gui->update_window_size();
            auto const [width, height] = gui->get_window_size();
            editor->m_base_width = width;
            editor->m_base_height = height;

            if (auto* component = dynamic_cast<juce::Component*> (gui))
                component->setSize (width, height);

            editor->setSize (width, height);
        }
        else
        {
            editor->setSize (1, 1);
            editor->getTopLevelComponent()->setVisible (false);
        }
    }
    else
    {
        editor->setSize (1, 1);
    }

    return editor;
}

void AudioProcessor_Base::handleAsyncUpdate()
{
    if (m_app == nullptr)
        return;

    AudioProcessorEditor_Base* editor = nullptr;
    {
        juce::ScopedLock const lock (getCallbackLock());
        editor = dynamic_cast<AudioProcessorEditor_Base*> (getActiveEditor());
    }

    if (on_tablet_or_phone())
        m_app->init (false);

    m_app->post_create (editor, true);

    auto* gui = m_app->get_main_gui_interface();

    if (on_tablet_or_phone())
    {
        if (gui != nullptr)
            gui->show_setup (false);
        return;
    }

    if (editor == nullptr)
        return;

    if (editor->m_main_gui == nullptr)
        editor->m_main_gui = gui;

    if (editor->m_main_gui != nullptr)
        editor->m_main_gui->set_view (true);

    if (auto* window = editor->getTopLevelComponent())
    {
        if (is_standalone (*this))
            keep_on_screen (*window);

        window->setVisible (true);
    }
}

void AudioProcessor_Base::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    auto* hub = m_app != nullptr ? m_app->get_hub() : nullptr;

    if (hub == nullptr)
        return;

    if (! midi.isEmpty() && hub->midi_thru)
        for (auto const event : midi)
            handle_host_message (event.getMessage());

    {
        juce::SpinLock::ScopedLockType const lock (m_host_output_lock);
        m_host_draining.swap (m_host_output);
    }

    for (auto const& message : m_host_draining)
        midi.addEvent (message, 0);

    m_host_draining.clear();
}

void AudioProcessor_Base::handle_host_message (juce::MidiMessage const& original)
{
    auto* hub = m_app->get_hub();
    auto const status = original.getRawData()[0];
    juce::MidiMessage message (original);

    if (status <= 0xef)
    {
        if (original.getRawDataSize() < juce::MidiMessage::getMessageLengthFromFirstByte (status))
            return;   // truncated

        // Host channel messages go to the device on the synth port's channel.
        auto const channel = hub->get_port (kel_midi::Port_Role::synth)->get_channel (0);
        auto const remapped = channel > 0 ? (status & 0xf0) | (channel - 1) : status;
        auto const* in = original.getRawData();
        message = juce::MidiMessage::getMessageLengthFromFirstByte (status) == 3
                      ? juce::MidiMessage (remapped, in[1], in[2])
                      : juce::MidiMessage (remapped, in[1]);
    }

    auto const* data = message.getRawData();
    auto const kind = status & 0xf0;
    auto const synth = kel_midi::index_of (kel_midi::Port_Role::synth);

    if (kind == 0x80 || kind == 0x90)
    {
        auto const note = data[1];
        auto const velocity = data[2];
        auto const on = kind == 0x90 && velocity > 0;
        auto const text = "Host: Note " + juce::String (on ? "on" : "off") + " " + juce::String (note) + " "
                          + juce::String (velocity);
        hub->add_monitor_message (kel_midi::bytes_of (message), {}, text);
        hub->output_note_msg (synth, message);
    }
    else if (kind == 0xa0 || kind == 0xd0 || kind == 0xe0)
    {
        hub->output_cc_msg (synth, message, kel_midi::Send_Flags::check_repeat, "Host: ");
    }
    else if (kind == 0xb0)
    {
        if (hub->use_host_midi)
            hub->handleIncomingMidiMessage (nullptr, message);
        else if (data[1] == 0)
            hub->last_host_bank_msb = data[2];
        else if (data[1] == 32)
            hub->last_host_bank_lsb = data[2];
        else
            hub->output_cc_msg (synth, message, kel_midi::Send_Flags::check_repeat);
    }
    else if (kind == 0xc0)
    {
        hub->set_prog_change ((data[0] & 0x0f) + 1, data[1], kel_midi::Send_Flags::pass_on);
    }
    else if (status == 0xf8)
    {
        hub->output_raw_msg (synth, message);
    }
}

void AudioProcessor_Base::add_host_output (juce::MidiMessage const& message)
{
    juce::SpinLock::ScopedLockType const lock (m_host_output_lock);
    m_host_output.push_back (message);
}

void AudioProcessor_Base::getStateInformation (juce::MemoryBlock& block)
{
    if (is_standalone (*this) || m_app == nullptr)
        return;

    juce::XmlElement root (m_app->get_app_state().get_app_name());

    if (is_plugin_build (*this))
        m_app->store_current_state (root);

    auto const text = root.toString();
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void AudioProcessor_Base::setStateInformation (void const* data, int size)
{
    if (is_standalone (*this) || m_app == nullptr || data == nullptr || size <= 0)
        return;

    auto const* bytes = static_cast<char const*> (data);

    if (bytes[0] != '<')
        return;

    auto const* end = static_cast<char const*> (std::memchr (bytes, 0, (size_t) size));
    auto const length = end != nullptr ? (int) (end - bytes) : size;
    auto const root = juce::parseXML (juce::String::fromUTF8 (bytes, length));

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (m_app->get_app_state().get_app_name()))
        return;

    if (is_plugin_build (*this))
    {
        auto const load_patch = static_cast<bool> (m_app->get_app_state().get_setting ("plugin_load_at_startup"));
        m_app->restore_current_state (*root, load_patch, true);
        m_listeners.call ([] (Listener& l) { l.plugin_state_restored(); });
    }

    m_has_loaded_state = true;
}

} // namespace kel_audio_app
