#pragma once

#include "kel_gui/MainGUI_Base.h"

namespace kel_kf::Reruzov
{

// The selector bar of the Reruzov window: which view of the synth pages is shown.
class Selector
{
public:
    static constexpr int view_macro = 1;
    static constexpr int view_mod = 2;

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

    using kel_gui::MainGUI_Base::MainGUI_Base;

    int get_current_synth() const { return m_current_synth; }
    void set_current_synth (int part) { m_current_synth = part; }

    Selector* get_selector() { return &m_selector; }

private:
    int m_current_synth = part_synth1;
    Selector m_selector;
};

} // namespace kel_kf::Reruzov
