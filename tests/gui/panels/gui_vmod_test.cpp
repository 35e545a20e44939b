// The virtual macro and modulator editors: renaming a macro reaches its listeners once each,
// the editor shows one macro or all eight, and its dirty state follows its macros. The V-Mod
// page over a registry that holds its parameters: titles and bindings, the values that reach
// the hub's modulators and LFOs (from the message thread at once, from any other thread through
// the sections' value attachments, in order), the destination list and the envelope graph's two layouts.

#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/params/Parameters.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"
#include "support/device/TestHub.h"
#include "support/views/VModTestOptions.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Stores one "index:name" string per callback, so comparing the array with a literal checks the
// number of calls, their order and their arguments in one step.
struct Name_Listener : kel_gui::VMacro::Listener
{
    void vmacro_name_changed (int index, juce::String const& name) override { calls.add (juce::String (index) + ":" + name); }
    juce::StringArray calls;
};

TEST (GuiVMacro, AUserEditReachesEachListenerOnceAndAProgramSetNameReachesNone)
{
    kel_midi::Parameters registry;
    kel_gui::VMacros page (nullptr, registry, 8, -1, 0.6f);
    auto& macro = *page.vmacros[5];
    Name_Listener first, second;
    macro.add_listener (&first);
    // The second add of the same listener must have no effect: three adds leave two listeners, and
    // a duplicate entry would make the edit below report twice to `first`.
    macro.add_listener (&first);
    macro.add_listener (&second);
    EXPECT_EQ (macro.num_listeners(), 2);

    // Editing the label with a synchronous notification stands in for the user typing. The
    // callbacks have run by the time setText returns, so the arrays can be read without pumping
    // messages.
    macro.name_label.setText ("Wobble", juce::sendNotificationSync);
    EXPECT_EQ (first.calls, juce::StringArray { "5:Wobble" });
    EXPECT_EQ (second.calls, juce::StringArray { "5:Wobble" });

    // The program's route: assign the field, then let update_name() bring the display in line. The
    // count for `first` has to stay at 1, or loading a patch would look like a user edit to the
    // listeners.
    macro.vmacro_name = "From the patch";
    macro.update_name();
    EXPECT_EQ (macro.get_macro_name(), "From the patch");
    EXPECT_EQ (first.calls.size(), 1) << "a name the program shows is not an edit";

    // One remove undoes both adds, which again depends on duplicates not being stored. `second`
    // stays registered and shows that the next edit was really sent.
    macro.remove_listener (&first);
    macro.name_label.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (first.calls.size(), 1);
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces; the one-element lists above have no comma and do without them.
    EXPECT_EQ (second.calls, (juce::StringArray { "5:Wobble", "5:" })) << "an empty name is reported too";
}

class GuiVMacrosTest : public ::testing::Test
{
protected:
    // Declared before the editor, which is built on a reference to it. Members are destroyed in
    // reverse order, so the registry also outlives the editor.
    kel_midi::Parameters registry;
    kel_gui::VMacros editor { nullptr, registry, 8, -1, 0.6f };
};

TEST_F (GuiVMacrosTest, ShowsOneMacroAtATimeOrAllEight)
{
    ASSERT_EQ (editor.vmacros.size(), kel_gui::VMacros::num_macros);
    editor.setSize (800, 200);

    // Collects the indexes of the visible macros, so a check covers which macros show as well as
    // how many.
    auto const shown = [this] {
        juce::Array<int> indexes;
        for (int i = 0; i < editor.vmacros.size(); ++i)
            if (editor.vmacros[i]->isVisible())
                indexes.add (i);
        return indexes;
    };

    // No show_single() call has been made yet, so this pins the starting state: all eight macros
    // are visible.
    EXPECT_EQ (shown().size(), 8);

    editor.selected_vmacro = 2;
    editor.show_single (true);
    EXPECT_EQ (shown(), juce::Array<int> { 2 });
    EXPECT_EQ (editor.vmacros[2]->getBounds(), editor.getLocalBounds()) << "the single macro takes the page";

    // After the assignment the test calls resized() itself, so the layout has to cope with the bad
    // index: 99 with eight macros ends at index 7.
    editor.selected_vmacro = 99;
    editor.resized();
    EXPECT_EQ (shown(), juce::Array<int> { 7 }) << "an index past the end shows the last macro";

    editor.show_single (false);
    EXPECT_EQ (shown().size(), 8);
}

TEST_F (GuiVMacrosTest, TheEditorIsDirtyWhileAnyMacroIs)
{
    EXPECT_FALSE (editor.is_component_dirty (false));
    // Two macros are made dirty so that cleaning the first must leave the editor dirty. An editor
    // that merely kept the last reported state would pass with one macro but fail here.
    editor.vmacros[4]->set_name_dirty (true);
    editor.vmacros[6]->set_name_dirty (true);
    EXPECT_TRUE (editor.is_component_dirty (false));
    EXPECT_TRUE (editor.vmacros[4]->title.getText().startsWith ("*"));
    editor.vmacros[4]->set_name_dirty (false);
    EXPECT_TRUE (editor.is_component_dirty (false));
    editor.vmacros[6]->set_name_dirty (false);
    EXPECT_FALSE (editor.is_component_dirty (false));
}

TEST (GuiVMacroViews, TheEditorAndThePerformancePageShowTheHubsMacros)
{
    kf_test::TestHub hub;
    // Name and position are put in the hub before init(), so the editor and the performance page
    // have to pick them up from there when they are initialised.
    hub.get_vmacro (2)->name = "Wobble";
    hub.get_vmacro (2)->pos = 90;

    kel_midi::Parameters registry;
    kel_gui::VMacros editor (nullptr, registry, 8, -1, 0.6f);
    editor.init (nullptr, &hub);
    EXPECT_EQ (editor.vmacros[2]->get_macro_name(), "Wobble");

    using View = kel_gui::PerformanceView;
    View view (nullptr, 0, nullptr, nullptr, nullptr, {}, {}, true, 0, false, 0);
    view.init (nullptr, &hub);
    auto& row = *view.row (View::KnobRow::vmacro);
    EXPECT_EQ (row.slot_slider (2)->getName(), "Wobble");
    EXPECT_EQ (row.slot_slider (0)->getName(), "V-Macro 1") << "an unnamed macro shows its default name";

    // The new name goes straight into the hub's macro, and set_vmacro_names() then makes the page
    // read the names again.
    hub.get_vmacro (2)->name = "Renamed";
    view.set_vmacro_names();
    EXPECT_EQ (row.slot_slider (2)->getName(), "Renamed");

    // The host is declared after the editor and the view, so it goes first. A JUCE parent does not
    // delete its children, so both panels stay owned by their own objects while they are lent to
    // the host.
    juce::Component host;
    host.setSize (800, 280);
    editor.setBounds (0, 0, 800, 150);
    row.setBounds (0, 160, 800, 110);

    // The casts give both entries the same pointer type, without which the braced list has no
    // single element type to loop over.
    for (juce::Component* c : { (juce::Component*) &editor, (juce::Component*) &row })
        host.addAndMakeVisible (c);

    // The picture is written out for viewing and is not compared with anything, so a change in
    // looks does not fail this test.
    kf_test::save_png (host.createComponentSnapshot (host.getLocalBounds()), "vmod_panels.png");
}

//==============================================================================================
// The V-Mod page

// An application whose hub holds a registry with the page's parameters and two destinations,
// the first named over two lines.
class GuiVModPageTest : public ::testing::Test
{
protected:
    GuiVModPageTest()
    {
        // The hub goes to the app first, as the app owns it from here on. The registry is attached
        // next, before the parameters are added.
        app.set_midi_proc (hub);
        hub->set_params (&registry);

        for (auto const* path : { "synth/filter/cutoff", "synth/osc/pitch" })
            kel_midi::Parameter (path, -1).add (registry);

        // The two destinations differ on purpose. Cutoff has a line break in its name and keeps
        // the range 0 to 127, while pitch gets -64 to 63, so a modulator given the wrong
        // destination also shows the wrong limits.
        cutoff().display_name = "Filter\nCutoff";
        pitch().min = -64;
        pitch().max = 63;
        kf_test::VMod_Test_Options::add_parameters (registry);
        // The order here fixes the dest values used in the tests: 0 is None, 1 is cutoff and 2 is
        // pitch. Parameters must exist before their addresses are taken.
        registry.vmod_destinations = { &cutoff(), &pitch() };
    }

    // The page goes first, while the registry and hub it works with are still there. The hub must
    // then let go of the registry, because the registry is declared after the app and so is
    // destroyed before the app deletes the hub.
    ~GuiVModPageTest() override
    {
        page.reset();
        hub->set_params (nullptr);
    }

    // Called by the test, not the constructor, so that values and settings can be put in place
    // before the page exists. On a second call the new page is built before the old one is
    // deleted, and references from the earlier call become invalid.
    kel_gui::VMods& build()
    {
        page = std::make_unique<kel_gui::VMods> (&app, registry, 5, -1, 0.6f);
        page->setSize (1500, 760);
        return *page;
    }

    // The key must already be registered, since the result is dereferenced at once. Keys leave out
    // the first part of the path: "synth/filter/cutoff" is found as "/filter/cutoff".
    kel_midi::Parameter& param (juce::String const& key) { return *registry.get_param_ (key); }
    kel_midi::Parameter& cutoff() { return param ("/filter/cutoff"); }
    kel_midi::Parameter& pitch() { return param ("/osc/pitch"); }

    // A value set as an edit sets it: checked, with the callbacks.
    void set (juce::String const& key, int value) { ASSERT_TRUE (param (key).set_val (value, kel_midi::Set::no_dirty_notice)) << key; }

    kf_test::StateOnlyApp app { "Reruzov" };
    kf_test::TestHub* hub = new kf_test::TestHub (&app);   // owned by app
    kel_midi::Parameters registry { hub };
    std::unique_ptr<kel_gui::VMods> page;
};

TEST_F (GuiVModPageTest, SectionsAreTitledNumberedAndBoundToTheirOwnParameters)
{
    auto& p = build();
    ASSERT_EQ (p.vmods.size(), 8);
    ASSERT_EQ (p.lfos.lfo_sections.size(), 4);
    ASSERT_EQ (p.envs.env_sections.size(), 4);

    struct Case
    {
        kel_gui::UIComponent_Section* section;
        char const* title;
        char const* prefix;
        int section_index;
        int controls;
    };

    // First and last of each kind are enough to catch a numbering slip. Modulators count their
    // prefixes in letters, a to h, and their section indexes run from 1025 to 1032; LFOs and
    // envelopes use digits from 1 in the prefix but indexes from 0.
    Case const cases[] = {
        { p.vmods[0], "V-Mod  1", "/vmoda", 1025, 5 },
        { p.vmods[7], "V-Mod  8", "/vmodh", 1032, 5 },
        { p.lfos.lfo_sections[0], "LFO  1", "/vlfo1", 0, 5 },
        { p.lfos.lfo_sections[3], "LFO  4", "/vlfo4", 3, 5 },
        { p.envs.env_sections[0], "Env  1", "/venv1", 0, 6 },
        { p.envs.env_sections[3], "Env  4", "/venv4", 3, 6 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.title);
        EXPECT_EQ (c.section->get_name(), c.title);
        EXPECT_EQ (c.section->title.getText(), c.title);
        EXPECT_EQ (c.section->get_prefix(), c.prefix);
        EXPECT_EQ (c.section->get_section_index(), c.section_index);
        ASSERT_EQ (c.section->num_controls(), c.controls);

        // Every control is bound to a parameter under the section's own prefix.
        for (auto* bound : c.section->get_params())
            EXPECT_TRUE (bound->key.startsWith (juce::String (c.prefix) + "/")) << bound->key;
    }

    EXPECT_EQ (p.getName(), "VMods");
    EXPECT_EQ (p.lfos.getName(), "LFOs");
    EXPECT_EQ (p.envs.getName(), "Envs");
    // The keys come in the order of the controls, which the other tests rely on: 0 and 1 are the
    // sources, 2 the destination, 3 the depth and 4 the bypass.
    EXPECT_EQ (p.vmods[2]->followed_keys(),
               (juce::StringArray { "/vmodc/source1", "/vmodc/source2", "/vmodc/dest", "/vmodc/depth", "/vmodc/bypass" }));
    EXPECT_EQ (p.lfos.lfo_sections[1]->followed_keys(), (juce::StringArray { "/vlfo2/type", "/vlfo2/offset" }))
        << "the delay is stored, never followed";
}

TEST_F (GuiVModPageTest, TheDestinationListIsNoneThenTheRegistrysListWithoutLineBreaks)
{
    auto& p = build();
    // The line break is removed without putting a space in its place, so "Filter" and "Cutoff" run
    // together.
    EXPECT_EQ (p.dest_names, (juce::StringArray { "None", "FilterCutoff", "Pitch" }));
    ASSERT_EQ (p.dest_params.size(), 3);
    // dest_params runs parallel to dest_names, so None needs a slot of its own. The null entry
    // keeps index 1 pointing at the first real destination.
    EXPECT_EQ (p.dest_params[0], nullptr);
    EXPECT_EQ (p.dest_params[1], &cutoff());

    auto* dest = dynamic_cast<kel_gui::LabelMultiCombo*> (p.vmods[4]->get_control (2));
    ASSERT_NE (dest, nullptr);
    EXPECT_EQ (dest->combo.getNumItems(), 3);
    EXPECT_EQ (dest->combo.getItemText (1), "FilterCutoff");

    auto const& range = param ("/vmode/dest");
    EXPECT_EQ (range.min, 0);
    // The maximum is the last valid index, not the count: three entries give 0 to 2.
    EXPECT_EQ (range.max, 2) << "the dest range is the list's";
}

// The values a patch brings are in the engine as soon as the page exists; the LFOs' are not.
TEST_F (GuiVModPageTest, ConstructionHandsTheModulatorsTheirValuesOnceAndTheLfosNothing)
{
    // These values are set while no page exists, so no section can hear them change. If they turn
    // up in the modulator, construction itself has handed them over.
    param ("/vmodb/source2").set_val (3);
    param ("/vmodb/depth").set_val (-50);
    param ("/vmodb/bypass").set_val (1);
    param ("/vmodb/dest").set_val (2);
    param ("/vlfo2/type").set_val (3);
    param ("/vlfo2/offset").set_val (12);

    build();
    auto* mod = hub->get_vmod (1);
    EXPECT_EQ (mod->source.type, 3) << "source1 (None) runs first; source2 drives the same source after it";
    // Source values count from 1 because 0 is None, while the hub counts LFOs from 0. Source 3 is
    // therefore get_lfo (2).
    EXPECT_TRUE (hub->get_lfo (2)->has_listener (mod));
    EXPECT_EQ (mod->depth, -50);
    EXPECT_TRUE (mod->bypass);
    EXPECT_EQ (mod->dest, &pitch());
    EXPECT_EQ (mod->dest_min, -64);
    EXPECT_EQ (mod->dest_max, 63);
    EXPECT_EQ (page->vmods[1]->get_current_dest(), 2);

    // The type and offset set above for "/vlfo2" must not have arrived: the engine's LFO still has
    // its initial zeros and no waveform buffer.
    auto const* lfo = hub->get_lfo (1);
    EXPECT_EQ (lfo->type, 0);
    EXPECT_EQ (lfo->offset, 0);
    EXPECT_EQ (lfo->buf, nullptr);
}

TEST_F (GuiVModPageTest, SourceDepthAndBypassEditsReachTheModulator)
{
    build();
    auto* mod = hub->get_vmod (5);

    set ("/vmodf/source1", 2);
    EXPECT_EQ (mod->source.type, 2);
    EXPECT_TRUE (hub->get_lfo (1)->has_listener (mod));

    // source1 still holds 2 at this point. Both parameters write the same source in the modulator,
    // so the latest edit decides, and the modulator must leave LFO index 1 when it joins index 3.
    set ("/vmodf/source2", 4);
    EXPECT_EQ (mod->source.type, 4);
    EXPECT_FALSE (hub->get_lfo (1)->has_listener (mod)) << "one LFO at a time";
    EXPECT_TRUE (hub->get_lfo (3)->has_listener (mod));

    // Values 1 to 4 are the four LFOs, so 6 lies beyond them and selects an envelope. The listener
    // count shows that the old LFO registration was removed, not just left unused.
    set ("/vmodf/source2", 6);
    EXPECT_EQ (mod->source.type, 6);
    EXPECT_EQ (hub->get_lfo (3)->num_listeners(), 0) << "an envelope source leaves the LFOs";

    set ("/vmodf/depth", 100);
    EXPECT_EQ (mod->depth, 100);

    // Bypassed only for 1; any other value clears it. The raw store takes 2, which lies outside
    // the range a checked set keeps; the refresh hands each value to the section.
    struct Case { int value; bool bypassed; };
    auto& bypass = param ("/vmodf/bypass");

    // The second 1 matters: it sets the bypass again, so the final 2 has something to clear.
    // Straight after 0 the last check would pass even if 2 were ignored.
    for (auto const c : { Case { 1, true }, Case { 0, false }, Case { 1, true }, Case { 2, false } })
    {
        SCOPED_TRACE (c.value);
        bypass.set_val (c.value);
        bypass.refresh_val();
        EXPECT_EQ (mod->bypass, c.bypassed);
    }
}

TEST_F (GuiVModPageTest, ADestinationGivesItsRangeAndNoneOnlyDisablesTheControls)
{
    auto& p = build();
    auto& section = *p.vmods[0];
    auto* mod = hub->get_vmod (0);

    // Control 2, the destination list, is left out: it is the control that switches the others on
    // and off. The last entry is the bypass, which stays enabled even on None.
    auto const enabled = [&section] {
        return std::vector<bool> { section.get_control (0)->isEnabled(), section.get_control (1)->isEnabled(),
                                   section.get_control (3)->isEnabled(), section.get_control (4)->isEnabled() };
    };

    EXPECT_EQ (enabled(), (std::vector<bool> { false, false, false, true })) << "built on None";

    set ("/vmoda/dest", 2);
    EXPECT_EQ (mod->dest, &pitch());
    EXPECT_EQ (std::make_pair (mod->dest_min, mod->dest_max), std::make_pair (-64, 63));
    EXPECT_EQ (enabled(), (std::vector<bool> { true, true, true, true }));

    // Going back to None changes the controls but not the engine, so the modulator keeps pitch
    // from the step before. Code that needs to know whether None is chosen must ask
    // get_current_dest(), not look at mod->dest.
    set ("/vmoda/dest", 0);
    EXPECT_EQ (mod->dest, &pitch()) << "None leaves the engine's destination";
    EXPECT_EQ (enabled(), (std::vector<bool> { false, false, false, true }));
    EXPECT_EQ (section.get_current_dest(), 0);

    set ("/vmoda/dest", 1);
    EXPECT_EQ (mod->dest, &cutoff());
    EXPECT_EQ (std::make_pair (mod->dest_min, mod->dest_max), std::make_pair (0, 127));

    // An index past the list changes nothing in the engine.
    section.handleCommandMessage (7);
    EXPECT_EQ (mod->dest, &cutoff());
}

TEST_F (GuiVModPageTest, LfoTypeSelectsItsWaveformAndDelayReachesNothing)
{
    build();
    auto* lfo = hub->get_lfo (2);

    struct Case { int type; kel_midi::LFO::Buffer const* buffer; };

    // The list starts with 4 because the LFO already has type 0 with no buffer; coming from 4,
    // type 0 has to select the sine buffer. It ends with 5, which has no buffer, and the tuple
    // check after the loop expects that state.
    Case const cases[] = {
        { 4, &kel_midi::LFO::m_buf_square }, { 0, &kel_midi::LFO::m_buf_sin }, { 1, &kel_midi::LFO::m_buf_saw },
        { 2, &kel_midi::LFO::m_buf_rev_saw }, { 3, &kel_midi::LFO::m_buf_tri }, { 5, nullptr },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.type);
        set ("/vlfo3/type", c.type);
        EXPECT_EQ (lfo->type, c.type);
        EXPECT_EQ (lfo->buf, c.buffer);
    }

    set ("/vlfo3/offset", -20);
    EXPECT_EQ (lfo->offset, -20);

    set ("/vlfo3/delay", 90);
    EXPECT_EQ (param ("/vlfo3/delay").val.load(), 90) << "stored";
    EXPECT_EQ (std::make_tuple (lfo->type, lfo->offset, lfo->buf), std::make_tuple (5, -20, (kel_midi::LFO::Buffer const*) nullptr));

    for (int other : { 0, 1, 3 })
        EXPECT_EQ (hub->get_lfo (other)->buf, nullptr) << "only LFO 3 changed";
}

// The MIDI input thread (or the host's) sets values: nothing of the engine is written there;
// the values arrive on the message thread, in the order they were set.
TEST_F (GuiVModPageTest, ValuesFromAnotherThreadReachTheEngineOnTheMessageThreadInOrder)
{
    build();
    auto* mod = hub->get_vmod (3);
    auto* lfo = hub->get_lfo (0);

    // Source and depth are each set twice with different values, so losing the order would show:
    // source 1 or depth 40 would be left at the end.
    std::thread input ([this] {
        set ("/vmodd/source1", 1);
        set ("/vmodd/source1", 3);
        set ("/vmodd/depth", 40);
        set ("/vmodd/depth", -40);
        set ("/vmodd/bypass", 1);
        set ("/vmodd/dest", 1);
        set ("/vlfo1/type", 2);
        set ("/vlfo1/offset", 7);
    });
    // Joining first means every value has been set before the checks start. This thread has not
    // pumped messages since, so the values must still be waiting.
    input.join();

    EXPECT_EQ (mod->source.type, 0) << "not written on the setting thread";
    EXPECT_EQ (mod->depth, 0);
    EXPECT_FALSE (mod->bypass);
    EXPECT_EQ (mod->dest, nullptr);
    EXPECT_EQ (lfo->buf, nullptr);
    // LFO indexes 0 and 2 belong to sources 1 and 3, the two values just set. Neither may have
    // gained a listener yet.
    EXPECT_EQ (hub->get_lfo (0)->num_listeners() + hub->get_lfo (2)->num_listeners(), 0);

    kf_test::pump_pending();
    EXPECT_EQ (mod->source.type, 3);
    // Source 1 was set before source 3, so the modulator must not be left listening to the first
    // LFO.
    EXPECT_FALSE (hub->get_lfo (0)->has_listener (mod));
    EXPECT_TRUE (hub->get_lfo (2)->has_listener (mod));
    EXPECT_EQ (mod->depth, -40) << "the later value wins";
    EXPECT_TRUE (mod->bypass);
    EXPECT_EQ (mod->dest, &cutoff());
    // The destination also has to update the page: choosing cutoff enables the source control,
    // which is disabled on None.
    EXPECT_TRUE (page->vmods[3]->get_control (0)->isEnabled());
    EXPECT_EQ (lfo->buf, &kel_midi::LFO::m_buf_rev_saw);
    EXPECT_EQ (lfo->offset, 7);
}

// Values posted just before the page goes are dropped with it.
TEST_F (GuiVModPageTest, APageDestroyedWithValuesInFlightLeavesTheEngineAlone)
{
    build();
    // Setting the depth from a second thread leaves it pending instead of delivering it at once,
    // which is the state the page must be destroyed in.
    std::thread input ([this] { set ("/vmodg/depth", 33); });
    input.join();
    page.reset();
    // Pumping after the page is gone gives a leftover message its chance to run. It must neither
    // reach the deleted section nor write 33 into the modulator.
    kf_test::pump_pending();
    EXPECT_EQ (hub->get_vmod (6)->depth, 0);

    set ("/vmodg/depth", 44);   // no callback left
    EXPECT_EQ (hub->get_vmod (6)->depth, 0);
}

TEST_F (GuiVModPageTest, ShowEnvPlacesTheGraphOverTheFirstFourColumnsOrHidesIt)
{
    for (bool const shown : { true, false })
    {
        SCOPED_TRACE (shown ? "show_env on" : "show_env off");
        // The setting has to be stored before build(), because the page takes its layout from it.
        // The next pass builds a new page for the other value.
        app.get_app_state().set_setting ("show_env", shown, false);
        auto& p = build();
        auto& env = *p.envs.env_sections[1];
        ASSERT_NE (env.envelope, nullptr);
        EXPECT_EQ (env.envelope->isVisible(), shown);

        // The hidden graph is given bounds too, so its top edge can serve as the top of the
        // columns in both layouts.
        auto const graph = env.envelope->getBounds();
        auto* first = dynamic_cast<kel_gui::LabelSlider*> (env.get_control (0));
        auto* fourth = env.get_control (3);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (fourth, nullptr);
        auto const column_top = graph.getY();

        EXPECT_GT (graph.getHeight(), 0);
        EXPECT_EQ (graph.getX(), first->getX());
        EXPECT_EQ (graph.getRight(), fourth->getRight()) << "the graph spans the four columns";

        if (shown)
        {
            EXPECT_EQ (first->slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_EQ (first->getY(), graph.getBottom()) << "the knobs sit under the graph";
            // The column runs from the top of the graph to the bottom of the knob, and the graph
            // takes 35 percent of it: a column of 200 pixels would give 70. The tolerance allows
            // for rounding to whole pixels.
            auto const column_h = first->getBottom() - column_top;
            EXPECT_NEAR (graph.getHeight(), column_h * 0.35, 1.0);
        }
        else
        {
            EXPECT_EQ (first->slider.getSliderStyle(), juce::Slider::LinearVertical);
            EXPECT_EQ (first->getY(), column_top) << "the sliders fill their columns";
        }

        // Controls 5 and 6 share the fifth column.
        EXPECT_EQ (env.get_control (4)->getX(), env.get_control (5)->getX());
        EXPECT_LT (env.get_control (4)->getY(), env.get_control (5)->getY());
    }
}

TEST_F (GuiVModPageTest, ThePageIsDirtyWhileAnyOfItsSectionsIs)
{
    auto& p = build();
    EXPECT_FALSE (p.is_component_dirty (true));

    // One key from each kind of section. Each is put back before the next is tried, so a dirty
    // page can be traced to a single section.
    for (auto const* key : { "/vmodh/depth", "/vlfo4/rate", "/venv2/sustain" })
    {
        SCOPED_TRACE (key);
        auto& changed = param (key);
        // Dirty means that the value differs from the stored one, not that an edit took place.
        // Setting the stored value again is therefore enough to make the page clean.
        auto const stored = changed.stored_val.load();
        changed.set_val (stored + 1);
        EXPECT_TRUE (p.is_component_dirty (true));
        changed.set_val (stored);
        EXPECT_FALSE (p.is_component_dirty (true));
    }
}

TEST_F (GuiVModPageTest, LayoutTwoRowsOfModulatorsThenTheStripsAndABlackPage)
{
    auto& p = build();
    auto const& m = p.vmods;

    EXPECT_EQ (m[1]->getX() - m[0]->getRight(), 5);
    EXPECT_EQ (m[0]->getY(), m[3]->getY());
    EXPECT_EQ (m[4]->getY() - m[0]->getBottom(), 5);
    // Widths may differ by a pixel: three gaps of 5 leave 1485 of the 1500 pixels, and a quarter
    // of that is 371.25. The next check makes sure that the row still ends exactly at the page's
    // edge.
    EXPECT_NEAR (m[0]->getWidth(), m[3]->getWidth(), 1);
    EXPECT_EQ (m[3]->getRight(), p.getWidth());
    EXPECT_NEAR (p.lfos.getHeight(), m[4]->getHeight() * 0.75, 1.0);
    EXPECT_EQ (p.lfos.getY(), m[4]->getBottom());
    EXPECT_EQ (p.envs.getY(), p.lfos.getBottom());
    EXPECT_EQ (p.envs.getBottom(), p.getHeight());

    auto const& l = p.lfos.lfo_sections;
    EXPECT_EQ (l[1]->getX() - l[0]->getRight(), 5);
    EXPECT_EQ (l[3]->getRight(), p.lfos.getWidth());

    // A modulator: the sources and dest in the first column, depth over bypass (4 : 1) in the second.
    auto& s = *m[0];
    EXPECT_EQ (s.get_control (0)->getX(), s.get_control (2)->getX());
    EXPECT_GT (s.get_control (3)->getX(), s.get_control (0)->getX());
    EXPECT_NEAR (s.get_control (3)->getX(), s.get_control (4)->getX(), 2);
    // The tolerance is wide because rounding is multiplied: one pixel more or less in the bypass
    // height moves the expected depth height by four.
    EXPECT_NEAR (s.get_control (3)->getHeight(), 4.0 * s.get_control (4)->getHeight(), 6.0);

    // An LFO: controls 1 and 2 stacked, 3 to 5 beside them.
    auto& lfo = *l[0];
    EXPECT_EQ (lfo.get_control (0)->getX(), lfo.get_control (1)->getX());
    // For whole pixels this means right edge <= left edge, so the columns may touch but not
    // overlap.
    EXPECT_LT (lfo.get_control (1)->getRight(), lfo.get_control (2)->getX() + 1);
    EXPECT_EQ (lfo.get_control (2)->getY(), lfo.get_control (3)->getY());

    auto const image = p.createComponentSnapshot (p.getLocalBounds());
    // Two pixels left of the second modulator falls inside the 5-pixel gap, so the colour comes
    // from the page itself and not from a section.
    EXPECT_EQ (image.getPixelAt (m[1]->getX() - 2, m[1]->getY() + 40), juce::Colours::black) << "the page between the sections";
}

} // namespace
