// The exclusion modes of the bound controls and the parameter menus grouped by section: what
// each control is told, which pick changes which flag, and the menus item by item.

#include "kel_midi/params/Parameters.h"

#include <gtest/gtest.h>

namespace juce
{
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// StringArray. With one text per row, two differing menus can be compared by eye.
inline void PrintTo (StringArray const& texts, std::ostream* out)
{
    *out << "\n  " << texts.joinIntoString ("\n  ").toStdString();
}
}

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using Mode = kel_app::Mapping_Interface::MappingMode;

// Lets an expected menu be written as one braced list that mixes literals with strings built at
// run time.
juce::StringArray texts (std::vector<juce::String> const& list)
{
    juce::StringArray out;

    for (auto const& text : list)
        out.add (text);

    return out;
}

// A control that keeps what the registry tells it about mapping.
struct Mapping_Control : juce::Component, Parameter::Control_Interface
{
    explicit Mapping_Control (bool can_map = true) : mappable (can_map) {}

    void ci_set_value (int) override {}
    bool ci_can_map() override { return mappable; }
    void ci_repaint() override { ++repaints; }
    void ci_set_mapping_target (kel_app::Mapping_Interface* t, int m, bool s) override { target = t; mode = m; selected = s; }
    juce::Component* ci_get_real_control() override { return this; }

    bool mappable;
    kel_app::Mapping_Interface* target = nullptr;
    // Stands for "not told yet": it differs from the modes 1, 2 and 7 expected in the tests, so
    // silence can be checked.
    int mode = -99;
    bool selected = false;
    int repaints = 0;
};

// Section names as the window gives them, by ui section modulo 100.
class Menu_Registry : public Parameters
{
public:
    // Section 113 is looked up as 13 and gives "Filter". A number with no entry keeps all its
    // digits, so 118 gives "Section 118".
    juce::String menu_section_name (int ui_section) const override
    {
        static std::map<int, juce::String> const names {
            { 12, "Osc 1" }, { 13, "Filter" }, { 14, "Osc 2" }, { 15, "Amp" }, { 16, "Filter Env" }, { 17, "Env 3" },
            { 10, "Osc 10" },
        };
        auto const found = names.find (ui_section % 100);
        return found != names.end() ? found->second : "Section " + juce::String (ui_section);
    }
};

class MenusTest : public ::testing::Test
{
protected:
    MenusTest()
    {
        registry.instance_key_prefix = "/s";
        // Each entry holds an instance prefix, a colon and the title shown for it, so parameters
        // under "s1" appear below "Synth 1".
        registry.menu_renames = { "s1:Synth 1", "s2:Synth 2" };
        // The heading comes before the colon and the sections to put under it after. They are
        // matched by their shown names, so these must agree with menu_section_name.
        registry.menu_gatherings = { "Env:Amp,Filter Env,Env 3" };
        // Sections named with this word share one sub-menu: Osc 1, Osc 2 and Osc 10 go under
        // "Osc".
        registry.menu_group_words = { "Osc" };
    }

    // Registers a parameter as part of a numbered instance. The context is filled in before add,
    // because the parameter takes its instance prefix from there. With playable false it gets cc
    // -1, which the menu shows by square brackets; the others get consecutive numbers from 20.
    Parameter& add (int instance, char const* path, int section, bool playable = true)
    {
        auto& c = registry.context;
        c.instance_prefix = "s" + juce::String (instance);
        c.sysex_part = 1;
        // Instances count from 1 here and the index from 0, so instance 2 has index 1.
        c.sysex_index = instance - 1;
        c.part = instance;
        c.section = section;
        Parameter t (path, 0);
        t.cc = playable ? next_cc++ : -1;
        t.add (registry);
        // Repeated after each add, so the map covers the newest parameter however many a test
        // registers.
        registry.fill_prefix_map();
        return *registry.get_params().back();
    }

    // One line per item, sub-menus indented, "#id" after an item.
    static juce::StringArray lines (juce::PopupMenu const& menu, juce::String const& indent = {})
    {
        juce::StringArray out;

        // The false keeps the iterator on one level. The recursion below goes into sub-menus
        // instead, which is what gives each level its indent.
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            auto const& item = it.getItem();

            if (item.subMenu != nullptr)
            {
                // A sub-menu's line has no id, so expected headings are plain titles.
                out.add (indent + item.text + (item.isEnabled ? "" : " (off)"));
                out.addArray (lines (*item.subMenu, indent + "  "));
            }
            else
            {
                out.add (indent + item.text + " #" + juce::String (item.itemID) + (item.isEnabled ? "" : " (off)"));
            }
        }

        return out;
    }

    Menu_Registry registry;
    int next_cc = 20;
};

TEST_F (MenusTest, ExclusionModesTellEveryMappableControl)
{
    auto& kept = add (1, "synth/filter/cutoff", 13);
    auto& out = add (1, "synth/filter/res", 13);
    auto& never = add (1, "synth/filter/drive", 13);
    auto& bar = add (1, "synth/filter/track", 13);
    auto& fixed = add (1, "synth/filter/type", 13);
    // The flags show up differently: rand_b off leaves out_c unselected, while rand_a off disables
    // never_c as a component.
    out.rand_b = false;
    out.morph_include = false;
    never.rand_a = false;

    Mapping_Control kept_c, out_c, never_c, bar_c, fixed_c (false);
    bar_c.setName ("MorphBar");
    kept.control = &kept_c;
    out.control = &out_c;
    never.control = &never_c;
    bar.control = &bar_c;
    fixed.control = &fixed_c;

    // The registry passes itself as the mapping target, so picks on a control can come back to its
    // control_selected.
    registry.map_control (&registry, true, Mode::MAPPING_EXCLUDE_RAND);
    EXPECT_EQ (kept_c.target, &registry);
    EXPECT_EQ (kept_c.mode, 1);
    EXPECT_TRUE (kept_c.selected);
    EXPECT_FALSE (out_c.selected);
    EXPECT_FALSE (never_c.isEnabled()) << "never randomised: disabled while the mode is on";
    EXPECT_EQ (bar_c.mode, 1) << "the bar is a control like others in the randomise mode";
    EXPECT_EQ (fixed_c.mode, -99) << "a control that cannot map hears nothing";
    EXPECT_EQ (kept_c.repaints, 1);

    // Switching off has to undo both effects: the target is cleared, and the control that was
    // disabled can be used again.
    registry.map_control (&registry, false, Mode::MAPPING_EXCLUDE_RAND);
    EXPECT_EQ (kept_c.target, nullptr);
    EXPECT_TRUE (never_c.isEnabled());

    // The randomise mode has already written 1 here. Without this reset the next check could not
    // tell silence from an old call.
    bar_c.mode = -99;
    registry.map_control (&registry, true, Mode::MAPPING_EXCLUDE_MORPH);
    EXPECT_EQ (bar_c.mode, -99) << "morph's own bar keeps working";
    EXPECT_EQ (kept_c.mode, 2);
    EXPECT_FALSE (out_c.selected);

    registry.map_control (&registry, true, Mode::MAPPING_MIDI_LEARN);
    EXPECT_EQ (kept_c.mode, 7);
    EXPECT_FALSE (kept_c.selected) << "other modes are forwarded as they are";
}

TEST_F (MenusTest, PickedControlTakesItsParameterInOrOut)
{
    auto& cutoff = add (1, "synth/filter/cutoff", 13);
    juce::Component composite, knob;
    // Just the composite is bound below, so a pick on the knob must climb to its parent to find
    // the parameter.
    composite.addAndMakeVisible (knob);
    cutoff.control = &composite;

    EXPECT_TRUE (registry.control_selected (&knob, Mode::MAPPING_EXCLUDE_RAND, 0, 0)) << "found through its parent";
    EXPECT_FALSE (cutoff.rand_b);
    EXPECT_TRUE (registry.control_selected (&composite, Mode::MAPPING_EXCLUDE_MORPH, 0, 0));
    EXPECT_FALSE (cutoff.morph_include);
    // The third argument is 1 here, and the flag ends up true; the calls above passed 0 and left
    // their flags false.
    registry.control_selected (&composite, Mode::MAPPING_EXCLUDE_RAND, 1, 0);
    EXPECT_TRUE (cutoff.rand_b);
    // Passes 0 while rand_b is true, so a mode wrongly treated as an exclusion would show by
    // clearing the flag.
    registry.control_selected (&composite, Mode::MAPPING_XY, 0, 0);
    EXPECT_TRUE (cutoff.rand_b) << "other modes change nothing";

    // It has no parent and no parameter is bound to it, so the search ends without a match.
    juce::Component stranger;
    EXPECT_FALSE (registry.control_selected (&stranger, Mode::MAPPING_EXCLUDE_RAND, 0, 0));
}

TEST_F (MenusTest, MenusGroupSectionsRenameGatherAndSortNaturally)
{
    // The oscillator sections are 12, 14 and 10, so sorting by section number would put Osc 10
    // first, and a plain text sort would put it before Osc 2. The expected order 1, 2, 10 rules
    // out both.
    auto& osc1 = add (1, "synth/osc1/wave", 12);
    auto& osc2 = add (1, "synth/osc2/wave", 14);
    auto& osc10 = add (1, "synth/osc10/wave", 10);
    auto& cutoff = add (1, "synth/filter/cutoff", 13);
    auto& silent = add (1, "synth/filter/mode", 13, false);
    auto& amp = add (1, "synth/amp/attack", 15);
    auto& fenv = add (1, "synth/fenv/attack", 16);
    auto& env3 = add (1, "synth/env3/attack", 17);
    auto& other = add (2, "synth/filter/cutoff", 13);

    std::vector<int> indexes;
    for (auto* p : registry.get_params())
        indexes.push_back (p->index);

    // An item's id is the parameter's index plus a base: cutoff, fourth to be added, has index 3
    // and id 1003. The base is 10000 when large ids are asked for.
    auto const item = [] (Parameter const& p, int base = 1000) { return p.title_name + " #" + juce::String (p.index + base); };

    juce::PopupMenu menu;
    // Must be gone afterwards: filling the menu replaces what it held.
    menu.addItem (1, "old item");
    registry.get_mappable_params_as_popup (indexes, menu, false, {});
    // Gathered sections are sorted too and do not keep the order of the gathering, so Env 3 comes
    // before Filter Env. The sorting goes on at each level, which puts Env ahead of Filter and
    // Osc.
    EXPECT_EQ (lines (menu), texts ({
        "Synth 1",
        "  Env",
        "    Amp", "      " + item (amp),
        "    Env 3", "      " + item (env3),
        "    Filter Env", "      " + item (fenv),
        "  Filter", "    " + item (cutoff), "    [" + silent.title_name + "] #" + juce::String (silent.index + 1000),
        "  Osc",
        "    Osc 1", "      " + item (osc1),
        "    Osc 2", "      " + item (osc2),
        "    Osc 10", "      " + item (osc10),
        "Synth 2",
        "  Filter", "    " + item (other),
    }));

    // Large ids, and only the keys under a prefix.
    registry.get_mappable_params_as_popup (indexes, menu, true, "/s2");
    // With one instance left, its "Synth 2" level is dropped and the section moves to the top. The
    // parameter's index is 8, so its id is 10008.
    EXPECT_EQ (lines (menu), texts ({ "Filter", "  " + item (other, 10000) }));

    // Menus off: the menu is left as it was.
    registry.menus_enabled = false;
    registry.get_mappable_params_as_popup (indexes, menu, false, {});
    // The two lines are the heading and item from the previous call, so the menu is not even
    // cleared when menus are off.
    EXPECT_EQ (lines (menu).size(), 2);
}

TEST_F (MenusTest, SortIsNaturalAndKeepsItems)
{
    juce::PopupMenu menu;
    menu.addItem (3, "Osc 10");
    menu.addItem (1, "Osc 2", false);
    menu.addItem (2, "amp");
    Parameters::sort (menu);
    // Case is ignored, or "amp" would come after the capital O, and 2 sorts before 10 as a number.
    // Each item keeps its id and its disabled state when it moves.
    EXPECT_EQ (lines (menu), juce::StringArray ({ "amp #2", "Osc 2 #1 (off)", "Osc 10 #3" }));
}

} // namespace
