#pragma once

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/presets/Presets_UI_Options.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kel_midi { class Device_Bootloader; class Parameter; class Parameters; class Preset; }

namespace kel_kf::Reruzov
{

class Reruzov_Preset;

// The Reruzov application controller: the device's hub, operation mode and main window.
//
// Threads: the message thread, except make_init_preset(_like), which the preset maker (see
// grow_presets) calls on its own thread; the maker is stopped and joined before the
// controller goes.
class App : public kel_audio_app::AudioApp_Base
{
public:
    // The Reruzov view of the window's synth-page view: a synth part with its sections, its
    // macro panel or its mod matrix at full size, or the session (no synth selected).
    enum class ViewMode : int { synth = 0, macro = 1, mod = 2, session = 3 };

    explicit App (Parts parts);
    ~App() override;

    void init_app (bool) override;
    // The host's saved state: both synth parts as patches (each as it sounds now, taken from
    // the parameters), and the instance's ports. The restore puts the parts back into the
    // parameters and the host's parameters, and sends them to the device with
    // Restore::patches.
    // A store leaves the edit buffers as they were: reading the state is no edit, and the first
    // part's edit buffer is the browser's and the audition's scratch patch too.
    void store_current_state (juce::XmlElement& state) override;
    // What store_current_state writes: a part's values that its patch element keeps and its name,
    // and the host values outside the parts.
    bool state_holds (kel_midi::Parameter const& p) const override;
    bool restore_current_state (juce::XmlElement const& state, Restore what) override;
    // Synth 2's EQ high gain moves its slider, so the value takes the control's path.
    bool host_update (kel_app::Parameter_Interface& parameter, double normalised) override;
    // Gives the bank max_size slots in banks banks. The layout changes at once; the patches of
    // the new slots, as init_presets makes them, are made on a worker and appended on the
    // message thread when they are all made, so a bank of 2048 slots does not hold the message
    // thread for long. Patches that no longer continue the bank when they arrive (it has been
    // filled or shrunk meanwhile) are dropped. Message thread.
    void grow_presets (int max_size, int banks);
    // A patch laid out as the first synth part's image, holding the parameters' defaults; with
    // reset the registry goes to its defaults for synth 1 too. The caller owns it.
    kel_midi::Preset* create_new_preset (int slot, juce::String const& name, bool reset) override;
    // A copy of like's values, texts and XY entries, named: what create_new_preset would make.
    kel_midi::Preset* create_new_preset_like (kel_midi::Preset const& like, int slot, juce::String const& name) override;
    // first: builds the window; otherwise runs the window's second stage.
    void create_gui (bool first) override;
    // The window draws in the application's own look (knob styles, skins, bar buttons).
    juce::LookAndFeel* create_laf (int skin) override;
    kel_gui::PatchBarOptions patch_bar_options() const;
    bool post_create (juce::AudioProcessorEditor* editor, bool show) override;

    // "Zezozi" unless the start-up mode is empty or "reruzov".
    bool is_zezozi() const { return m_zezozi; }

    // The part the window shows (the window's part numbers), or no_window while there is none.
    // The window writes it on the message thread; the hub and the registry read it on any
    // thread, so they never reach into the window.
    static constexpr int no_window = -100;
    int get_shown_part() const { return m_shown_part.load(); }
    void set_shown_part (int part) { m_shown_part = part; }

    // The bootloader link: built by init_app in the touch layouts (tablet, phone), none on the desktop.
    kel_midi::Device_Bootloader* get_bootloader() const { return m_bootloader.get(); }

private:
    class Preset_Maker;

    // A patch laid out as the first synth part's image, holding nothing yet. Any thread.
    Reruzov_Preset* make_blank_patch (int slot, juce::String const& name);

    // The patch init_presets gives a slot ("Init P" and the slot counted from 1); callable on
    // the maker's thread (it reads only the image layout and the parameters' defaults, fixed
    // once the registry is built).
    std::unique_ptr<kel_midi::Preset> make_init_preset (int slot);
    // The same patch for a slot, copied from model (a patch make_init_preset made); callable
    // on the maker's thread while only that thread touches model.
    std::unique_ptr<kel_midi::Preset> make_init_preset_like (kel_midi::Preset const& model, int slot);
    static juce::String init_name (int slot);
    // Appends the made patches that continue the bank. Message thread.
    void adopt_presets (std::vector<std::unique_ptr<kel_midi::Preset>>& made);
    // The edit buffer of a synth part (0 or 1): the bank's temporary patch of that number.
    kel_midi::Preset* part_edit_buffer (int part) const;
    // Held by a synth part's patch (and so by that part's state).
    static bool is_part_parameter (kel_midi::Parameter const& p);
    // The values every part keeps that the device's image does not hold (the V-Macros'
    // destinations) take the restored part's: a load from an edit buffer leaves them alone (a
    // fetched image holds none of them), so they would keep the instance's defaults. Set with
    // the window's hand-over, once the window's pages have given them their ranges.
    static void load_shared_values (kel_midi::Preset const& patch, kel_midi::Parameters& registry);
    // A part restored with its patch: the window shows what the part's edit buffer holds beside
    // the values (its XY pads' mappings, its V-Macros' destinations and names), at once when
    // there is a window, else once post_create has made it. The window writes them back into
    // the parts with every state it saves, so one that never took them would save them away.
    void show_restored_part (int part);
    void hand_restored_part_to_window();
    // Clears the hub's pointer to the link, then deletes the link.
    void drop_bootloader();

    bool m_zezozi = false;
    std::atomic<int> m_shown_part { no_window };
    // The part whose restored patch the window has still to show (-1: none). Set by a restore
    // (message thread, or a host's thread holding its lock), taken on the message thread.
    std::atomic<int> m_window_owes_part { -1 };
    std::unique_ptr<Preset_Maker> m_preset_maker;               // message thread only
    std::unique_ptr<kel_midi::Device_Bootloader> m_bootloader;  // message thread only; goes before the hub

    // The application is made and destroyed on the message thread, where a hand-over of made
    // patches runs: one still queued when it goes finds m_self cleared and is dropped. m_self is
    // made here, so the maker's thread only copies it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (App)
    juce::WeakReference<App> const m_self { this };
};

} // namespace kel_kf::Reruzov
