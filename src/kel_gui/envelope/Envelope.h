#pragma once

#include "kel_gui/envelope/EnvelopeDisplay.h"

#include <memory>
#include <vector>

namespace kel_midi { class Parameters; }

namespace kel_gui
{

class UIControl;
class Value_Attachment;

// The envelope editor laid over an envelope section's stage dials: it owns the curve, follows
// the stage parameters of its envelope type through value attachments, lays the section's dials
// out under the curve (or hides the curve) as the settings "show_env" and "show_env_controls"
// ask, and gives the dials' captions its font size. The dials belong to the section.
//
// Threads: the message thread. A stage value set on another thread arrives through its
// attachment, so the display's values are written and read on the message thread alone; the
// curve only shows values, so of the values still on their way only a stage's latest is kept.
// The attachments go with the envelope (or with the type set_type replaces), and nothing of
// theirs reaches it afterwards.
//
// The curve also follows the stage dials: a patch load sets the parameters without their value
// callbacks and then moves the dials, and the curve takes the parameters' values as each dial
// moves.
class Envelope : public UIComponent_Base, public EnvelopeDisplay::Listener
{
public:
    // The int is not read.
    Envelope (kel_midi::Parameters& parameters, int = 0);
    ~Envelope() override;

    void paint (juce::Graphics&) override {}
    // The display covers the envelope; the stage dials take the envelope's font size.
    void resized() override;

    // Sets the type and prefix, shows the display and follows the type's stage parameters; the
    // display takes their current values at once. A second call replaces the first.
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

    // The keys of the stage parameters followed, in the order they were bound.
    juce::StringArray get_registered_keys() const;

    EnvelopeDisplay display;
    int font_size = 15;

    static constexpr int dial_strip_height = 40;   // the dials' strip under the curve
    static constexpr int dial_gap = 4;             // between neighbouring dials

private:
    // A followed stage: its parameter's attachment, and the dial bound to the parameter.
    struct Stage_Binding
    {
        std::unique_ptr<Value_Attachment> attachment;
        EnvelopeDisplay::Stage stage;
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
    void show_value (EnvelopeDisplay::Stage stage, int value);
    // Unbinds every stage and stops listening to the dials.
    void remove_bindings();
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
    Dial_Follower dial_follower { *this };
    std::vector<Stage_Binding> bindings;   // last: their attachments go before what they reach

    JUCE_DECLARE_NON_COPYABLE (Envelope)
};

} // namespace kel_gui
