#pragma once

#include "kel_gui/envelope/EnvelopeDisplay.h"
#include "kel_midi/params/Parameter.h"

#include <vector>

namespace kel_midi { class Parameters; }

namespace kel_gui
{

class UIControl;

// The envelope editor laid over an envelope section's stage dials: it owns the curve, follows
// the stage parameters of its envelope type through value callbacks, lays the section's dials
// out under the curve (or hides the curve) as the settings "show_env" and "show_env_controls"
// ask, and gives the dials' captions its font size. The dials belong to the section.
//
// Threads: everything runs on the message thread except the value callbacks, which run on the
// thread that changed the value. Off the message thread a callback only posts a command message
// to the envelope (stage group and value packed into the id), so the display's values are
// written and read on the message thread alone. The destructor removes every callback by its
// token; removal waits for a call in progress, so none reaches a destroyed envelope.
//
// The curve also follows the stage dials: a patch load sets the parameters without their value
// callbacks and then moves the dials, and the curve takes the parameters' values as each dial
// moves.
class Envelope : public UIComponent_Base, public EnvelopeDisplay::Listener
{
public:
    // The stage groups of the command messages: id = group_size * group + value.
    enum Group : int
    {
        group_attack_time = 0,
        group_hold_time = 1,
        group_decay_time = 2,
        group_sustain_level = 3,
        group_release_time = 4,
        group_attack_level = 5,
        group_attackdecay_level = 6,
        group_attackdecay_time = 7,
        group_delay_time = 8,
        num_groups = 9
    };

    // Values 0..1023 travel packed as group_size * group + value. Any other value travels in a
    // wide id (wide_base + group * wide_group_size + value + wide_offset), so that it never lands
    // in another stage; values beyond +-wide_offset stop at its ends.
    static constexpr int group_size = 1024;
    static constexpr int wide_base = 1 << 24;
    static constexpr int wide_group_size = 1 << 20;
    static constexpr int wide_offset = 1 << 19;

    // The command message id that carries value to the stage group.
    static int command_id (Group group, int value);

    // The int is not read.
    Envelope (kel_midi::Parameters& parameters, int = 0);
    ~Envelope() override;

    void paint (juce::Graphics&) override {}
    // The display covers the envelope; the stage dials take the envelope's font size.
    void resized() override;
    // A stage value posted from another thread; ids that carry no stage are ignored.
    void handleCommandMessage (int id) override;

    // Sets the type and prefix, shows the display and follows the type's stage parameters; the
    // callbacks run at once with the current values. A second call replaces the first.
    void set_type (EnvelopeDisplay::Type type, juce::String const& path_prefix, int suffix);

    // Lays out the section's stage dials (order: their indexes in controls, in stage order;
    // empty: 0 .. count - 1) and the envelope over them, after the two settings. Entries that are
    // missing or hold no slider are left alone.
    void set_bounds (juce::OwnedArray<UIControl> const& controls, int count, std::vector<int> const& order);

    // prefix + stage, with the name suffix appended when it is not -1.
    juce::String get_param_name (juce::String const& stage) const;
    // The caption of the dial bound to prefix + stage takes the envelope's font size.
    void set_font_size (juce::String const& stage);

    // EnvelopeDisplay::Listener: the stage's dial moves to the value, with notification.
    void delay_updated (int value) override;
    void attack_updated (int value) override;
    void attacklevel_updated (int value) override;
    void attackdecay_updated (int value) override;
    void attackdecaylevel_updated (int value) override;
    void hold_updated (int value) override;
    void decay_updated (int value) override;
    void sustain_updated (int value) override;
    void release_updated (int value) override;

    // The keys the value callbacks are registered on, in registration order.
    juce::StringArray get_registered_keys() const;

    EnvelopeDisplay display;
    int font_size = 15;

    static constexpr int dial_strip_height = 40;   // the dials' strip under the curve
    static constexpr int dial_gap = 4;             // between neighbouring dials

private:
    struct Registration
    {
        kel_midi::Parameter* parameter;
        kel_midi::Parameter::Callback_Token token;
        Group group;
        juce::Component::SafePointer<juce::Slider> dial;   // listened to once found
    };

    // What set_bounds lays out: the settings, and the first dial's area.
    struct Layout
    {
        bool curve = true;
        bool dials = true;
        juce::Rectangle<int> area;
    };

    bool setting_on (char const* key);
    // A stage dial: into the strip under the curve when both are shown, its slider horizontal
    // under a curve and vertical without one, hidden when the curve is shown without dials.
    // Entries without a slider are left alone.
    void place_dial (juce::Component* component, Layout const& layout);

    // A stage value on the message thread: the display takes it and repaints.
    void show_value (Group group, int value);
    // Any thread: shown at once on the message thread, posted from any other.
    bool stage_changed (Group group, int value);
    void remove_callbacks();
    // Listens to the dials bound to the stage parameters that have one by now.
    void follow_dials();
    void dial_moved (juce::Slider* slider);

    struct Dial_Follower : juce::Slider::Listener
    {
        explicit Dial_Follower (Envelope& e) : envelope (e) {}
        void sliderValueChanged (juce::Slider* slider) override { envelope.dial_moved (slider); }
        Envelope& envelope;
    };
    // Moves the dial bound to the key to the value, with notification.
    void move_dial (juce::String const& key, int value);

    kel_midi::Parameters& params;
    juce::String prefix;
    int name_suffix = -1;
    std::vector<Registration> registrations;   // message thread
    Dial_Follower dial_follower { *this };

    JUCE_DECLARE_NON_COPYABLE (Envelope)
};

} // namespace kel_gui
