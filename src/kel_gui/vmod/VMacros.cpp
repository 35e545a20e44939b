/*
 * Lays out the macro sections as a grid or shows one alone, and owns the destination list that
 * their tabs choose from. The list is built before the sections and outlives them, because the
 * tabs refer to it. Once init has handed over the window and the hub, load_patch carries a patch's
 * destinations, names and positions into the sections and the engine. The page itself is made
 * through build_vmacros_page, which also connects the main window as listener.
 */
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/vmod/VMacro_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/vmod/VMacro.h"

namespace kel_gui
{

VMacros::VMacros (kel_app::AudioApp_Interface* application, kel_midi::Parameters& params, int colour, int height_adjust,
                  float width)
    : UIComponent_Base (application, "VMacros"),
      registry (params),
      colour_index (colour),
      label_height_adjust (height_adjust),
      button_width (width)
{
    build_dest_list();

    for (int i = 0; i < num_macros; ++i)
        addAndMakeVisible (vmacros.add (new VMacro (*this, application, i)));
}

VMacros::~VMacros()
{
    // The sections go before the destination list their tabs refer to.
    vmacros.clear();
}

juce::String VMacros::dest_name (kel_midi::Parameter const& p, bool bracket_midiless)
{
    // The pair "\r\n" is replaced first so that it becomes one space; handled singly, its two
    // characters would give two.
    auto name = p.display_name.replace ("\r\n", " ").replace ("\n", " ").replace ("\r", " ");

    if (bracket_midiless && p.bracket_name && p.cc == -1 && p.nrpn_msb == -1 && p.nrpn_lsb == -1)
        name = "[" + name + "]";

    return name;
}

// Both lists must stay in step, since a tab's destination is an index into them. A null entry is
// left out of both: X, null, Y becomes None, X, Y at 0, 1, 2. Reordering the registry's
// destinations therefore changes what a stored index means.
void VMacros::build_dest_list()
{
    dest_names = { "None" };
    dest_params = { nullptr };

    // The option is read once, for the whole list.
    auto* a = get_app();
    auto const bracket = a != nullptr && (bool) a->get_app_state().get_setting ("mark_midiless_params");

    for (auto* p : registry.vmacro_destinations)
    {
        if (p == nullptr)
            continue;

        dest_names.add (dest_name (*p, bracket));
        dest_params.add (p);
    }
}

void VMacros::init (Toolkit_Window* window, kel_midi::MIDIProcessor* hub)
{
    UIComponent_Base::init (window, hub);

    for (auto* m : vmacros)
    {
        m->init (window, hub);

        for (int k = 0; k < m->tabs.size(); ++k)
            m->tabs[k]->init (window, hub);

        // Comes after init because the name is read from the engine macro, which is reached
        // through the hub.
        m->update_name();
    }
}

// The parameters must already hold the patch, since load_from takes the destination from its
// parameter.
void VMacros::load_patch (kel_midi::Preset const& patch)
{
    ready = false;
    auto* hub = get_hub();

    for (auto* m : vmacros)
    {
        for (auto* tab : m->tabs)
            tab->load_from (patch);

        auto* engine = hub != nullptr ? hub->get_vmacro (m->vmacro_index) : nullptr;

        if (engine != nullptr)
        {
            auto const stored_name = patch.vmacro_names[m->vmacro_index];

            if (stored_name.isNotEmpty())
                engine->name = stored_name;

            // An empty stored name clears this flag. The tabs may have generated a name already,
            // but under the previous patch's flag, so it is generated again.
            engine->custom_name = stored_name.isNotEmpty();
            engine->generate_macro_name();

            // The knob takes the patch's position without driving its destinations: the patch
            // holds their values as stored, and a load leaves the editor as the patch was stored.
            if (auto* pos = m->get_pos_param())
                engine->pos = pos->value_or_default();
        }

        m->update_name();
    }

    ready = true;
}

void VMacros::show_single (bool single)
{
    single_view = single;
    apply_view();
}

void VMacros::apply_view()
{
    // A selection outside the list is pulled to the nearest section: -1 shows the first.
    auto const shown = juce::jlimit (0, num_macros - 1, selected_vmacro);

    if (single_view)
    {
        for (int i = 0; i < vmacros.size(); ++i)
        {
            auto* m = vmacros[i];

            if (i != shown)
            {
                m->setVisible (false);
                continue;
            }

            m->show_single (true);
            m->setBounds (getLocalBounds());
            m->setVisible (true);
        }

        return;
    }

    // No bounds are set for the grid here; they come from resized.
    for (auto* m : vmacros)
    {
        m->show_single (false);
        m->setVisible (true);
    }
}

// The argument is ignored: values are checked in every case, and the first changed section settles
// the answer.
bool VMacros::is_component_dirty (bool) const
{
    for (auto* m : vmacros)
        if (m->is_dirty (true))
            return true;

    return false;
}

void VMacros::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VMacros::resized()
{
    // Rows of the same size, each section the same size, a gap between neighbours and between the rows.
    using M = VMacro_Metrics;
    // Eight macros in two rows give four columns. A page of 815 by 405 then has sections of 200 by
    // 200, and index 5 sits in column 1, row 1, at 205, 205. The macro count must divide evenly by
    // the rows, or a further row would fall below the page.
    auto const columns = num_macros / M::page_rows;
    auto const w = (getWidth() - (columns - 1) * M::page_gap) / columns;
    auto const h = (getHeight() - (M::page_rows - 1) * M::page_gap) / M::page_rows;

    for (int i = 0; i < vmacros.size(); ++i)
        vmacros[i]->setBounds ((i % columns) * (w + M::page_gap), (i / columns) * (h + M::page_gap), w, h);

    // Runs last, because the single view replaces the shown section's grid cell with the whole
    // page.
    apply_view();
}

std::unique_ptr<juce::Component> build_vmacros_page (Toolkit_Window& window)
{
    auto* application = window.get_app();

    // The page is optional, so callers must expect null.
    if (application == nullptr || ! application->get_app_state().get_switch ("has_vmacro"))
        return nullptr;

    auto* main_window = window.main_window();
    auto page = main_window->create_vmacros();

    if (page == nullptr)
        return nullptr;

    // The sections keep a plain pointer, so the main window must outlive them or remove itself
    // first.
    for (auto* macro : page->vmacros)
        macro->add_listener (main_window);

    if (kel_app::AppState::m_phone)
        page->show_single (true);

    return page;
}

} // namespace kel_gui
