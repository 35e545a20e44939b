#pragma once

#include "kel_app/Mapping_Interface.h"
#include "kel_app/Parameters_Interface.h"
#include "kel_app/Storage_Interface.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/UIListener.h"
#include "kel_midi/sysex/Sysex_Buffers.h"

#include <juce_events/juce_events.h>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;

// The registry of every parameter of an application instance: builds the parameter set from
// templates, derives their names, and finds them again by key, name, index and prefix.
//
// Threads: filled on one thread at start-up; afterwards its maps are only read, from any
// thread. The display-update queue has its own lock.
class Parameters : public kel_app::Parameters_Interface,
                   public kel_app::Mapping_Interface,
                   public kel_app::Storage_Base,
                   public juce::AsyncUpdater
{
public:
    // Told when a parameter's value was set through the checked set.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pl_parameter_updated (Parameter* parameter) = 0;
    };

    // Values that parameter templates inherit when they leave a field unset.
    struct Builder_Context
    {
        int builder_instance = -1;
        int builder_value = -1;
        int sysex_part = -1;
        int sysex_index = -1;
        int port_index = 0;
        int section = -1;
        int part = 0;
        int channel_index = -1;
        int spare = -1;
        int colour_index = 0;
        int min = -1, max = -1;
        int midi_min = -1, midi_max = -1;
        int context_value = -1;
        int value_box_width = -1;
        bool midi_range_is_fine = false;
        bool default_midi_range = false;
        bool fourteen_bit_mode = false;
        bool context_flag_a = false;
        bool host_automatable = false;
        bool context_flag_b = false;
        bool popup = false;
        bool fourteen_bit = false;
        juce::String instance_prefix;
        int sysex_type = 1;
    };

    explicit Parameters (MIDIProcessor* midi_proc = nullptr);
    ~Parameters() override;

    // Parameters_Interface
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, ChangeDetails const&) override {}
    bool update_dirty_state (bool, kel_app::Parameter_Interface*) override { return false; }
    void refresh_dirty() override {}
    bool is_dirty() const override { return false; }
    void set_bank_num (int) override {}
    int create_host_map (int) override { return 0; }

    // Mapping_Interface
    bool control_selected (juce::Component*, MappingMode, int, int) override { return false; }

    // Storage
    void restore (juce::XmlElement const&) override {}
    void store (juce::XmlElement&) override {}

    // Registers a completed template; the registry keeps its own copy.
    virtual bool add_data_entry (Parameter* parameter, bool = false);
    // Builds the parameter set; device registries override it.
    virtual void init_parameters() {}
    // Derives a parameter's names from its registration entry; returns the canonical key.
    virtual juce::String format_entry_name (juce::String const& entry, juce::String& mapping_name,
                                            juce::String& full_xml, juce::String& short_xml,
                                            juce::String& display, juce::String& section_key);
    std::string format_entry_name (std::string const& entry, std::string& mapping_name, std::string& full_xml,
                                   std::string& short_xml, std::string& section_key);

    Parameter* get_param_ (juce::String const& name, bool by_mapping_name = false, bool by_xml_name = false,
                           bool = false, bool = false) const;
    Parameter* get_param (int index) const;
    juce::String get_instance_param_name (juce::String const& key, int instance) const;
    std::vector<Parameter*> get_parameters_for_prefix (juce::String const& prefix) const;
    // Files every registered parameter under its key up to the last "/".
    void fill_prefix_map();

    std::vector<Parameter*> const& get_params() const { return params; }
    int size() const { return param_count; }

    MIDIProcessor* get_midi_proc() const { return midi_proc; }
    void set_midi_proc (MIDIProcessor* hub) { midi_proc = hub; }
    Sysex_Buffers& get_sysex_buffers() { return *sysex_buffers; }

    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    void call_listeners (Parameter* parameter);

    // Queues a value update for a panel; delivered on the message thread in arrival order.
    void add_update (ParameterUpdate const& update);
    // Drops the updates still queued for a listener that goes away.
    void remove_updates (UIListener* listener);
    void handleAsyncUpdate() override;

    Builder_Context context;
    int awaiting_interval = 100;
    juce::String instance_key_prefix;

protected:
    std::vector<Parameter*> params;
    int param_count = 0;
    MIDIProcessor* midi_proc = nullptr;
    std::map<juce::int64, Parameter*> params_by_index;
    std::map<juce::String, Parameter*> params_by_key;
    std::map<juce::String, Parameter*> params_by_mapping_name;
    std::map<juce::String, Parameter*> params_by_xml_name;
    std::map<juce::String, std::vector<Parameter*>> params_by_prefix;
    std::unique_ptr<Sysex_Buffers> sysex_buffers;

private:
    bool capitalise_acronyms() const;
    juce::String short_display_name() const;

    juce::ListenerList<Listener> m_listeners;
    juce::CriticalSection m_updates_lock;
    std::deque<ParameterUpdate> m_updates;    // guarded by m_updates_lock

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};

} // namespace kel_midi
