// The randomise and morph panels in the Reruzov window against the emulated device: the route
// to them ("Full", "Rand Morph"), what each randomise hands the registry per mode and caller,
// the values and whole patches that reach the device for a randomise, an Undo and a morph, the
// exclusion modes with what they save, both panels' exclusions side by side, and the section
// masks: a section left out of randomise or morph keeps its values and sends the device nothing,
// also after a restart.

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Platform.h"
#include "support/views/ReruzovPages.h"
#include "support/platform/ScriptedRandom.h"
#include "support/device/ReruzovAddressMap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace
{

using kel_gui::MainGUI_Base;
using kel_gui::MorphControls;
using kel_gui::RandControls;
using kel_midi::Parameters;
using Mapping = kel_app::Mapping_Interface;
using Rename = kel_app::Preset_Interface::Rename;
using Section = kel_gui::UIComponent_Section;

class WindowRandMorphTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override
    {
        start_pages_quiet();
        rng = script_random_and_number_slots (cutoff_key);
    }

    RandControls& rand() const { return gui()->get_rand_controls(); }
    MorphControls& morph() const { return gui()->get_morph_controls(); }
    Section& filter() const { return *section_titled (*page (0), "Filter"); }
    // The cutoff's control on the synth page, as the mapping modes reach it.
    kel_gui::LabelSlider& cutoff_slider() const { return dynamic_cast<kel_gui::LabelSlider&> (*param (cutoff_key).control); }

    // "Full", then "Rand Morph", as a musician opens the two panels.
    void open_rand_morph()
    {
        open_from_full (MainGUI_Base::item_rand_morph);
        ASSERT_TRUE (shown (rand()));
        ASSERT_TRUE (shown (morph()));
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        kf_test::pump_pending();
        exchange();
    }

    // Only the cutoffs take part in randomising.
    void randomise_only_cutoffs()
    {
        for (auto* p : m_params->get_params())
            if (p != nullptr)
                p->rand_b = p->key.endsWith ("/filter/cutoff");
    }

    // The panels' area of the window with a margin, as a picture.
    void shoot_panels (juce::String const& name)
    {
        auto& w = *gui();
        auto area = w.getLocalArea (&rand(), rand().getLocalBounds())
                        .getUnion (w.getLocalArea (&morph(), morph().getLocalBounds()))
                        .getUnion (w.getLocalArea (&w.get_rand_heading(), w.get_rand_heading().getLocalBounds()))
                        .expanded (4)
                        .getIntersection (w.getLocalBounds());
        kf_test::pump_pending();
        kf_test::save_png (w.createComponentSnapshot (area, true, 1.0f), name);
    }

    // The cutoff and filter type messages the device received (values the patches agree on go
    // out too, where the editor held others).
    std::vector<Bytes> filter_and_type_sent() const
    {
        std::vector<Bytes> got;

        for (auto const& bytes : device_got())
            if (bytes.size() == 3 && (bytes[0] & 0xf0) == 0xb0 && (bytes[1] == 74 || bytes[1] == 68))
                got.push_back (bytes);

        return got;
    }

    static constexpr char const* cutoff_key = "/s1/filter/cutoff";
    kf_test::ScriptedRandom* rng = nullptr;
};

//==============================================================================================
// The route, the layout and the pictures

// The window's patch bar hands both panels the bank's patches as it binds the bank, numbered as
// the bar numbers them; Max Preset reaches the bank's size.
TEST_F (WindowRandMorphTest, TheBarsBindingFillsThePanelsPatchLists)
{
    for (auto* list : { &morph().m_preset1_combo, &morph().m_preset2_combo, &rand().m_preset1_combo,
                        &rand().m_preset2_combo })
    {
        SCOPED_TRACE (list->getName());
        ASSERT_EQ (list->get_grid().get_items().size(), m_bank->size());
        EXPECT_TRUE (list->get_grid().get_items()[4].startsWith ("5: "));
    }

    EXPECT_EQ (morph().m_preset1_combo.get_selected_grid_index(), 0);
    EXPECT_EQ (morph().m_preset2_combo.get_selected_grid_index(), 1);
    EXPECT_EQ (rand().m_max_presets_slider.getMaximum(), m_bank->size());
}

// A slot renamed in the browser or stored under a new name through the bar reads so in both
// panels' lists at once; the musician's picks and Max Preset stay.
TEST_F (WindowRandMorphTest, ARenamedSlotReadsSoInBothPanelsAndThePicksStay)
{
    morph().m_preset1_combo.select_grid_index (3, juce::dontSendNotification);
    morph().m_preset2_combo.select_grid_index (5, juce::dontSendNotification);
    rand().m_max_presets_slider.setValue (4, juce::dontSendNotification);

    struct Case
    {
        char const* route;
        int slot;
        juce::String name;
        std::function<void (int, juce::String const&)> rename;
    };

    Case const cases[] = {
        { "browser", 1, "Night Drive", [this] (int slot, juce::String const& name) {
              m_dialogs->script (kf_test::FakeDialogs::Answer (name));
              gui()->get_browser().rename (slot);
          } },
        { "bar store", 2, "Warm Pad", [this] (int slot, juce::String const& name) {
              ASSERT_TRUE (gui()->get_patch_bar()->store_preset (name, slot));
          } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.route);
        c.rename (c.slot, c.name);
        ASSERT_TRUE (kf_test::pump_until ([&] { return slot (c.slot).get_name (kel_app::Preset_Interface::Name::plain) == c.name; }));
        auto const shown_as = juce::String (c.slot + 1) + ": " + c.name;

        for (auto* list : { &morph().m_preset1_combo, &morph().m_preset2_combo, &rand().m_preset1_combo,
                            &rand().m_preset2_combo })
        {
            SCOPED_TRACE (list->getName());
            EXPECT_EQ (list->get_grid().get_items()[c.slot], shown_as);
        }
    }

    EXPECT_EQ (morph().m_preset1_combo.get_selected_grid_index(), 3);
    EXPECT_EQ (morph().m_preset2_combo.get_selected_grid_index(), 5);
    EXPECT_EQ (rand().m_max_presets_slider.getValue(), 4.0);
}

TEST_F (WindowRandMorphTest, RandMorphShowsBothPanelsWholeInsideTheWindow)
{
    open_rand_morph();
    auto& w = *gui();

    struct Case { RandControls::Mode mode; char const* picture; };
    Case const cases[] = {
        { RandControls::Mode::absolute, "rand_panel_abs.png" },
        { RandControls::Mode::relative, "rand_panel_rel.png" },
        { RandControls::Mode::preset, "rand_panel_preset.png" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.picture);
        rand().m_mode_combo.select_grid_index ((int) c.mode, juce::sendNotificationSync);

        for (auto* panel : { (juce::Component*) &rand(), (juce::Component*) &morph() })
        {
            EXPECT_TRUE (w.getLocalBounds().contains (w.getLocalArea (panel, panel->getLocalBounds())));

            for (auto* child : panel->getChildren())
            {
                if (! child->isVisible() || dynamic_cast<kel_gui::SelectionComponent*> (child) != nullptr)
                    continue;

                SCOPED_TRACE (child->getName());
                EXPECT_TRUE (panel->getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
                EXPECT_GE (child->getHeight(), 18);

                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    EXPECT_GE ((float) button->getWidth(), juce::Font (14.0f).getStringWidthFloat (button->getButtonText()) + 6.0f);
            }
        }

        auto const rand_area = w.getLocalArea (&rand(), rand().getLocalBounds());
        auto const morph_area = w.getLocalArea (&morph(), morph().getLocalBounds());
        EXPECT_FALSE (rand_area.intersects (morph_area));
        shoot_panels (c.picture);
    }

    morph().m_morph_slider.setValue (40, juce::dontSendNotification);
    shoot_panels ("morph_panel.png");
}

//==============================================================================================
// Randomise

struct Rand_Record
{
    Parameters::Rand_Args args;
    Parameters::Rand_Options how;
};

TEST_F (WindowRandMorphTest, EachCallerHandsTheRegistryThePanelsModeAndSettings)
{
    std::vector<Rand_Record> calls;
    rand().run_rand = [&calls] (Parameters&, Parameters::Rand_Args const& a, Parameters::Rand_Options const& h)
    {
        calls.push_back ({ a, h });
    };

    auto& section = filter();
    auto const prefix = m_params->get_match_prefix();
    ASSERT_EQ (prefix, "/s1") << "the window shows synth 1";
    auto const part_keys = prefix + "/";

    struct Case
    {
        char const* label;
        std::function<void()> set_up;
        std::function<void()> act;
        int mode, a, b, c, d;
        bool dials_only;
        int section;
        juce::String name;
    };

    auto const mode = [this] (RandControls::Mode m) { rand().m_mode_combo.select_grid_index ((int) m, juce::sendNotificationSync); };
    auto const button = [this] { rand().m_rand_button.triggerClick(); kf_test::pump_pending(); };
    auto const title_click = [&section] (char const* text) { return [&section, text] { section.label_clicked (&section.title, text, 0, false); }; };
    auto const none = [] {};

    Case const cases[] = {
        { "Rand, fresh: Abs", none, button, 0, 100, 0, 1, 0, true, -1, part_keys },
        { "Rand, Abs with %age 40, affinity -20, no clip",
          [&] { rand().m_percent_slider.setValue (40); rand().m_affinity_slider.setValue (-20); rand().m_clip_toggle.setToggleState (false, juce::dontSendNotification); },
          button, 0, 40, -20, 0, 0, true, -1, part_keys },
        { "Rand, Rel with max move 20, no clip, Down, noise -10",
          [&] { mode (RandControls::Mode::relative); rand().m_max_move_slider.setValue (20); rand().m_direction_combo.select_grid_index (1, juce::sendNotificationSync); rand().m_noise_slider.setValue (-10); },
          button, 1, 20, 0, 1, -10, true, -1, part_keys },
        { "Rand, Preset between slots 3 and 5, affinity 7",
          [&] { mode (RandControls::Mode::preset); rand().m_preset1_combo.select_grid_index (3, juce::sendNotificationSync); rand().m_preset2_combo.select_grid_index (5, juce::sendNotificationSync); rand().m_affinity_slider.setValue (7); },
          button, 2, 3, 5, 7, -10, true, -1, part_keys },
        { "header Rand Dials", none, title_click ("Rand Dials"), 2, 3, 5, 7, -10, true, section.get_section_index(), section.key_filter },
        { "header Rand", none, title_click ("Rand"), 2, 3, 5, 7, -10, true, section.get_section_index(), section.key_filter },
        { "header Rand All ignores Dials Only", none, title_click ("Rand All"), 2, 3, 5, 7, -10, false, section.get_section_index(), section.key_filter },
        { "menu Rand All", none, [&section] { section.process_menu (Section::id_rand_all); }, 2, 3, 5, 7, -10, false, section.get_section_index(), section.key_filter },
        // "Rand Dials" keeps to the dials whatever the panel says; "Rand" follows the panel.
        { "header Rand Dials with Dials Only off", [&] { rand().m_dials_only_toggle.setToggleState (false, juce::dontSendNotification); },
          title_click ("Rand Dials"), 2, 3, 5, 7, -10, true, section.get_section_index(), section.key_filter },
        { "menu Rand Dials with Dials Only off", none, [&section] { section.process_menu (Section::id_rand_dials); },
          2, 3, 5, 7, -10, true, section.get_section_index(), section.key_filter },
        { "header Rand with Dials Only off", none, title_click ("Rand"), 2, 3, 5, 7, -10, false, section.get_section_index(), section.key_filter },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        calls.clear();
        c.set_up();
        c.act();
        ASSERT_EQ (calls.size(), 1u);
        auto const& [args, how] = calls.front();
        EXPECT_EQ (std::vector<int> ({ args.mode, args.a, args.b, args.c, args.d }), std::vector<int> ({ c.mode, c.a, c.b, c.c, c.d }));
        EXPECT_EQ (args.dials_only, c.dials_only);
        EXPECT_EQ (how.section, c.section);
        EXPECT_EQ (how.name_filter, c.name);
        EXPECT_TRUE (how.send && how.update && how.undo) << "applied, sent, undoable";
    }

}

// "Rand" takes the shown synth part's parameters only: the session's sends keep their values
// (the reverb send of synth 1, "/ss/reverb/s1send", holds "/s1" as well) and no session section
// is marked.
TEST_F (WindowRandMorphTest, RandomisingASynthPartLeavesTheSessionAlone)
{
    open_rand_morph();
    rng->fallback = 600;
    std::map<juce::String, int> before;

    for (auto* p : m_params->get_params())
        if (p != nullptr)
            before[p->key] = p->val;

    rand().m_rand_button.triggerClick();
    kf_test::pump_pending();
    exchange();
    auto own_changed = 0;

    for (auto* p : m_params->get_params())
    {
        if (p == nullptr)
            continue;

        if (p->key.startsWith ("/s1/"))
            own_changed += (int) p->val != before[p->key];
        else
            EXPECT_EQ ((int) p->val, before[p->key]) << p->key;
    }

    EXPECT_GT (own_changed, 10);

    for (auto const* title : { "Delay", "Reverb" })
    {
        auto* section = section_titled (*session(), title);
        ASSERT_NE (section, nullptr) << title;
        EXPECT_FALSE (section->is_dirty (true)) << title;
    }
}

TEST_F (WindowRandMorphTest, RandomiseSendsItsValuesAndUndoStepsBackSendingTheWholePatch)
{
    open_rand_morph();
    randomise_only_cutoffs();

    // The device starts from the patch as the editor writes it (its blank image holds bytes
    // outside some ranges, which the editor brings inside).
    m_params->send_sysex_buf (true);
    exchange();
    auto const original = m_device->current_patch (0);
    ASSERT_EQ (original.size(), (size_t) kf_test::EmulatedDevice::patch_size);
    auto const first_value = original[64];
    ASSERT_EQ (value (cutoff_key), first_value);
    EXPECT_FALSE (rand().m_undo_button.isEnabled());

    // Every draw is 500, then 600: the cutoff takes 500 % 128, then 600 % 128.
    rng->fallback = 500;
    m_device->clear_received();
    click (rand().m_rand_button);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, 116 } }));
    EXPECT_TRUE (rand().m_undo_button.isEnabled());

    rng->fallback = 600;
    m_device->clear_received();
    click (rand().m_rand_button);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, 88 } }));
    EXPECT_EQ (value (cutoff_key), 88);

    struct Step { int cutoff; bool undo_left; };

    for (auto const step : { Step { 116, true }, Step { first_value, false } })
    {
        SCOPED_TRACE (step.cutoff);
        auto image = original;
        image[64] = (juce::uint8) step.cutoff;
        m_device->clear_received();
        click (rand().m_undo_button);
        EXPECT_EQ (value (cutoff_key), step.cutoff);
        EXPECT_EQ ((int) cutoff_slider().slider.getValue(), step.cutoff) << "the control shows it";
        EXPECT_EQ (device_got(), std::vector<Bytes> { kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 0, image) });
        EXPECT_EQ (rand().m_undo_button.isEnabled(), step.undo_left);
    }

    // With nothing left to undo a click (only a program can make one) sends the patch as it is.
    m_device->clear_received();
    rand().buttonClicked (&rand().m_undo_button);
    exchange();
    EXPECT_EQ (device_got(), std::vector<Bytes> { kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 0, original) });
    EXPECT_FALSE (rand().m_undo_button.isEnabled());
}

//==============================================================================================
// Exclusion

TEST_F (WindowRandMorphTest, ExclusionPicksHighlightsAndSavesOnTheOffClickOnly)
{
    open_rand_morph();
    auto& state = m_processor->get_app()->get_app_state();
    auto& title = filter().title;
    auto* cutoff = &param (cutoff_key);

    struct Case
    {
        char const* label;
        juce::Button& button;
        Mapping::MappingMode mode;
        bool kel_app::AppState::*flag;
        char const* excluded_key;
        std::vector<bool>* mask;
    };

    Case const cases[] = {
        { "randomise", rand().m_exclude_button, Mapping::MAPPING_EXCLUDE_RAND, &kel_app::AppState::m_exclude_rand, "exclude_rand", &m_params->rand_section_mask },
        { "morph", morph().m_exclude_button, Mapping::MAPPING_EXCLUDE_MORPH, &kel_app::AppState::m_exclude_morph, "exclude_morph", &m_params->morph_section_mask },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);

        for (auto const* key : { c.excluded_key, "rand_sections", "morph_sections" })
            state.set_setting (key, "before", false);

        std::vector<std::string> heard;
        struct Ear : RandControls::Listener, MorphControls::Listener
        {
            Ear (char const* n, std::vector<std::string>& h) : name (n), heard (h) {}
            void exclude_rand (bool on) override { heard.push_back (name + (on ? " on" : " off")); }
            void exclude_morph (bool on) override { heard.push_back (name + (on ? " on" : " off")); }
            std::string name;
            std::vector<std::string>& heard;
        } first ("first", heard), second ("second", heard);

        for (auto* ear : { &first, &second })
            c.mode == Mapping::MAPPING_EXCLUDE_RAND ? rand().add_listener (ear) : morph().add_listener (ear);

        ASSERT_TRUE (cutoff->rand_b && cutoff->morph_include);
        click (c.button);
        EXPECT_TRUE (c.button.getToggleState());
        EXPECT_EQ (cutoff_slider().mapping_target, m_params);
        EXPECT_EQ (cutoff_slider().mapping_mode, c.mode);
        EXPECT_TRUE (state.*c.flag);
        ASSERT_GT (c.mask->size(), 4u);
        EXPECT_EQ (title.findColour (juce::Label::backgroundColourId),
                   juce::Colour ((*c.mask)[4] ? Section::mask_on_colour : Section::mask_off_colour));
        EXPECT_EQ (state.get_setting (c.excluded_key, juce::String()), "before") << "nothing saved on the on click";
        EXPECT_EQ (state.get_setting ("rand_sections", juce::String()), "before");

        // The musician picks the cutoff out, and the filter section's title.
        ASSERT_NE (cutoff_slider().mapping_target, nullptr);
        cutoff_slider().mapping_target->control_selected (&cutoff_slider(), c.mode, 0, 0);
        filter().label_clicked (&title, filter().get_name(), 0, false);
        auto const mask_after = *c.mask;

        click (c.button);
        EXPECT_FALSE (c.button.getToggleState());
        EXPECT_EQ (cutoff_slider().mapping_target, nullptr);
        EXPECT_FALSE (state.*c.flag);
        EXPECT_EQ (title.findColour (juce::Label::backgroundColourId), title.base_colours[0]);
        auto const excluded = juce::StringArray::fromTokens (state.get_setting (c.excluded_key, juce::String()), ",", {});
        EXPECT_TRUE (excluded.contains (juce::String (cutoff->index))) << excluded.joinIntoString (",");

        auto const mask_text = [] (std::vector<bool> const& mask) {
            juce::StringArray bits;
            for (auto const bit : mask)
                bits.add (bit ? "1" : "0");
            return bits.joinIntoString (",");
        };
        EXPECT_EQ (state.get_setting ("rand_sections", juce::String()), mask_text (m_params->rand_section_mask));
        EXPECT_EQ (state.get_setting ("morph_sections", juce::String()), mask_text (m_params->morph_section_mask));
        EXPECT_EQ (*c.mask, mask_after);
        EXPECT_EQ (heard, (std::vector<std::string> { "second on", "first on", "second off", "first off" }));

        for (auto* ear : { &first, &second })
            c.mode == Mapping::MAPPING_EXCLUDE_RAND ? rand().remove_listener (ear) : morph().remove_listener (ear);

        cutoff->rand_b = true;
        cutoff->morph_include = true;
    }
}

TEST_F (WindowRandMorphTest, OneExclusionGoingOnEndsTheOtherThroughItsOffClick)
{
    open_rand_morph();
    auto& state = m_processor->get_app()->get_app_state();

    struct Case
    {
        char const* label;
        juce::Button& first;
        juce::Button& second;
        Mapping::MappingMode second_mode;
        char const* first_saved;
    };

    Case const cases[] = {
        { "morph, then randomise", morph().m_exclude_button, rand().m_exclude_button, Mapping::MAPPING_EXCLUDE_RAND, "exclude_morph" },
        { "randomise, then morph", rand().m_exclude_button, morph().m_exclude_button, Mapping::MAPPING_EXCLUDE_MORPH, "exclude_rand" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        state.set_setting (c.first_saved, "before", false);
        click (c.first);
        ASSERT_TRUE (c.first.getToggleState());
        click (c.second);

        EXPECT_FALSE (c.first.getToggleState()) << "no button shows on while its picking is gone";
        EXPECT_TRUE (c.second.getToggleState());
        EXPECT_NE (state.get_setting (c.first_saved, juce::String()), "before") << "the first one's off click saved";
        EXPECT_EQ (state.m_exclude_rand, c.second_mode == Mapping::MAPPING_EXCLUDE_RAND);
        EXPECT_EQ (state.m_exclude_morph, c.second_mode == Mapping::MAPPING_EXCLUDE_MORPH);
        EXPECT_EQ (cutoff_slider().mapping_target, m_params);
        EXPECT_EQ (cutoff_slider().mapping_mode, c.second_mode);

        click (c.second);
        EXPECT_EQ (cutoff_slider().mapping_target, nullptr);
    }
}

//==============================================================================================
// Morph

TEST_F (WindowRandMorphTest, AMoveMorphsBetweenThePickedPatchesWithNoiseAndDialsOnly)
{
    open_rand_morph();
    auto const type_key = "/s1/filter/filtertype";

    // Slots 2 and 7 differ in a dial (the cutoff) and a list (the filter type).
    slot (2).set_val (cutoff_key, 20, false);
    slot (7).set_val (cutoff_key, 80, false);
    slot (2).set_val (type_key, 0, false);
    slot (7).set_val (type_key, 4, false);
    morph().m_preset1_combo.select_grid_index (2, juce::sendNotificationSync);
    morph().m_preset2_combo.select_grid_index (7, juce::sendNotificationSync);

    struct Case
    {
        char const* label;
        int position, noise;
        bool dials_only;
        std::initializer_list<int> draws;
        std::vector<Bytes> sent;
    };

    Case const cases[] = {
        { "half way, dials only", 64, 0, true, {}, { { 0xb0, 74, 50 }, { 0xb1, 74, 50 } } },
        { "the end, lists too", 127, 0, false, {}, { { 0xb0, 68, 4 }, { 0xb0, 74, 80 }, { 0xb1, 68, 4 }, { 0xb1, 74, 80 } } },
        { "the start with noise: a value drawn over the range", 0, 50, true, { 10, 99, 60 }, { { 0xb0, 74, 99 }, { 0xb1, 74, 20 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        rng->script (c.draws);
        morph().m_noise_slider.setValue (c.noise, juce::dontSendNotification);
        morph().m_dials_only_toggle.setToggleState (c.dials_only, juce::dontSendNotification);
        m_device->clear_received();
        morph().m_morph_slider.setValue (c.position, juce::sendNotificationSync);
        exchange();
        EXPECT_EQ (filter_and_type_sent(), c.sent);
    }

    EXPECT_EQ (value (cutoff_key), 99);
}

TEST_F (WindowRandMorphTest, APatchPickRendersItsImageAndAPickOutsideTheBankDoesNothing)
{
    open_rand_morph();

    for (auto* combo : { &rand().m_preset1_combo, &morph().m_preset2_combo })
    {
        SCOPED_TRACE (combo->getName());
        auto& patch = slot (9);
        patch.to_sysex();
        ASSERT_TRUE (patch.sysex_buf.has_image());
        patch.set_val (cutoff_key, 33 + (combo == &morph().m_preset2_combo ? 1 : 0), false);
        auto const stale = patch.sysex_buf.get_image()[64];
        combo->select_grid_index (9, juce::sendNotificationSync);
        EXPECT_NE (patch.sysex_buf.get_image()[64], stale);
        EXPECT_EQ (patch.sysex_buf.get_image()[64], patch.get_val0 (cutoff_key, -1, "t"));
    }

    // A list that still names slots the bank no longer holds (it was longer when it was filled).
    auto names = m_bank->get_names (-1, false);
    names.add ("Gone");
    rand().set_patch_names (names);
    morph().set_patch_names (names);
    m_device->clear_received();
    auto const before = value (cutoff_key);

    rand().m_preset2_combo.select_grid_index (m_bank->size(), juce::sendNotificationSync);
    morph().m_preset2_combo.select_grid_index (m_bank->size(), juce::sendNotificationSync);
    morph().m_morph_slider.setValue (100, juce::sendNotificationSync);
    rand().m_mode_combo.select_grid_index ((int) RandControls::Mode::preset, juce::sendNotificationSync);
    click (rand().m_rand_button);
    exchange();
    EXPECT_TRUE (device_got().empty());
    EXPECT_EQ (value (cutoff_key), before);
}


//==============================================================================================
// The section masks: a section the musician leaves out keeps its values

// What the test records of the synth parts and of the device around a randomise or a morph.
class WindowSectionMaskTest : public WindowRandMorphTest
{
protected:
    using Address = std::tuple<int, bool, int>;   // channel, NRPN, number
    // Every synth value by section entry (the ui section mod 100, which both parts share).
    using Section_Values = std::map<int, std::map<juce::String, int>>;

    void SetUp() override
    {
        WindowRandMorphTest::SetUp();
        listen_to_device_values();
    }

    // The device applies CCs and NRPNs to its patch images as the Reruzov does, and the test
    // hears the address of every value it receives (on the device's thread).
    void listen_to_device_values()
    {
        m_heard = std::make_shared<Heard>();
        m_device->set_address_map ([map = kf_test::reruzov_address_map (*m_params), heard = m_heard] (int channel, bool nrpn, int number, int& target)
        {
            {
                std::lock_guard<std::mutex> lock (heard->lock);
                heard->addresses.emplace_back (channel, nrpn, number);
            }
            return map (channel, nrpn, number, target);
        });
    }

    static bool is_synth (kel_midi::Parameter const& p) { return p.index != -1 && p.ui_section >= 100 && p.ui_section < 300; }

    Section_Values section_values() const
    {
        Section_Values values;

        for (auto* p : m_params->get_params())
            if (p != nullptr && is_synth (*p))
                values[p->ui_section % 100][p->key] = (int) p->val;

        return values;
    }

    // The device's own bytes of every synth parameter that is one byte of a part's image.
    std::map<juce::String, int> device_bytes() const
    {
        std::map<juce::String, int> bytes;
        Bytes const images[] = { m_device->current_patch (0), m_device->current_patch (1) };

        for (auto* p : m_params->get_params())
            if (p != nullptr && is_synth (*p) && p->sysex_part == 1 && juce::isPositiveAndBelow (p->sysex_index, 2)
                && p->sysex_type == kel_midi::SysexType::byte && juce::isPositiveAndBelow (p->sysex_offset, kf_test::EmulatedDevice::patch_size))
                bytes[p->key] = images[p->sysex_index][(size_t) p->sysex_offset];

        return bytes;
    }

    // The section entries of the synth parameters whose CC or NRPN the device heard since the
    // last clear_heard, each address taken by every parameter that uses it on its part's channel.
    std::map<Address, std::set<int>> heard_entries() const
    {
        std::map<Address, std::set<int>> owners;

        for (auto* p : m_params->get_params())
            if (p != nullptr && is_synth (*p) && p->sysex_part == 1 && juce::isPositiveAndBelow (p->sysex_index, 2)
                && (p->cc != -1 || p->nrpn_msb != -1))
                owners[{ p->sysex_index + 1, p->cc == -1, p->cc == -1 ? p->nrpn_msb * 128 + p->nrpn_lsb : p->cc }].insert (p->ui_section % 100);

        std::map<Address, std::set<int>> heard;
        std::lock_guard<std::mutex> lock (m_heard->lock);

        for (auto const& address : m_heard->addresses)
            if (auto const it = owners.find (address); it != owners.end())
                heard[address] = it->second;

        return heard;
    }

    void clear_heard()
    {
        std::lock_guard<std::mutex> lock (m_heard->lock);
        m_heard->addresses.clear();
    }

    // "Exclude Rand" (or "Exclude Morph") on, a click on each title of synth 1's page, then off,
    // as a musician leaves sections out (or takes them back in).
    void toggle_sections (juce::Button& exclude, std::vector<juce::String> const& titles)
    {
        click (exclude);
        ASSERT_TRUE (exclude.getToggleState());

        for (auto const& t : titles)
        {
            auto* section = section_titled (*page (0), t);
            ASSERT_NE (section, nullptr) << t;
            section->label_clicked (&section->title, section->get_name(), 0, false);
        }

        click (exclude);
        ASSERT_FALSE (exclude.getToggleState());
    }

    // The mask entries that are clear: the sections left out.
    static std::set<int> left_out (std::vector<bool> const& mask)
    {
        std::set<int> out;

        for (size_t e = 0; e < mask.size(); ++e)
            if (! mask[e])
                out.insert ((int) e);

        return out;
    }

    // Judged against the record from before: no value of a left-out section moved, neither in
    // the editor nor on the device, and the device heard no value of one; every section of
    // changing names at least one changed value.
    void expect_only_taken_in_changed (Section_Values const& before, std::map<juce::String, int> const& bytes_before,
                                       std::set<int> const& out, std::set<int> const& changing)
    {
        auto const after = section_values();
        auto const bytes_after = device_bytes();

        for (auto const& [entry, values] : before)
        {
            auto const moved = std::count_if (values.begin(), values.end(), [&, e = entry] (auto const& kv) {
                return after.at (e).at (kv.first) != kv.second;
            });

            if (out.count (entry) != 0)
            {
                EXPECT_EQ (after.at (entry), values) << "section entry " << entry << " is left out";

                for (auto const& [key, value] : values)
                    if (bytes_before.count (key) != 0)
                        EXPECT_EQ (bytes_after.at (key), bytes_before.at (key)) << key << ": the device's byte";
            }
            else if (changing.count (entry) != 0)
            {
                EXPECT_GT (moved, 0) << "section entry " << entry << " takes part";
            }
        }

        auto heard_taken_in = 0;

        for (auto const& [address, entries] : heard_entries())
        {
            auto const all_out = std::all_of (entries.begin(), entries.end(), [&out] (int e) { return out.count (e) != 0; });
            EXPECT_FALSE (all_out) << "the device heard CC/NRPN " << std::get<2> (address) << " on channel " << std::get<0> (address)
                                   << ", which only left-out sections use";
            heard_taken_in += all_out ? 0 : 1;
        }

        EXPECT_GT (heard_taken_in, 0) << "the values taken in reached the device";
    }

    // Slots 0 and 1 (the Preset lists' first picks) hold each synth value at its bottom and its
    // top, so a Preset randomise and a morph between them move every one.
    void spread_slots (int low, int high)
    {
        for (auto* p : m_params->get_params())
        {
            if (p == nullptr || ! is_synth (*p) || p->max <= p->min)
                continue;

            slot (low).set_val (p->key, p->min, false);
            slot (high).set_val (p->key, p->max, false);
        }
    }

    struct Heard
    {
        std::mutex lock;
        std::vector<Address> addresses;
    };

    std::shared_ptr<Heard> m_heard;
};

// Sections left out by a click on their title (Filter, Osc 1, Amp Env), and Macro 1 and Mod 1,
// which the mask leaves out from the start: three "Rand" clicks (or Return on the focused
// button) in each randomise mode leave each of them as it was, in the editor and on the device,
// while the sections taken in change.
TEST_F (WindowSectionMaskTest, RandLeavesEveryLeftOutSectionAsItWasInEveryMode)
{
    open_rand_morph();
    spread_slots (0, 1);
    rand().m_preset1_combo.select_grid_index (0, juce::sendNotificationSync);
    rand().m_preset2_combo.select_grid_index (1, juce::sendNotificationSync);
    auto& mask = m_params->rand_section_mask;
    ASSERT_EQ (mask.size(), 83u);
    ASSERT_FALSE (mask[13] || mask[53]) << "macros and mods are left out from the start";

    struct Left_Out
    {
        char const* label;
        std::vector<juce::String> titles;   // clicked while "Exclude Rand" is on
        std::vector<int> entries;           // their mask entries
    };

    Left_Out const rows[] = {
        { "Filter", { "Filter" }, { 4 } },
        { "Osc 1", { "Osc 1" }, { 0 } },
        { "Amp Env", { "Amp Env" }, { 5 } },
        { "Filter and Osc 1", { "Filter", "Osc 1" }, { 4, 0 } },
        { "only the default ones (Macro 1, Mod 1 ...)", {}, { 13, 53 } },
    };

    enum class Route { click, return_key };
    struct Mode_Row { RandControls::Mode mode; char const* label; };
    Mode_Row const modes[] = { { RandControls::Mode::absolute, "Abs" }, { RandControls::Mode::relative, "Rel" },
                               { RandControls::Mode::preset, "Preset" } };
    std::set<int> const watched = { 0, 4, 5 };   // the sections of the rows: each changes when taken in
    auto row_number = 0;

    for (auto const& m : modes)
    {
        rand().m_mode_combo.select_grid_index ((int) m.mode, juce::sendNotificationSync);

        for (auto const& row : rows)
        {
            auto const route = ++row_number % 2 == 0 ? Route::return_key : Route::click;
            SCOPED_TRACE (juce::String (m.label) + ", left out: " + row.label + (route == Route::click ? ", clicks" : ", Return"));
            toggle_sections (rand().m_exclude_button, row.titles);

            for (auto const e : row.entries)
                ASSERT_FALSE (mask[(size_t) e]) << "entry " << e;

            auto const out = left_out (mask);
            auto const before = section_values();
            auto const bytes_before = device_bytes();
            clear_heard();

            // Each row draws anew, so a section taken in lands elsewhere than the last row left it.
            for (auto const step : { 0, 10, 20 })
            {
                rng->fallback = 50 + (53 * row_number + step) % 900;

                if (route == Route::click)
                {
                    click (rand().m_rand_button);
                }
                else
                {
                    // The key as the focused button hears it.
                    auto& focused = static_cast<juce::Component&> (rand().m_rand_button);
                    EXPECT_TRUE (focused.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
                    kf_test::pump_pending();
                    exchange();
                }
            }

            std::set<int> changing;
            std::set_difference (watched.begin(), watched.end(), out.begin(), out.end(), std::inserter (changing, changing.end()));
            expect_only_taken_in_changed (before, bytes_before, out, changing);

            // Taken back in for the next row.
            toggle_sections (rand().m_exclude_button, row.titles);

            for (auto const e : row.entries)
                EXPECT_EQ ((bool) mask[(size_t) e], e < 13) << "entry " << e;
        }
    }
}

// A section left out of morph keeps its values as the Morph slider moves between two patches
// that differ in every value; the sections taken in move.
TEST_F (WindowSectionMaskTest, MorphLeavesEveryLeftOutSectionAsItWas)
{
    open_rand_morph();
    spread_slots (2, 7);
    morph().m_preset1_combo.select_grid_index (2, juce::sendNotificationSync);
    morph().m_preset2_combo.select_grid_index (7, juce::sendNotificationSync);
    morph().m_dials_only_toggle.setToggleState (false, juce::dontSendNotification);
    auto& mask = m_params->morph_section_mask;

    struct Left_Out
    {
        char const* label;
        std::vector<juce::String> titles;
        int position;
    };

    Left_Out const rows[] = {
        { "Filter", { "Filter" }, 40 },
        { "Osc 1", { "Osc 1" }, 90 },
        { "Amp Env", { "Amp Env" }, 127 },
        { "only the default ones", {}, 10 },
    };

    for (auto const& row : rows)
    {
        SCOPED_TRACE (row.label);
        toggle_sections (morph().m_exclude_button, row.titles);
        auto const out = left_out (mask);
        auto const before = section_values();
        auto const bytes_before = device_bytes();
        clear_heard();

        morph().m_morph_slider.setValue (row.position, juce::sendNotificationSync);
        kf_test::pump_pending();
        exchange();

        std::set<int> changing;
        for (auto const e : { 0, 4, 5 })
            if (out.count (e) == 0)
                changing.insert (e);

        expect_only_taken_in_changed (before, bytes_before, out, changing);
        toggle_sections (morph().m_exclude_button, row.titles);
    }
}

// The masks a musician set are those of the next start: the Filter left out of randomise and
// Osc 1 out of morph read so in a fresh window over the same home folder, their titles show dark
// in the exclusion modes, and "Rand" there still leaves the Filter as it was.
TEST_F (WindowSectionMaskTest, LeftOutSectionsStayOutAfterARestart)
{
    open_rand_morph();
    toggle_sections (rand().m_exclude_button, { "Filter" });
    toggle_sections (morph().m_exclude_button, { "Osc 1" });
    auto const rand_mask = m_params->rand_section_mask;
    auto const morph_mask = m_params->morph_section_mask;
    ASSERT_FALSE (rand_mask[4]);
    ASSERT_FALSE (morph_mask[0]);

    stop();
    start_pages_quiet();
    rng = script_random_and_number_slots (cutoff_key);
    listen_to_device_values();

    // The window keeps "Full" and its panel across a restart.
    if (! shown (rand()))
    {
        if (shown (gui()->get_item (MainGUI_Base::item_rand_morph)))
            click (gui()->get_item (MainGUI_Base::item_rand_morph));
        else
            open_rand_morph();
    }

    ASSERT_TRUE (shown (rand()));

    EXPECT_EQ (m_params->rand_section_mask, rand_mask);
    EXPECT_EQ (m_params->morph_section_mask, morph_mask);

    struct Title_Case
    {
        char const* label;
        juce::Button& exclude;
        char const* title;
        juce::uint32 colour;
    };

    Title_Case const titles[] = {
        { "randomise: Filter dark", rand().m_exclude_button, "Filter", Section::mask_off_colour },
        { "randomise: Osc 1 light", rand().m_exclude_button, "Osc 1", Section::mask_on_colour },
        { "morph: Osc 1 dark", morph().m_exclude_button, "Osc 1", Section::mask_off_colour },
        { "morph: Filter light", morph().m_exclude_button, "Filter", Section::mask_on_colour },
    };

    for (auto const& t : titles)
    {
        SCOPED_TRACE (t.label);
        click (t.exclude);
        auto& title = section_titled (*page (0), t.title)->title;
        EXPECT_EQ (title.findColour (juce::Label::backgroundColourId), juce::Colour (t.colour));
        click (t.exclude);
    }

    auto const before = section_values();
    auto const bytes_before = device_bytes();
    clear_heard();

    for (auto const draw : { 600, 700, 800 })
    {
        rng->fallback = draw;
        click (rand().m_rand_button);
    }

    expect_only_taken_in_changed (before, bytes_before, left_out (m_params->rand_section_mask), { 0, 5 });
}

} // namespace
