// The host automation bridge: the device parameters a plug-in host sees, host changes reaching
// the parameters and the device, and parameter changes reaching the host, without echoes.

#include "kel_midi/params/Parameters.h"
#include "kel_midi/params/Host_Gesture.h"
#include "kel_midi/params/KnobforgeHost.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/SettingsText.h"
#include "kel_midi/MIDIProcessor.h"

#include <unordered_set>
#include <utility>

namespace kel_midi
{

namespace
{
    // A value from the device that comes back from the host this soon is the host's echo of it.
    constexpr juce::int64 echo_window_ms = 50;

    bool has_choices (Control_Kind kind)
    {
        return kind == Control_Kind::combo || kind == Control_Kind::fine_choice_knob || kind == Control_Kind::choice_knob
               || kind == Control_Kind::label_slider_buttons;
    }

    float fraction_of (Parameter const& p, int value)
    {
        if (value == Parameter::no_value)
            value = p.val;

        if (value == Parameter::no_value || value == p.min || p.max == p.min)
            return 0.0f;

        auto const f = (float) (value - p.min) / (float) (p.max - p.min);
        return f > 1.0f || f < 0.0f ? 0.0f : f;
    }

}

//==============================================================================
// Building the host parameters

int Parameters::create_host_map (int reserved)
{
    auto const n = reserved == -1 ? 32 : reserved;
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    // Host parameters belong to the controller's processor: without either nothing is published.
    if (! kel_app::AppState::is_plugin() || app == nullptr)
        return -1;

    // The processor cannot take host parameters back: a second call keeps the first set.
    if (host_map_created)
        return (int) host_params.size();

    host_params.clear();
    app->clearParameters();

    std::vector<Parameter*> flagged;

    for (auto* p : params)
        if (p != nullptr && p->index != -1 && p->host_automatable)
            flagged.push_back (p);

    auto const total = assign_host_slots (flagged, n);

    for (int i = 0; i < total; ++i)
        publish_host_slot (i, flagged, n);

    app->updateHostDisplay();
    host_map_created = true;
    return (int) host_params.size();
}

int Parameters::assign_host_slots (std::vector<Parameter*> const& flagged, int n)
{
    std::vector<bool> used ((size_t) max_host_slots, false);

    // An index past the table names no slot.
    for (auto const* p : flagged)
        if (juce::isPositiveAndBelow (p->host_index, max_host_slots))
            used[(size_t) p->host_index] = true;

    int free = 0;

    if (reserve_host_slots)
        for (int i = 0; i < n && i < max_host_slots; ++i)
            free += used[(size_t) i] ? 0 : 1;

    auto const start = reserve_host_slots ? n : 0;
    m_host_free_slots = free;
    auto const total = (int) flagged.size() + free;

    for (auto* p : flagged)
    {
        if (p->host_index != -1 || start > max_host_slots - 1)
            continue;

        auto slot = start;

        while (slot < max_host_slots && used[(size_t) slot])
            ++slot;

        if (slot >= max_host_slots)
            continue;

        used[(size_t) slot] = true;

        if (slot < total)
            p->host_index = slot;
    }

    return total;
}

void Parameters::publish_host_slot (int i, std::vector<Parameter*> const& flagged, int n)
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto const free = m_host_free_slots;

    if (app == nullptr)
        return;

    if (reserve_host_slots && i >= n - free && i < n)
    {
        auto const name = "Reserved" + juce::String (i - (n - free) + 1);
        auto placeholder = std::make_unique<Parameter> (name, 0);
        placeholder->key = placeholder->mapping_name = placeholder->title_name = name;
        placeholder->host_index = i;
        placeholder->set_val (-1);
        auto* host = new KnobforgeHostInt (placeholder.get(), name, name, 0, 1, 0, {});
        host->host_position = (int) host_params.size();
        host_params.push_back (placeholder.get());
        app->addParameter (host);

        m_host_placeholders.push_back (std::move (placeholder));
        return;
    }

    for (auto* p : flagged)
    {
        if (p->host_index != i)
            continue;

        if (auto* host = make_host_parameter (*p))
        {
            dynamic_cast<KnobforgeHostParameter&> (*host).host_position = (int) host_params.size();
            p->host_param = host;
            host_params.push_back (p);
            app->addParameter (host);

            return;
        }
    }
}

juce::AudioProcessorParameter* Parameters::make_host_parameter (Parameter& p) const
{
    auto const d = uses_fine_range (p) ? p.default_val * 128 : p.default_val;
    auto const& name = p.mapping_name;

    if (has_choices (p.kind))
    {
        if (p.choice_names == juce::StringArray ({ "off", "on" }))
            return new KnobforgeHostBool (&p, name, name, d == 1);

        // One choice gives the host nothing to set, and its conversions nothing to divide by.
        if (p.choice_names.size() < 2)
            return nullptr;

        // The default the host is told is the value the parameter starts at: a host's "reset to
        // default" must give that value back, not the next choice.
        return new KnobforgeHostChoice (&p, name, name, p.choice_names, juce::jlimit (0, p.choice_names.size() - 1, d), {});
    }

    if (p.max <= p.min)
        return nullptr;

    return new KnobforgeHostInt (&p, name, name, p.min, p.max, juce::jlimit (p.min.load(), p.max.load(), d), {});
}

//==============================================================================
// From the host

void Parameters::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float fraction)
{
    if (! juce::isPositiveAndBelow (index, (int) host_params.size()) || host_params[(size_t) index] == nullptr)
        return;

    auto* p = host_params[(size_t) index];

    // Our own value comes back through here, on the thread sending it (Host_Gesture::send); only
    // what the host set is marked, whenever it arrives. A value we handed the host is the
    // parameter's already, so its answer stops below.
    auto const ours = p->host_sender.load() == juce::Thread::getCurrentThreadId();

    if (! ours)
        p->set_by_host = true;

    auto const now = midi_proc != nullptr ? midi_proc->now_ms() : juce::Time::currentTimeMillis();
    auto const recent = now - p->last_midi_time.load() < echo_window_ms || p->is_update_from_midi();
    auto const midi_dirty = midi_proc != nullptr && midi_proc->midi_sets_dirty.load();
    auto const mark_dirty = ! p->application_level && (recent ? midi_dirty : true);
    // A value the host set itself carries its mark from the same set on: a thread that sees the
    // value sees the mark.
    auto const by = recent || ours ? Set_By::other : Set_By::host;

    if (! p->set_val ((double) fraction, notify_dirty_if (mark_dirty), by))
        return;

    if (p->application_level)
    {
        p = remote_target (*p, fraction, by);

        if (p == nullptr)
            return;
    }

    send_host_change (*p, fraction, recent);

    if (midi_proc != nullptr)
        midi_proc->set_ui_needs_update (true);
}

Parameter* Parameters::remote_target (Parameter& p, float fraction, Set_By by)
{
    auto const remote_mode = midi_proc != nullptr ? midi_proc->remote_mode.load() : 1;

    if (remote_mode == 0)
        return nullptr;

    if (dynamic_cast<juce::Slider*> (p.control) != nullptr)
    {
        mark_awaiting (p);

        if (remote_mode == 2 && ! p.skip_awaiting_once)
            update_host (p, p.val, false);
    }

    // "/<name>/x" mirrors the parameter mapped under "<name>".
    auto const& name = p.mapping_name;
    auto* target = name.length() > 3 ? get_param_ (name.substring (1, name.length() - 2), Find_By::mapping_name) : nullptr;

    if (target == nullptr || ! target->set_val ((double) fraction, Set::no_dirty_notice, by))
    {
        if (midi_proc != nullptr)
            midi_proc->set_ui_needs_update (true);

        return nullptr;
    }

    return target;
}

void Parameters::send_host_change (Parameter& p, float fraction, bool recent)
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    if (app != nullptr && app->host_update (p, (double) fraction))
        return;

    // The host's echo of a value the device sent goes no further.
    if (recent)
    {
        p.update_from_midi = false;
        return;
    }

    if (p.host_hook && p.host_hook (p.value_or_default()))
        return;

    if (midi_proc != nullptr && ! midi_proc->output_control (p, Send_Flags::mark_awaiting | Send_Flags::allow_sysex))
        mark_awaiting (p);
}

//==============================================================================
// To the host

bool Parameters::takes_pushes (Parameter const& p) const
{
    if (p.host_index == -1)
        return false;

    auto const remote_mode = midi_proc != nullptr ? midi_proc->remote_mode.load() : 1;
    return p.application_level ? remote_mode >= 2 : ! (p.suppress_dirty && (remote_mode == 0 || remote_mode == 2));
}

bool Parameters::mirrors_in_host (Parameter const& p) const
{
    auto const remote_mode = midi_proc != nullptr ? midi_proc->remote_mode.load() : 1;
    return p.application_level && p.host_index != -1 && remote_mode == 1;
}

bool Parameters::follows_in_host (Parameter const& p) const
{
    return p.application_level && (mirrors_in_host (p) || takes_pushes (p));
}

namespace
{
    // Whether value is one the host set on followed: followed's current value while it carries
    // the host's mark (value and mark read as one word), or the host's value the last refresh
    // put on followed's control (Parameter::shown) while the host's mark stands: a notice of
    // the control that a newer value of the host's overtook. Any other value (a musician's move
    // away from the host's, the device's) is not.
    bool is_hosts_value (Parameter const& followed, int value)
    {
        auto const word = followed.val.load_word();

        if (word.by != Set_By::host)
            return false;

        return word.value == value || (followed.shown.by == Set_By::host && followed.shown.value == value);
    }
}

void Parameters::mirror_in_host (Parameter& mirror, Parameter const& followed, int value, float fraction) const
{
    auto* host = mirror.host_param;

    if (! kel_app::AppState::is_plugin() || host == nullptr || ! mirrors_in_host (mirror))
        return;

    // The host moved the followed parameter: it hears nothing of the mirror.
    if (is_hosts_value (followed, value) || host->getValue() == fraction)
        return;

    Host_Gesture const gesture (*this, mirror, Host_Gesture::Kind::mirror);
    Host_Gesture::send (mirror, fraction);
}

void Parameters::tell_host_mapping (Parameter& control, Parameter const& followed, int value, float fraction,
                                    Mapping_Told told) const
{
    auto* host = control.host_param;
    auto const kind = told == Mapping_Told::every_mode ? Host_Gesture::Kind::mapping : Host_Gesture::Kind::mirror;

    if (! kel_app::AppState::is_plugin() || host == nullptr || control.host_index == -1)
        return;

    if ((kind == Host_Gesture::Kind::mirror && ! follows_in_host (control)) || is_hosts_value (followed, value)
        || host->getValue() == fraction)
        return;

    Host_Gesture const gesture (*this, control, kind);
    Host_Gesture::send (control, fraction);
}

void Parameters::settle_mirror_in_host (Parameter& mirror, float fraction) const
{
    auto* host = mirror.host_param;

    if (! kel_app::AppState::is_plugin() || host == nullptr || ! follows_in_host (mirror) || host->getValue() == fraction)
        return;

    Host_Gesture const gesture (*this, mirror, Host_Gesture::Kind::mirror);
    Host_Gesture::send (mirror, fraction);
}

bool Parameters::update_host (Parameter& p, int value, bool force) const
{
    if (! takes_pushes (p))
        return false;

    // Gestures and values reach the host from one thread only: the others hand the push over.
    if (! Host_Gesture::may_talk_to_host())
    {
        if (midi_proc == nullptr)
            return false;

        midi_proc->queue_host_push (p, value, force ? MIDIProcessor::Host_Push::forced : MIDIProcessor::Host_Push::value);
        return true;
    }

    // The host's answer to a push comes back inside it (the host parameter's valueChanged), and
    // the mark keeps that answer from marking the control awaiting. It lasts only as long as the
    // push: left behind after a push the host already had, or one whose answer changed nothing,
    // it would swallow the refresh of the next value the host sets.
    struct Skip_Mark
    {
        explicit Skip_Mark (Parameter& parameter) : p (parameter), before (parameter.skip_awaiting_once.load())
        {
            if (! p.from_midi_echo)
                p.skip_awaiting_once = true;
        }

        ~Skip_Mark() { p.skip_awaiting_once = before; }

        Parameter& p;
        bool const before;
    } const mark (p);

    auto const fraction = fraction_of (p, value);
    auto* host = p.host_param;

    if (host == nullptr || (host->getValue() == fraction && ! force))
        return false;

    // One gesture around the value; inside a drag, the drag's. One push at a time: the host's
    // own answer to it starts no other (send refuses it, and true still says one is under way).
    Host_Gesture const gesture (*this, p);
    Host_Gesture::send (p, fraction);
    return true;
}

bool Parameters::follows_host_pushes (Parameter const& p) const
{
    auto const all = midi_proc != nullptr && midi_proc->remote_mode.load() == 2;
    return p.host_index != -1 && (all || ! p.application_level);
}

void Parameters::push_to_host() const
{
    if (! kel_app::AppState::is_plugin() || ! host_map_created)
        return;

    for (auto* p : params)
        if (p != nullptr && follows_host_pushes (*p))
            update_host (*p, Parameter::no_value, false);
}

void Parameters::queue_push_to_host() const
{
    if (! kel_app::AppState::is_plugin() || ! host_map_created || midi_proc == nullptr)
        return;

    for (auto* p : params)
        if (p != nullptr && follows_host_pushes (*p))
            midi_proc->queue_host_push (*p);
}

//==============================================================================
// A host's saved state

Parameters::Value_Store Parameters::take_values_set_before_state()
{
    Value_Store values;

    if (std::exchange (m_host_state_arrived, true))
        return values;

    for (auto* p : params)
        if (p != nullptr && p->host_param != nullptr && p->set_by_host)
            values[p->key] = p->val;

    return values;
}

void Parameters::reapply_host_values (Value_Store const& values)
{
    for (auto const& [key, value] : values)
    {
        auto* p = get_param_ (key);

        if (p == nullptr || p->val == value)
            continue;

        if (auto const* host = dynamic_cast<KnobforgeHostParameter const*> (p->host_param))
            audioProcessorParameterChanged (nullptr, host->host_position, fraction_of (*p, value));
    }
}

void Parameters::store_host_values (juce::XmlElement& element, std::function<bool (Parameter const&)> const& skip) const
{
    for (auto const* p : params)
    {
        if (p == nullptr || p->host_param == nullptr || skip (*p))
            continue;

        auto* child = element.createNewChildElement ("Value");
        child->setAttribute ("key", p->key);
        child->setAttribute ("val", p->value_or_default());
    }
}

void Parameters::restore_host_values (juce::XmlElement const& element, Value_Store const& keep, bool send)
{
    for (auto const* child : element.getChildWithTagNameIterator ("Value"))
    {
        auto* p = get_param_ (child->getStringAttribute ("key"));

        if (p == nullptr || p->host_param == nullptr || keep.count (p->key) != 0)
            continue;

        auto const value = kel_app::SettingsText::parse_int_in_range (child->getStringAttribute ("val"), p->min, p->max);

        if (! value)
            continue;

        p->stored_val = *value;

        if (p->application_level)
        {
            hand_to_host (*p, *value);
            continue;
        }

        if (p->set_val (*value, Set::no_dirty_notice) && send && midi_proc != nullptr)
            midi_proc->output_control (*p, Send_Flags::allow_sysex);
    }
}

// A performance control mirrors whatever is mapped to it: its restored value is its own and the
// host's, and moves nothing else.
void Parameters::hand_to_host (Parameter& p, int value)
{
    p.set_val (value, Set::no_dirty_notice);

    if (p.host_param == nullptr)
        return;

    if (! Host_Gesture::may_talk_to_host())
    {
        if (midi_proc != nullptr)
            midi_proc->queue_host_push (p, value, MIDIProcessor::Host_Push::restored);

        return;
    }

    auto const fraction = fraction_of (p, value);

    if (p.host_param->getValue() == fraction)
        return;

    Host_Gesture::send (p, fraction);
}

//==============================================================================
// What tells that a plug-in host's saved state changed

void Parameters::hold_in_state (std::function<bool (Parameter const&)> const& holds)
{
    std::vector<Parameter*> held;

    for (auto* p : params)
    {
        if (p == nullptr)
            continue;

        p->held_by_state = holds (*p);

        if (p->held_by_state)
            held.push_back (p);
    }

    std::unordered_set<Parameter const*> const now_held (held.begin(), held.end());
    std::lock_guard<std::mutex> const lock (m_state_held_lock);

    // A parameter of an earlier set is held no more: its edits are no longer the state's.
    for (auto* p : m_state_held)
        if (now_held.count (p) == 0)
            p->held_by_state = false;

    m_state_held.swap (held);
}

void Parameters::set_state_watcher (State_Watcher* watcher)
{
    m_state_watcher = watcher;
    m_state_edit_told = watcher == nullptr;
}

void Parameters::tell_state_edit (Parameter const& p) noexcept
{
    // Only the first edit of a held parameter since the look tells: the exchange lets one thread
    // through.
    if (! p.held_by_state || m_state_edit_told.exchange (true))
        return;

    if (auto* watcher = m_state_watcher.load())
        watcher->state_edited();
}

void Parameters::note_state_text_edit (Parameter const& p) noexcept
{
    if (! p.held_by_state)
        return;

    m_state_text_edits.fetch_add (1);
    note_state_edit (p);
}

juce::uint64 Parameters::state_mark() const
{
    // FNV-1a over the values in list order, then the text edits' count.
    constexpr juce::uint64 prime = 0x100000001b3ull;
    juce::uint64 mark = 0xcbf29ce484222325ull;
    auto const mix = [&mark] (juce::uint64 word) { mark = (mark ^ word) * prime; };

    {
        std::lock_guard<std::mutex> const lock (m_state_held_lock);

        for (auto const* p : m_state_held)
            mix (static_cast<std::uint32_t> (p->val.load()));

        mix (m_state_held.size());
    }

    mix (m_state_text_edits.load());
    return mark;
}

} // namespace kel_midi
