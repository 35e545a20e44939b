// The Reruzov window's pages: the two synth pages, the part and view buttons that choose them,
// and the naming of macros after a fetch.

#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

namespace
{
    constexpr int view_radio_group = 2;
}

std::vector<int> MainGUI::create_synth_main (bool)
{
    show_macro_bar = (bool) setting_or ("show_macro_bar", true);
    auto* hub = get_app() != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (get_app()->get_midi_proc()) : nullptr;

    synth_page_1 = std::make_unique<SynthMain> (*this, 0, juce::Colour (SynthMain::synth1_page_colour));
    synth_page_2 = std::make_unique<SynthMain> (*this, 1, juce::Colour (SynthMain::synth2_page_colour));

    for (int i = 0; i < 2; ++i)
    {
        auto& page = *get_synth_page (i);
        page.init (this, hub);
        page.set_synth (i);
        addChildComponent (page);
        synth_pages.push_back (&page);
    }

    // A fetched patch names the macros of its part.
    if (auto* layer = hub != nullptr ? dynamic_cast<Sysex_Processor*> (hub->get_sysex_processor()) : nullptr)
        layer->on_patch_fetched = [this] (int part) { name_macros (part); };

    session_page = std::make_unique<Session> (get_app());
    session_page->init (this, hub);
    addChildComponent (*session_page);

    show_pages();
    return { 1, 1 };
}

kel_gui::SynthMain_Interface* MainGUI::get_synth_main (int synth)
{
    return const_cast<kel_gui::SynthMain_Interface*> (static_cast<MainGUI const*> (this)->get_synth_main (synth));
}

kel_gui::SynthMain_Interface const* MainGUI::get_synth_main (int synth) const
{
    // A page list other than the window's own two pages (a stand-in page) follows the generic
    // rule by index.
    if (synth_pages.size() != 2 || synth_pages[0] != synth_page_1.get() || synth_pages[1] != synth_page_2.get())
        return MainGUI_Base::get_synth_main (synth);

    if (synth == -1)
        synth = m_current_synth == part_synth1 ? 0 : 1;

    if (synth != 0 || synth_page_1 == nullptr)
        return synth_page_2.get();

    return synth_page_1.get();
}

int MainGUI::get_editor_main_panel_h() const
{
    auto const base = show_macro_bar ? 625 : 550;
    auto const* a = app;
    auto const* hub = a != nullptr ? dynamic_cast<MIDIProcessor const*> (a->get_midi_proc()) : nullptr;
    auto const mode = get_view_mode();

    if (mode == view_perform || mode == view_organiser || m_current_synth == part_session || hub == nullptr
        || ! hub->show_full_synth)
        return base;

    return 760;
}

void MainGUI::main_gui_resized (juce::Rectangle<int> const& area)
{
    for (auto* page : std::initializer_list<juce::Component*> { synth_page_1.get(), synth_page_2.get(), session_page.get() })
        if (page != nullptr)
        {
            page->setBounds (area);
            page->resized();
        }
}

// The synth page of the part in view shows in the synth views; neither shows in the session
// view or on another page of the window.
void MainGUI::show_pages()
{
    auto const mode = get_selector() != nullptr ? get_selector()->get_view_mode() : 0;
    auto const synth_view = get_view_mode() == view_synth || get_view_mode() == view_macros || get_view_mode() == view_mods;

    for (int i = 0; i < 2; ++i)
        if (auto* page = get_synth_page (i))
            page->setVisible (synth_view && mode != SynthMain::view_session && selected_index (-1) == i
                              && m_current_synth != part_session);

    if (session_page != nullptr)
        session_page->setVisible (synth_view && (mode == SynthMain::view_session || m_current_synth == part_session));
}

void MainGUI::set_child_visibility()
{
    MainGUI_Base::set_child_visibility();
    show_pages();

    // "Show Multi Macro/Mod" takes the Mixer's Macro and Mod buttons away.
    for (auto* page : { synth_page_1.get(), synth_page_2.get() })
        if (page != nullptr)
        {
            page->mixer.populate_custom_buttons (false);
            page->set_child_visibility();
        }

    if (session_page != nullptr)
        session_page->set_child_visibility();
}

void MainGUI::set_mode (int mode, int synth)
{
    if (mode != SynthMain::view_session)
    {
        if (synth == -1)
            synth = m_current_synth == part_session ? part_synth1 : m_current_synth;

        set_current_synth (synth == part_synth1 ? part_synth1 : part_synth2);
        MainGUI_Base::show_synth (synth == part_synth1 ? 0 : 1);
    }
    else
        set_current_synth (part_session);

    if (auto* bar = get_selector())
        bar->set_view_mode (mode);

    for (auto* page : { synth_page_1.get(), synth_page_2.get() })
        if (page != nullptr)
            page->set_mode (mode);

    if (get_view_mode() != view_synth)
        set_view_mode (view_synth);

    show_part_and_view (mode);

    set_child_visibility();
    resized();
}

//==============================================================================================
// The part and view buttons

// The bar's part and view buttons show the part and view in the window.
void MainGUI::show_part_and_view (int mode)
{
    auto& part = m_current_synth == part_session ? session_button : m_current_synth == part_synth1 ? synth1_button : synth2_button;
    part.setToggleState (true, juce::dontSendNotification);

    if (mode != SynthMain::view_session)
        (mode == SynthMain::view_macro ? macro_button : mode == SynthMain::view_mod ? mod_button : synth_button)
            .setToggleState (true, juce::dontSendNotification);
}

void MainGUI::create_selector (kel_gui::Selector_Base& bar, juce::Array<kel_gui::MyTextButton*>& first,
                               juce::Array<kel_gui::MyTextButton*>& second, juce::Array<kel_gui::MyTextButton*>& third,
                               bool clear)
{
    for (auto* b : { &synth1_button, &synth2_button, &session_button })
    {
        b->setClickingTogglesState (true);
        second.add (b);
    }

    MainGUI_Base::create_selector (bar, first, second, third, clear);
    colour_selector_button (synth1_button, get_map_colour (0));
    colour_selector_button (synth2_button, get_map_colour (1));
}

void MainGUI::create_custom_selector (kel_gui::Selector_Base& bar)
{
    if (get_view_mode() == view_perform)
        return;

    auto* box = bar.get_new_flex_box (-1);
    box->flexDirection = juce::FlexBox::Direction::column;

    for (auto* b : { &synth_button, &macro_button, &mod_button })
    {
        b->setClickingTogglesState (true);
        box->items.add (juce::FlexItem (*b).withFlex (1.0f, 1.0f));
    }

    auto const margin = kel_app::AppState::m_phone ? 5.0f : 10.0f;
    bar.add (juce::FlexItem (*box).withFlex (1.0f, 1.0f).withMargin ({ margin, 0, margin, 0 }), view_radio_group,
             juce::Colours::transparentBlack);

    show_part_and_view (get_selector() != nullptr ? get_selector()->get_view_mode() : 0);
    colour_selector_button (synth1_button, get_map_colour (0));
    colour_selector_button (synth2_button, get_map_colour (1));
}

void MainGUI::selector_pressed (juce::Button* button)
{
    if (! press_part_or_view (button))
        MainGUI_Base::selector_pressed (button);
}

// The plain switches: a part button shows that part's page (or the session), a view button
// that view of the synth page in view.
bool MainGUI::press_part_or_view (juce::Button* button)
{
    if (button == nullptr || ! button->getToggleState())
        return button == &synth1_button || button == &synth2_button || button == &session_button || button == &synth_button
               || button == &macro_button || button == &mod_button;

    auto const view = get_selector() != nullptr ? get_selector()->get_view_mode() : 0;
    auto const synth_view = view == SynthMain::view_session ? SynthMain::view_synth : view;

    if (button == &synth1_button)
        set_mode (synth_view, part_synth1);
    else if (button == &synth2_button)
        set_mode (synth_view, part_synth2);
    else if (button == &session_button)
        set_mode (SynthMain::view_session, -1);
    else if (button == &synth_button || button == &macro_button || button == &mod_button)
    {
        auto const mode = button == &synth_button ? SynthMain::view_synth
                          : button == &macro_button ? SynthMain::view_macro
                                                    : SynthMain::view_mod;

        for (auto* page : { synth_page_1.get(), synth_page_2.get() })
            if (page != nullptr)
            {
                page->show_single_macro (false, -1, -1);
                page->show_single_mod (false, 0, -1);
            }

        set_mode (mode, -1);
    }
    else
        return false;

    return true;
}

//==============================================================================================
// Macro names after a fetch

void MainGUI::name_macros (int synth)
{
    auto* page = synth == 0 || synth == 1 ? get_synth_page (synth) : nullptr;
    auto* registry = get_app() != nullptr && get_app()->get_midi_proc() != nullptr
                         ? dynamic_cast<kel_midi::MIDIProcessor*> (get_app()->get_midi_proc())->get_params()
                         : nullptr;

    if (page == nullptr || page->macros() == nullptr || registry == nullptr)
        return;

    for (int m = 0; m < page->macros()->macros.size(); ++m)
    {
        auto* macro = page->macros()->macro (m);
        int count = 0, last = 0;

        for (int t = 0; t < 4; ++t)
        {
            auto const key = juce::String::formatted ("/s%d/m%d/dest%c/dest", synth + 1, m + 1, 'a' + t);

            if (auto* p = registry->get_param_ (key); p != nullptr && p->value_or_default() != 0)
            {
                ++count;
                last = p->value_or_default();
            }
        }

        if (count == 0)
            macro->macro_name = "[Macro " + juce::String (m + 1) + "]";
        else if (! macro->name_fixed)
            macro->macro_name = count == 1 ? (juce::isPositiveAndBelow (last, macro->dest_names.size()) ? macro->dest_names[last]
                                                                                                       : juce::String())
                                           : "Macro " + juce::String (m + 1);
    }
}

} // namespace kel_kf::Reruzov
