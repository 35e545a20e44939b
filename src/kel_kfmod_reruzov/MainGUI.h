#pragma once

#include "kel_gui/MainGUI_Base.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_kfmod_reruzov/Presets.h"

#include <array>
#include <memory>

namespace kel_kf::Reruzov
{

// The selector bar of the Reruzov window; it also keeps which view of the synth pages is
// shown. Message thread only.
class Selector : public kel_gui::Selector_Base
{
public:
    static constexpr int view_macro = 1;
    static constexpr int view_mod = 2;
    static constexpr juce::uint32 background = 0xff181818;

    Selector() : kel_gui::Selector_Base (juce::Colour (background)) {}

    int get_view_mode() const { return m_view_mode; }
    void set_view_mode (int mode) { m_view_mode = mode; }

private:
    int m_view_mode = 0;
};

// The Reruzov's main window. Message thread only.
class MainGUI : public kel_gui::MainGUI_Base
{
public:
    // The part the window shows: synth 1 or 2, the session view, or (5) the drum parts.
    static constexpr int part_synth1 = 0;
    static constexpr int part_synth2 = 1;
    static constexpr int part_session = -1;
    static constexpr int part_drums = 5;

    // The device keeps 32 sessions; the window's session bank has one slot for each.
    static constexpr int num_sessions = 32;

    explicit MainGUI (kel_app::AudioApp_Interface* app);
    ~MainGUI() override;

    int get_current_synth() const { return m_current_synth; }
    // Also tells the controller, where the hub and the registry read it.
    void set_current_synth (int part);

    Selector* get_selector() { return &m_selector; }

    // The patch slot last selected for a synth part (-1 when none). Synth -1 means the part in
    // view; any synth other than 0 addresses synth 2.
    int get_selected_preset (int synth) const;
    void set_selected_preset (int slot, int synth);

    // The sessions: "Init Session" in every slot until they are restored or edited.
    Presets& get_session_bank() { return *m_session_presets; }

private:
    int selected_index (int synth) const;
    void tell_controller (int part);

    int m_current_synth = part_synth1;
    Selector m_selector;
    std::array<int, 2> m_selected_preset { { -1, -1 } };
    std::unique_ptr<Presets> m_session_presets;
};

} // namespace kel_kf::Reruzov
