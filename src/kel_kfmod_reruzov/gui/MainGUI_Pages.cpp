// The Reruzov window's pages: the two synth pages and the session page, the colours of the
// parameters on the performance page, and the naming of macros after a fetch.

#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_kfmod_reruzov/gui/PerfMixer.h"
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_kfmod_reruzov/gui/Reruzov_PerformanceView.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

// Builds the editor pages and links them to the window, answers lookups of a synth page, and
// supplies the performance page with its view, colours and macro names. create_synth_pages hands
// ownership of the pages to its caller but keeps plain pointers that the other methods read, so it
// has to run before they find anything. A fetched patch runs name_macros for its part and then
// refresh_perf_macro_names, which passes the new names on to the performance view.
kel_gui::Built_Pages MainGUI::create_synth_pages()
{
    show_macro_bar = (bool) setting_or ("show_macro_bar", true);
    auto* hub = get_app() != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (get_app()->get_midi_proc()) : nullptr;
    kel_gui::Built_Pages pages;

    for (int i = 0; i < 2; ++i)
    {
        auto page = std::make_unique<SynthMain> (*this, i, juce::Colour (i == 0 ? SynthMain::synth1_page_colour
                                                                             : SynthMain::synth2_page_colour));
        page->init (this, hub);
        page->set_synth (i);
        // The plain pointers are taken before the move below empties the unique_ptr; the page
        // itself stays at the same address.
        synth_pages.push_back (page.get());
        (i == 0 ? synth_page_1 : synth_page_2) = page.get();
        pages.push_back (std::move (page));
    }

    // A fetched patch names the macros of its part.
    if (auto* layer = hub != nullptr ? dynamic_cast<Sysex_Processor*> (hub->get_sysex_processor()) : nullptr)
        layer->on_patch_fetched = [this] (int part)
        {
            name_macros (part);
            refresh_perf_macro_names();
        };

    auto session = std::make_unique<Session> (get_app());
    session->init (this, hub);
    // The mixer holds a reference to the session, so the session is created and initialised first.
    auto mixer = std::make_unique<PerfMixer> (get_app(), *session);
    mixer->init (this, hub);
    session_page = session.get();
    perf_mixer = mixer.get();
    pages.push_back (std::move (session));
    pages.push_back (std::move (mixer));

    if (auto* bar = get_selector())
    {
        bar->reruzov_gui = this;
        // The cast gives null when the hub is missing or of another type, and
        // Selector::show_buttons then skips its full-page rule.
        bar->midi_processor = dynamic_cast<MIDIProcessor*> (hub);
    }

    return pages;
}

kel_gui::SynthMain_Interface* MainGUI::get_synth_main (int synth)
{
    return const_cast<kel_gui::SynthMain_Interface*> (static_cast<MainGUI const*> (this)->get_synth_main (synth));
}

kel_gui::SynthMain_Interface const* MainGUI::get_synth_main (int synth) const
{
    // A page list other than the window's own two pages (a stand-in page) follows the generic
    // rule by index.
    if (synth_pages.size() != 2 || synth_pages[0] != synth_page_1 || synth_pages[1] != synth_page_2)
        return MainGUI_Base::get_synth_main (synth);

    // -1 asks for the selected part. Anything but the first synth, the session included, resolves
    // to the second page.
    if (synth == -1)
        synth = selected_synth == part_synth1 ? 0 : 1;

    // Indexes other than 0 also end at the second page, as does 0 while the first page is missing.
    if (synth != 0 || synth_page_1 == nullptr)
        return synth_page_2;

    return synth_page_1;
}

kel_gui::PerformanceView* MainGUI::create_performance_view()
{
    // The page plays both synths and the session: a registry of one part has no page.
    auto const* state = app != nullptr ? dynamic_cast<AppState const*> (&app->get_app_state()) : nullptr;

    // An app state of another type gives null here and does not prevent the page.
    if (state != nullptr && state->get_type() != AppState::synths_and_session)
        return nullptr;

    // The first two colours are the ones the part buttons' colour selector edits.
    if (perf_mixer != nullptr)
        perf_mixer->bind_to_session ({ get_map_colour (0), get_map_colour (1), juce::Colour (0xffffa500),
                                       juce::Colour (0xffffa500), juce::Colour (0xffffff00), juce::Colour (0xffffff00) });

    return new Reruzov_PerformanceView (app, *this, get_switch ("has_vmacro"), get_switch ("has_vmod"));
}

juce::Colour MainGUI::get_perform_colour (kel_midi::Parameter const* parameter)
{
    if (parameter == nullptr || parameter->sysex_part != 1)
        return juce::Colour (0xffa0a0ff);

    // An index of -1 means the parameter belongs to no fixed part and takes the colour of the
    // selected one.
    auto const part = parameter->sysex_index == -1 ? selected_synth : parameter->sysex_index;
    auto const* page = get_synth_main (part == 1 ? 1 : 0);
    return page != nullptr ? page->get_colour() : juce::Colour (0xffa0a0ff);
}

//==============================================================================================
// Macro names after a fetch

void MainGUI::name_macros (int synth)
{
    auto* page = synth == 0 || synth == 1 ? get_synth_page (synth) : nullptr;
    auto* registry = get_app() != nullptr && get_app()->get_midi_proc() != nullptr
                         ? dynamic_cast<kel_midi::MIDIProcessor*> (get_app()->get_midi_proc())->get_params()
                         : nullptr;

    // A synth other than 0 or 1 has left page null, so it ends here too.
    if (page == nullptr || page->macros() == nullptr || registry == nullptr)
        return;

    for (int m = 0; m < page->macros()->macros.size(); ++m)
    {
        auto* macro = page->macros()->macro (m);
        int count = 0, last = 0;

        for (int t = 0; t < 4; ++t)
        {
            // Keys count from 1 while the loops count from 0: synth 1, m 2, t 3 gives
            // "/s2/m3/destd/dest".
            auto const key = juce::String::formatted ("/s%d/m%d/dest%c/dest", synth + 1, m + 1, 'a' + t);

            if (auto* p = registry->get_param_ (key); p != nullptr && p->value_or_default() != 0)
            {
                ++count;
                // Only meaningful when count ends at 1, where it is the single destination in use.
                last = p->value_or_default();
            }
        }

        // With no destination the bracketed name replaces even a fixed one. Otherwise a macro not
        // fixed takes its only destination's name, or "Macro 3" for the third macro with two or
        // more; a destination outside dest_names gives an empty name.
        if (count == 0)
            macro->macro_name = "[Macro " + juce::String (m + 1) + "]";
        else if (! macro->name_fixed)
            macro->macro_name = count == 1 ? (juce::isPositiveAndBelow (last, macro->dest_names.size()) ? macro->dest_names[last]
                                                                                                       : juce::String())
                                           : "Macro " + juce::String (m + 1);
    }
}

void MainGUI::refresh_perf_macro_names()
{
    if (auto* view = dynamic_cast<Reruzov_PerformanceView*> (get_performance_view()))
        view->set_macro_names();
}

} // namespace kel_kf::Reruzov
