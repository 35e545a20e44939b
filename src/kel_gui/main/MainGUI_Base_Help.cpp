// The numbered tips laid over the window's pages by the status bar's "Help".

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/AppState.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/synth/SynthMain_Interface.h"

namespace kel_gui
{

namespace
{
    // Lines registered by every window of the process: a window's first line restarts it.
    int help_line_count = 0;

    // The spacing exceeds the row height of 20 by 2 pixels, so neighbouring tips never overlap.
    constexpr int help_line_spacing = 22;
    constexpr int help_left = 80;
    constexpr int help_width = 1600;
    constexpr int help_height = 20;
}

// Appends one numbered tip whose number and height both come from the shared count: the third tip
// finds a count of 2, so it reads "3. " and sits at 2 * 22 = 44. A restart resets only the count;
// entries already in the list stay, and new ones would be drawn over them.
void MainGUI_Base::add_help_text (juce::String const& text, bool restart, bool)
{
    if (restart)
        help_line_count = 0;

    m_help_entries.add ({ juce::String (help_line_count + 1) + ". " + text, 0, help_line_count * help_line_spacing, false });
    ++help_line_count;
}

// Builds the window's tips from its present state and stores them as finished text, so the patch
// bar, its options and the switches must be set up before the call; later changes to them do not
// reach the tips. The lines go in as one unbroken run, because another window registering in
// between would move the shared count.
void MainGUI_Base::register_help_texts()
{
    // Without a patch bar the count is 1, which picks the tip that leaves out banks. The
    // conditions banks >= 2 and banks < 2 exclude each other, so one FETCH tip is shown, not both.
    auto const banks = m_patch_bar != nullptr ? m_patch_bar->m_bank_count : 1;
    auto const cmd = app != nullptr ? app->get_cmd_or_ctrl() : juce::String ("CMD");
    auto const browse = get_switch ("has_patch_browse");

    struct Line
    {
        bool shown;
        juce::String text;
    };

    Line const lines[] = {
        { true, "Settings can be located by selecting the FULL button and then selecting SETTINGS from the sub-menu." },
        { banks >= 2, "FETCH, UPLOAD & INIT operation in the patches section can be SHIFT-clicked for operation on all patches, or "
                          + cmd + "-clicked for operation on a bank." },
        { banks < 2, "FETCH, UPLOAD & INIT operation in the patches section can be SHIFT-clicked for operation on all patches" },
        { true, "LOAD & SAVE operations in the patches section may have several alternatives - check out the tooltips." },
        { true, "Patches can be renamed by SHIFT-clicking STORE or STORE TO." },
        { true, "Start your journey by clicking SHIFT-FETCH to fetch the current state of your synth." },
        { true, "There is a zoom bar at the top of the screen for scaling the UI to fit your screen." },
        { true, "Holding " + cmd + " whilst adjusting a control allows for finer movements." },
        { true, "Hover over a control and use the up/down arrows to alter the value. Hold SHIFT to move in larger increments." },
        { get_switch ("has_control_rhm"), "Right click a control to map/unmap to XY and performance controls and for MIDI learn; "
                                          "right click XY pads/custom controls for options." },
        // A section title takes Shift for its dials and the command key for all of its controls
        // (the title itself shows "Rand Dials" and "Rand All" while the key is held).
        { true, "SHIFT clicking a section header will randomise dials." },
        { true, cmd + " clicking a section header will randomise all controls." },
        { true, "Enable AUTO UPLOAD to upload patch changes to the synth whenever you STORE a patch." },
        { m_patch_bar_options.has_send, "Any controls surrounded in [ ] do not have real-time updates on the synth and will "
                                        "need to be sent via the SEND button - or enable AUTO-SEND." },
        { banks >= 2, "For STORE TO, the destination patch is selected using the upload/store to selector to the right of UPLOAD." },
        { kel_app::AppState::is_plugin(), "Enable LOAD AT STARTUP in settings to restore the current state of your synth the next "
                                          "time you load your set/project." },
        { ! kel_app::AppState::is_plugin(), "Use the logo in the top-left corner of the editor to toggle full screen mode." },
        { browse, "In the Browser & Organiser, " + cmd + "-click to add patch to selection, SHIFT-click to select range; "
                                                         "right click on patches or groups of patches for options." },
        { browse, "In the Organiser, SHIFT-drag to copy patches, " + cmd + "-drag to insert." },
        { true, "Use the HELP button to toggle this display." },
    };

    // Cleared only after a line is really added, so the numbering restarts at the first shown line
    // even if lines before it are hidden. Hidden lines use up no number and leave no gap.
    auto restart = true;

    for (auto const& line : lines)
    {
        if (! line.shown)
            continue;

        add_help_text (line.text, restart);
        restart = false;
    }
}

// Turns the overlay on or off. The flag set here is what paintOverChildren tests, so the closing
// repaint is needed for the tips to appear or vanish.
void MainGUI_Base::show_help (bool show)
{
    auto const skip = (bool) setting ("skip_help_at_startup");
    m_help_shown = show;

    // With the skip setting on, the toggle keeps whatever visibility it had, on hiding as well as
    // on showing.
    if (! skip)
    {
        m_help_toggle.setVisible (show);
        m_help_toggle.toFront (true);
    }

    // The cast gives null both when there is no page and when the page is not a component; the
    // rest of the switch still takes place.
    if (auto* page = dynamic_cast<juce::Component*> (get_synth_main (-1)))
    {
        // The page does not own the effect, so it has to be detached with null on hiding and must
        // outlive its use here. Disabling the page makes its child controls count as disabled too.
        page->setComponentEffect (show ? &m_help_effect : nullptr);
        page->setEnabled (! show);
    }

    if (m_main_selector != nullptr)
        m_main_selector->setEnabled (! show);

    set_child_visibility();
    repaint();
}

// JUCE calls this after the children are painted, which puts the tips on top of the pages.
void MainGUI_Base::paintOverChildren (juce::Graphics& g)
{
    if (! m_help_shown)
        return;

    g.setFont ((float) m_help_font_size);

    for (auto const& entry : m_help_entries)
    {
        g.setColour (entry.highlighted ? juce::Colours::green : juce::Colours::white);
        // Entry positions are relative to the area below the status bar: the first tip, at 0,
        // starts at status_bar_h. The final false means a tip too long for the width gets no
        // ellipsis.
        g.drawText (entry.text, help_left + entry.x, status_bar_h + entry.y, help_width, help_height,
                    juce::Justification::centredLeft, false);
    }
}

} // namespace kel_gui
