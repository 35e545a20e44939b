// The virtual macro and modulator editors: renaming a macro reaches its listeners once each,
// the editor shows one macro or all eight, and its dirty state follows its macros.

#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/vmod/VMacro.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/params/Parameters.h"
#include "support/Screenshots.h"
#include "support/TestHub.h"

#include <gtest/gtest.h>

namespace
{

// Stores each call as "index:name", so one string comparison checks both which macro reported and
// the name it gave, and the array's size counts the calls.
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
    // `first` is added twice on purpose: the count of 2 below includes `second`, so the repeat
    // must not register again, or one edit would be recorded twice.
    macro.add_listener (&first);
    macro.add_listener (&first);
    macro.add_listener (&second);
    EXPECT_EQ (macro.num_listeners(), 2);

    // The synchronous notification runs the label's listeners before setText returns, so the
    // recorded calls can be checked without pumping messages.
    macro.name_label.setText ("Wobble", juce::sendNotificationSync);
    EXPECT_EQ (first.calls, juce::StringArray { "5:Wobble" });
    EXPECT_EQ (second.calls, juce::StringArray { "5:Wobble" });

    // Sets the field directly, then update_name() brings it into the editor; the call count
    // staying at 1 tells this path from a user's edit.
    macro.vmacro_name = "From the patch";
    macro.update_name();
    EXPECT_EQ (macro.get_macro_name(), "From the patch");
    EXPECT_EQ (first.calls.size(), 1) << "a name the program shows is not an edit";

    macro.remove_listener (&first);
    macro.name_label.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (first.calls.size(), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (second.calls, (juce::StringArray { "5:Wobble", "5:" })) << "an empty name is reported too";
}

class GuiVMacrosTest : public ::testing::Test
{
protected:
    kel_midi::Parameters registry;
    // Declared after the registry it is built with, so it is constructed later and destroyed
    // first.
    kel_gui::VMacros editor { nullptr, registry, 8, -1, 0.6f };
};

TEST_F (GuiVMacrosTest, ShowsOneMacroAtATimeOrAllEight)
{
    ASSERT_EQ (editor.vmacros.size(), kel_gui::VMacros::num_macros);
    // Without a size, the bounds comparison below could pass on two empty rectangles.
    editor.setSize (800, 200);

    // Reads each macro's own visible flag, which needs no window on the desktop, unlike
    // isShowing().
    auto const shown = [this] {
        juce::Array<int> indexes;
        for (int i = 0; i < editor.vmacros.size(); ++i)
            if (editor.vmacros[i]->isVisible())
                indexes.add (i);
        return indexes;
    };

    EXPECT_EQ (shown().size(), 8);

    editor.selected_vmacro = 2;
    editor.show_single (true);
    EXPECT_EQ (shown(), juce::Array<int> { 2 });
    EXPECT_EQ (editor.vmacros[2]->getBounds(), editor.getLocalBounds()) << "the single macro takes the page";

    // Assigning the index lays nothing out, and the size has not changed, so resized() is called
    // by hand. With eight macros, 99 ends at index 7.
    editor.selected_vmacro = 99;
    editor.resized();
    EXPECT_EQ (shown(), juce::Array<int> { 7 }) << "an index past the end shows the last macro";

    editor.show_single (false);
    EXPECT_EQ (shown().size(), 8);
}

TEST_F (GuiVMacrosTest, TheEditorIsDirtyWhileAnyMacroIs)
{
    EXPECT_FALSE (editor.is_component_dirty (false));
    // Two macros are marked so that clearing one proves the state is combined: after 4 is cleared,
    // 6 alone must keep the editor dirty.
    editor.vmacros[4]->set_name_dirty (true);
    editor.vmacros[6]->set_name_dirty (true);
    EXPECT_TRUE (editor.is_component_dirty (false));
    EXPECT_TRUE (editor.vmacros[4]->title.getText().startsWith ("*"));
    editor.vmacros[4]->set_name_dirty (false);
    EXPECT_TRUE (editor.is_component_dirty (false));
    editor.vmacros[6]->set_name_dirty (false);
    EXPECT_FALSE (editor.is_component_dirty (false));
}

TEST (GuiVMods, WithoutAHubEachRowNamesItsModulator)
{
    kel_midi::Parameters registry;
    kel_gui::VMods editor (nullptr, registry, 8, -1, 0.6f);
    ASSERT_EQ (editor.rows.size(), kel_gui::VMods::num_mods);
    // Rows are indexed from 0 but labelled from 1, so row 7 reads "V-Mod 8".
    EXPECT_EQ (editor.rows[0]->getText(), "V-Mod 1");
    EXPECT_EQ (editor.rows[7]->getText(), "V-Mod 8");
    EXPECT_FALSE (editor.is_component_dirty (false));
}

TEST (GuiVMacroViews, TheEditorAndThePerformancePageShowTheHubsMacros)
{
    kf_test::TestHub hub;
    // The hub is filled before init(), which is where the views receive it and pick up its names
    // and positions.
    hub.get_vmacro (2)->name = "Wobble";
    hub.get_vmacro (2)->pos = 90;

    kel_midi::Parameters registry;
    kel_gui::VMacros editor (nullptr, registry, 8, -1, 0.6f);
    editor.init (nullptr, &hub);
    EXPECT_EQ (editor.vmacros[2]->get_macro_name(), "Wobble");

    kel_gui::PerformanceView view (nullptr, 0, nullptr, nullptr, nullptr, {}, {}, false, 0, false, 0);
    view.init (nullptr, &hub);
    EXPECT_EQ (view.macro_labels[2]->getText(), "Wobble");
    EXPECT_EQ ((int) view.macro_knobs[2]->getValue(), 90);
    EXPECT_EQ (view.macro_labels[0]->getText(), "V-Macro 1") << "an unnamed macro shows its default name";

    // A change made in the hub after init() is shown once set_vmacro_names() has run.
    hub.get_vmacro (2)->name = "Renamed";
    view.set_vmacro_names();
    EXPECT_EQ (view.macro_labels[2]->getText(), "Renamed");

    // Turning a page knob moves the hub's macro.
    view.macro_knobs[5]->setValue (64.0, juce::sendNotificationSync);
    EXPECT_EQ (hub.get_vmacro (5)->pos, 64);

    kel_gui::VMods mods (nullptr, registry, 8, -1, 0.6f);
    mods.init (nullptr, &hub);

    // The host only parents the three panels, which remain locals of this test. They are stacked
    // with 10-pixel gaps: 0 to 150, 160 to 270 and 280 to 500.
    juce::Component host;
    host.setSize (800, 560);
    editor.setBounds (0, 0, 800, 150);
    view.setBounds (0, 160, 800, 110);
    mods.setBounds (0, 280, 800, 220);

    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (juce::Component* c : { (juce::Component*) &editor, (juce::Component*) &view, (juce::Component*) &mods })
        host.addAndMakeVisible (c);

    // The snapshot paints the components into an image, so no desktop window is needed; no
    // expectation checks the picture.
    kf_test::save_png (host.createComponentSnapshot (host.getLocalBounds()), "vmod_panels.png");
}

} // namespace
