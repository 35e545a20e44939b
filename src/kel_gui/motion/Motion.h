#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/motion/Motion_Listener.h"
#include "kel_gui/motion/MultiSliderBank.h"

#include <vector>

namespace kel_app { class Preset_Interface; }
namespace kel_midi { class MotionData; class Parameters; class Preset; }

namespace kel_gui
{

class Toolkit_Window;

// The motion editor ("Motion"): lanes of per-step values of the current patch, each lane
// driving one parameter, in a MultiSliderBank framed by "Send", "Copy", "Paste", "Load" and
// "Save". The main window moves the data between the patch and the editor (it listens here)
// and sends the patch when "Send" asks.
//
// Built unconfigured, with its buttons disabled; configure sets it up from the application
// options' motion fields. Edits turn "Send" dark red and mark the patch changed until the next
// Send or load. "Load" reads a motion file into the bank's temporary patch and hands it to the
// listeners; "Save" has the listeners fill that patch and writes its motion data to a file.
//
// Threads: the message thread only.
class Motion : public UIComponent_Base,
               public juce::Button::Listener,
               public MultiSlider::Listener,
               public MultiSliderBank::Listener
{
public:
    // Declared in Motion_Listener.h, which the window includes instead of this header.
    using Listener = MotionListener;

    // The motion fields of the application options the editor was configured with.
    struct Config
    {
        int count = 0;                      // motion slots; 0: the application has no motion
        int lanes = 0;                      // lanes in the bank
        int steps = 0;                      // steps per lane
        int sub_steps = 0;                  // values per step
        int max_value = 127;
        bool lane_enables = false;          // "EnableBanks" shown
        bool step_enables = false;          // "EnableSteps" shown
        bool global_enables = false;        // "Global" allowed (shown only with step_enables)
        bool smooth = false;                // "Smooth" shown
    };

    // Limits configure accepts.
    static constexpr int max_lanes = 64;
    static constexpr int max_steps = 128;
    static constexpr int max_sub_steps = 64;

    explicit Motion (kel_app::AudioApp_Interface* app = nullptr);
    ~Motion() override;

    // Builds the lanes and selectors from the options' motion fields, one lane per motion bank,
    // and enables the buttons (Paste waits for the first Copy). Does nothing, leaving the
    // buttons disabled, when the motion count or the step count is 0. Fails, changing nothing, when a count lies outside the
    // limits above.
    juce::Result configure (kel_app::AudioApp_Interface::Options const& options);
    bool is_configured() const { return config.count > 0 && config.steps > 0; }

    // Takes a patch's motion data into the lanes both have (within the options' motion count)
    // and the shared step enables, shows them and paints "Send" dark grey. Values outside a
    // lane's range are kept and shown at the range's ends.
    void show_patch_data (kel_midi::MotionData const& data);
    // Writes the lanes and the shared step enables into the lanes both have; a lane without
    // step enables writes every step on.
    void store_patch_data (kel_midi::MotionData& data) const;

    // Paints "Send" dark red (unsent edits) or dark grey (sent or freshly loaded).
    void set_unsent (bool unsent);
    bool is_unsent() const { return unsent; }

    // Builds the lane parameter list from param_keys: a key ("/...") the registry knows gives
    // that parameter's host name, range and MIDI offset; any other entry is a 0..127 label.
    void ui_post_create() override;
    // The lane parameter list for these keys or labels, looked up in the registry (may be null).
    static std::vector<MultiSliderBank::Parameter> params_for (juce::StringArray const& keys, kel_midi::Parameters const* registry);

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }

    // juce::Component
    void resized() override;

    // juce::Button::Listener: the five command buttons.
    void buttonClicked (juce::Button* button) override;
    // Edits of the bank: each marks the editor unsent.
    void slider_updated (MultiSlider*, int step, int value) override;
    void enabled_changed (MultiSlider*, bool global, int step, bool on) override;
    void parameter_changed (int param) override;
    void smooth_state_changed (bool on) override;
    void enable_state_changed (int lane) override;

    std::vector<bool> global_step_enables;  // step enables shared by all lanes
    MultiSliderBank bank;
    Config config;
    juce::StringArray param_keys;           // parameter keys or labels offered for the lanes
    MyTextButton send_button { "Send" };
    MyTextButton copy_button { "Copy" };
    MyTextButton paste_button { "Paste" };
    MyTextButton load_button { "Load" };
    MyTextButton save_button { "Save" };
    juce::ListenerList<Listener> listeners;

private:
    static juce::Result check (Config const& c);
    static Config config_from (kel_app::AudioApp_Interface::Options const& options);
    void build_lanes();
    void build_selectors();
    void paste();
    void load();
    void save();
    void edited();
    // The temporary patch of the patch list in use, when it carries motion data.
    kel_midi::Preset* temp_patch();

    bool unsent = false;

    JUCE_DECLARE_NON_COPYABLE (Motion)
};

// The page of the "Motion" item's "Motion" option, also the sub-panel's motion content: set up
// from the application's options, with the window hearing its send, load and save.
std::unique_ptr<juce::Component> build_motion_page (Toolkit_Window& window);

} // namespace kel_gui
