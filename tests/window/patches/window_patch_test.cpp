// The window's dirty display, its patch and browser events and the patch attributes: on the
// Reruzov window against the emulated device where a registry, hub and bank take part, on the
// generic window where they do not.

#include "kel_app/AppState.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Audition.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_kfmod_reruzov/gui/Sections_Synth.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/vmod/VMacro.h"
#include "support/views/FilterPage.h"
#include "support/views/Legibility.h"
#include "support/platform/OscPeer.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/ReruzovWindow.h"
#include "support/views/Screenshots.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

using kel_gui::MainGUI_Base;
using kf_test::operator+;
using kel_gui::UIComponent_Section;
using Entry = kel_app::BrowserDB_Interface::Entry;
using Custom = kel_app::BrowserDB_Interface::Custom;
using Lookup = kel_app::Presets_Interface::Lookup;
using Rename = kel_app::Preset_Interface::Rename;
using Refresh = kel_app::MainGUI_Interface::Dirty_Refresh;

// A section that records what reaches it: the registry's match prefix at each dirty refresh, the
// parameters it is told about (and on which thread), the value objects it hears.
struct Recording_Section : UIComponent_Section
{
    Recording_Section (kel_app::AudioApp_Interface* a, juce::String const& caption, int number,
                       kel_midi::Parameters const* watched = nullptr)
        : UIComponent_Section (a, "/" + caption.toLowerCase(), caption, number), registry (watched)
    {
    }

    void update_dirty_state (bool check, bool x) override
    {
        if (check)
            prefixes.push_back (registry != nullptr ? registry->get_match_prefix() : juce::String());

        UIComponent_Section::update_dirty_state (check, x);
    }

    void parameter_updated (kel_app::Parameter_Interface const* p) override
    {
        updates.push_back (p);
        on_message_thread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    }

    void valueChanged (juce::Value& value) override
    {
        for (int i = 0; i < num_controls(); ++i)
            if (auto* c = get_control (i); c != nullptr && heard (*c, value))
                values_heard.push_back (i);
    }

    // The value object a control of each kind listed by the window carries.
    static bool heard (juce::Component& c, juce::Value& value)
    {
        if (auto* s = dynamic_cast<kel_gui::MySlider*> (&c))
            return s->getValueObject().refersToSameSourceAs (value);
        if (auto* l = dynamic_cast<kel_gui::LabelSlider*> (&c))
            return l->slider.getValueObject().refersToSameSourceAs (value);
        if (auto* b = dynamic_cast<juce::ComboBox*> (&c))
            return b->getSelectedIdAsValue().refersToSameSourceAs (value);
        if (auto* t = dynamic_cast<juce::Button*> (&c))
            return t->getToggleStateValue().refersToSameSourceAs (value);
        if (auto* m = dynamic_cast<kel_gui::LabelMultiCombo*> (&c))
            return m->combo.getSelectedIdAsValue().refersToSameSourceAs (value);
        return false;
    }

    void add (juce::Component* c) { controls.add (c); }

    kel_midi::Parameters const* registry;
    std::vector<juce::String> prefixes;
    std::vector<kel_app::Parameter_Interface const*> updates;
    std::vector<bool> on_message_thread;
    std::vector<int> values_heard;
};

// A synth page that holds its sections and records the registry's match prefix at its refresh.
struct Fake_Page : kel_gui::SynthMain_Interface
{
    explicit Fake_Page (kel_midi::Parameters const* r) : registry (r) {}

    kel_app::AudioApp_Interface* get_app() override { return nullptr; }
    int get_instance (bool) override { return 0; }
    void custom_button_pressed (juce::String const&, int, bool) override {}
    std::vector<UIComponent_Section*> all_sections() const override { return sections; }
    void refresh_dirty (bool) override { prefixes.push_back (registry != nullptr ? registry->get_match_prefix() : juce::String()); }
    void set_enabled (bool on) override { enabled = on; }

    kel_midi::Parameters const* registry;
    std::vector<UIComponent_Section*> sections;   // not owned
    std::vector<juce::String> prefixes;
    bool enabled = true;
};

// A bank that logs the patch bar's loads and name reloads, in order.
class Recording_Bank : public kel_midi::Presets
{
public:
    Recording_Bank() : Presets ({ "Test", "Patch", "Patches" }, 4, 0, -1) {}

    using Presets::get;

    kel_app::Preset_Interface* get (int index, Lookup how) override
    {
        if (kel_app::has (how, Lookup::make_current))
            log.push_back ("load " + juce::String (index));

        return Presets::get (index, how);
    }

    juce::StringArray get_names (int bank, bool with_numbers) const override
    {
        log.push_back ("names");
        return Presets::get_names (bank, with_numbers);
    }

    mutable std::vector<juce::String> log;
};

// What the status bar tells its listeners.
struct Bar_Listener : kel_gui::StatusBar::Listener
{
    void zoom_updated (float) override {}
    void category_updated (int c) override { heard.push_back ("category " + juce::String (c)); }
    void genre_updated (int g) override { heard.push_back ("genre " + juce::String (g)); }
    void rating_updated (int r) override { heard.push_back ("rating " + juce::String (r)); }
    void show_help (bool) override {}

    std::vector<juce::String> heard;
};

// A panel that records its post-fetch hook into a shared log.
struct Fetch_Panel : kel_gui::UIComponent_Base
{
    Fetch_Panel (kel_app::AudioApp_Interface* a, juce::String const& name, std::vector<juce::String>& l)
        : UIComponent_Base (a, name), log (l)
    {
    }

    void post_fetch() override { log.push_back (getName()); }

    std::vector<juce::String>& log;
};

class WindowPatchTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->has_started(); }));
    }

    void TearDown() override
    {
        if (gui() != nullptr)
        {
            gui()->synth_pages.clear();
            bar().m_presets = m_bank;
        }
    }

    kel_app::AudioApp_Interface* app() const { return m_processor->get_app(); }
    kel_kf::Reruzov::MainGUI* gui() const { return dynamic_cast<kel_kf::Reruzov::MainGUI*> (app()->get_main_gui_interface()); }
    MainGUI_Base& window() const { return *gui(); }
    kel_gui::Presets_UI& bar() const { return *window().get_patch_bar(); }
    kel_gui::StatusBar& status() const { return *window().get_status_bar(); }
    kel_audio_app::BrowserDB& db() const { return *dynamic_cast<kel_audio_app::BrowserDB*> (app()->get_browser_db (false)); }
    kel_midi::Preset& current() const { return *dynamic_cast<kel_midi::Preset*> (app()->get_presets_in_use()->get (false)); }

    // Every parameter equals its stored value, and every virtual macro its patch's name.
    void mark_all_clean() const { mark_all_clean_against (current()); }

    // A parameter of synth part 1 moved away from its stored value.
    // The window at the pictures' size with one edit shown on the sections and the patch bar.
    void show_an_edit()
    {
        window().setSize (1200, 700);
        mark_all_clean();
        make_dirty();
        window().update_dirty_state (Refresh::sections | Refresh::notify);
        kf_test::pump_pending();
    }

    void make_dirty() const
    {
        auto& p = param ("/s1/filter/cutoff");
        p.set_val ((int) p.stored_val == 10 ? 11 : 10, kel_midi::Set::no_dirty_notice);
    }

    void use_custom_lists (bool on)
    {
        db().set_custom (on ? Custom::category | Custom::genre : Custom::none);
        window().ui_post_create();   // the status bar takes the database's lists
    }

    // A bank file holding slot 0 under the given name; an entry pointing at that patch.
    Entry stored_entry (juce::String const& name)
    {
        slot (0).set_name (name, Rename::name_only);
        auto const file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Picked.xml");
        EXPECT_TRUE (kel_midi::FileIO::save_bank_file (file, *m_bank, 0, 1, false));
        Entry entry;
        entry.type = 1;
        entry.offset = 0;
        entry.path = file.getFullPathName();
        entry.name = name;
        return entry;
    }
};

//==============================================================================================
// Dirty display

TEST_F (WindowPatchTest, TwoPagesEachResolveToTheirPartAndThePrefixReturnsToTheCurrentOne)
{
    Fake_Page pages[] = { Fake_Page (m_params), Fake_Page (m_params) };
    Recording_Section first (app(), "One", 4, m_params), second (app(), "Two", 5, m_params);
    pages[0].sections = { &first };
    pages[1].sections = { &second };
    window().synth_pages = { &pages[0], &pages[1] };

    for (int current : { 0, 1 })
    {
        SCOPED_TRACE (current);
        window().show_synth (current);
        ASSERT_EQ (window().get_current_synth_instance(), current);
        m_params->set_match_prefix (0);   // whatever it was before
        first.prefixes.clear();
        second.prefixes.clear();
        pages[0].prefixes.clear();
        pages[1].prefixes.clear();

        window().update_dirty_state (Refresh::sections | Refresh::notify);

        EXPECT_EQ (first.prefixes, std::vector<juce::String> { "/s1" });
        EXPECT_EQ (second.prefixes, std::vector<juce::String> { "/s2" });
        EXPECT_EQ (pages[0].prefixes, std::vector<juce::String> { "/s1" });
        EXPECT_EQ (pages[1].prefixes, std::vector<juce::String> { "/s2" });
        EXPECT_EQ (m_params->get_match_prefix(), "/s" + juce::String (current + 1));
    }

    // With one page the prefix is left alone.
    window().synth_pages = { &pages[0] };
    m_params->set_match_prefix (2);
    window().update_dirty_state (Refresh::sections);
    EXPECT_EQ (m_params->get_match_prefix(), "/s2");
}

TEST_F (WindowPatchTest, WithoutSectionsTheSectionMarksStayAsTheyAre)
{
    UIComponent_Section::Options part1;
    part1.synth_instance = 0;
    auto section = std::make_unique<UIComponent_Section> (app(), "/filter", "Filter", 4, part1);
    section->set_parameters (*m_params, section->get_prefix(), true);
    ASSERT_GT (section->get_params().size(), 0);
    Fake_Page page (m_params);
    page.sections = { section.get() };
    window().synth_pages = { &page };
    mark_all_clean();
    section->update_dirty_state (true, false);
    ASSERT_EQ (section->title.getText(), "Filter");

    auto& p = *section->get_params()[0];
    p.set_val (p.val == p.min ? p.min + 1 : p.min, kel_midi::Set::no_dirty_notice);
    window().update_dirty_state (Refresh::notify);
    EXPECT_EQ (section->title.getText(), "Filter");
    EXPECT_FALSE (section->is_dirty_reported());
    EXPECT_EQ (page.prefixes.size(), 1u) << "the page is still asked";

    window().update_dirty_state (Refresh::sections | Refresh::notify);
    EXPECT_EQ (section->title.getText(), "*Filter");
    EXPECT_TRUE (section->is_dirty_reported());
}

TEST_F (WindowPatchTest, AChangedVirtualMacroNameAloneShowsThePatchDirty)
{
    mark_all_clean();
    window().update_dirty_state (Refresh::sections | Refresh::notify);
    kf_test::pump_pending();
    ASSERT_FALSE (bar().is_dirty());

    auto& macro = *m_hub->get_vmacro (2);
    macro.name = "Wobble";
    macro.custom_name = true;
    window().update_dirty_state (Refresh::sections | Refresh::notify);
    kf_test::pump_pending();
    EXPECT_TRUE (m_params->is_dirty()) << "the registry's answer counts the name: the discard guard asks too";
    EXPECT_TRUE (window().is_patch_dirty());
    EXPECT_TRUE (window().get_vmacros()->vmacros[2]->is_name_dirty());
    EXPECT_TRUE (bar().is_dirty());

    // Stored with the patch, the name is clean again.
    current().vmacro_names.set (2, "Wobble");
    window().update_dirty_state (Refresh::sections | Refresh::notify);
    kf_test::pump_pending();
    EXPECT_FALSE (window().get_vmacros()->vmacros[2]->is_name_dirty());
    EXPECT_FALSE (bar().is_dirty());
}

TEST_F (WindowPatchTest, ThePatchBarMarkFollowsAnEditAndASlotLoadAndIsPostedOnlyOnAChange)
{
    mark_all_clean();
    window().update_dirty_state (Refresh::sections | Refresh::notify);
    kf_test::pump_pending();
    ASSERT_FALSE (bar().is_dirty());

    // Commands 5 and 6 colour Store: a colour of the test's own shows that none arrived.
    auto const untouched = juce::Colours::green;
    auto store_colour = [this] { return bar().m_store.findColour (juce::TextButton::buttonColourId); };
    bar().m_store.setColour (juce::TextButton::buttonColourId, untouched);
    window().show_dirty_state (true);
    kf_test::pump_pending();
    EXPECT_EQ (store_colour(), untouched) << "the bar shows clean already";

    make_dirty();
    window().show_dirty_state (false);
    kf_test::pump_pending();
    EXPECT_TRUE (window().is_patch_dirty());
    EXPECT_EQ (store_colour(), untouched) << "without notify nothing is posted";
    EXPECT_FALSE (bar().is_dirty());

    window().update_dirty_state (Refresh::sections | Refresh::notify);
    EXPECT_FALSE (bar().is_dirty()) << "posted, not yet handled";
    kf_test::pump_pending();
    EXPECT_TRUE (bar().is_dirty());
    EXPECT_EQ (store_colour(), juce::Colour (kel_gui::Presets_UI::modified_colour));

    bar().m_store.setColour (juce::TextButton::buttonColourId, untouched);
    window().update_dirty_state (Refresh::sections | Refresh::notify);
    kf_test::pump_pending();
    EXPECT_EQ (store_colour(), untouched) << "dirty already shown";

    // A slot load stores its values as the reference: the patch is clean.
    ASSERT_TRUE (bar().load_preset (1, false));
    kf_test::pump_pending();
    EXPECT_FALSE (bar().is_dirty());
    EXPECT_EQ (store_colour(), juce::Colour (kel_gui::Presets_UI::clean_colour));
}

// A store makes the editor clean: the sections lose their "*" and the bar its red.
TEST_F (WindowPatchTest, StoreAndStoreToClearTheSectionMarksAndTheBarMark)
{
    struct Case { char const* what; std::function<void()> store; };
    Case const cases[] = {
        { "Store", [this] { bar().buttonClicked (&bar().m_store); } },
        { "Store To", [this] { bar().store_preset (bar().m_current == 3 ? 4 : 3); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        show_an_edit();
        auto* section = dynamic_cast<juce::Component*> (param ("/s1/filter/cutoff").control)
                            ->findParentComponentOfClass<UIComponent_Section>();
        ASSERT_NE (section, nullptr);
        ASSERT_TRUE (section->is_dirty_reported());
        ASSERT_TRUE (window().is_patch_dirty());

        m_dialogs->script (juce::String ("Stored"));   // the name Store To asks for
        c.store();
        kf_test::pump_pending();

        EXPECT_FALSE (section->is_dirty_reported());
        EXPECT_FALSE (window().is_patch_dirty());
        EXPECT_FALSE (bar().is_dirty());
        EXPECT_EQ (bar().m_store_to.findColour (juce::TextButton::buttonColourId),
                   juce::Colour (kel_gui::Presets_UI::clean_colour));
    }
}

// After Store To the number beside Upload names the slot stored into, as the bar does, and an
// Upload then writes that slot on the device, never the slot the patch was stored from.
TEST_F (WindowPatchTest, AfterStoreToUploadNamesAndWritesTheSlotStoredInto)
{
    using Mods = juce::ModifierKeys;

    struct Case
    {
        char const* what;
        Mods keys;              // held as Store To is pressed
        juce::String name;      // typed into the rename box; empty: none opens
    };

    Case const cases[] = {
        { "Store To, then the target picked", {}, {} },
        { "SHIFT+Store To, then the target picked and named", Mods (Mods::shiftModifier), "Stored Twice" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        bar().load_preset (12, false);   // slot 13
        ASSERT_EQ (bar().m_upload_patch_combo.getText(), "13");
        m_params->get_param_ ("/s1/filter/cutoff")->set_val (55);

        juce::ModifierKeys::currentModifiers = c.keys;
        bar().m_store_to.triggerClick();
        kf_test::pump_pending();
        juce::ModifierKeys::currentModifiers = {};
        ASSERT_TRUE (bar().is_storing_to());

        if (c.name.isNotEmpty())
            m_dialogs->script (c.name);

        // Slot 21 picked in the bar's list, as the musician picks it.
        if (auto& combo = bar().m_patch_combo; combo.popup_host == nullptr)
        {
            combo.setSelectedId (21, juce::sendNotificationSync);
        }
        else
        {
            combo.showPopup();
            kf_test::pump_pending();
            combo.selection_clicked (&combo.get_grid(), 20, combo.get_grid().get_items()[20], 0);
        }

        kf_test::pump_pending();
        ASSERT_FALSE (bar().is_storing_to());
        ASSERT_EQ (bar().m_current, 20);

        if (c.name.isNotEmpty())
            EXPECT_EQ (slot (20).get_name (kel_app::Preset_Interface::Name::plain), c.name) << "stored under the typed name";

        EXPECT_EQ (bar().m_patch_num.getText(), "21");
        EXPECT_EQ (bar().m_upload_patch_combo.getText(), "21") << "the number beside Upload";

        exchange();
        m_device->clear_received();
        auto const slot_13_before = m_device->slot_patch (12);
        m_dialogs->clear();
        m_dialogs->script (kf_test::FakeDialogs::Answer (0));   // Upload
        bar().buttonClicked (&bar().m_upload);
        exchange();

        ASSERT_FALSE (m_dialogs->records().empty());
        EXPECT_TRUE (m_dialogs->records().front().text.contains ("overwrite patch 21 on")) << m_dialogs->records().front().text;
        auto const stored = m_device->slot_patch (20);
        ASSERT_EQ (stored.size(), (size_t) kf_test::EmulatedDevice::patch_size);
        EXPECT_EQ (sysex_got(), std::vector<Bytes> ({ header() + Bytes { 0x01, 20, 0x00 } + stored + Bytes { 0xf7 } }));
        EXPECT_EQ (stored[64], 55) << "the editor's cutoff";
        EXPECT_EQ (m_device->slot_patch (12), slot_13_before) << "the slot stored from is left alone";
    }
}

// The envelope curves follow a loaded patch as their dials do, not only a dragged dial.
TEST_F (WindowPatchTest, EnvelopeCurvesFollowALoadedPatch)
{
    auto* page = gui()->get_synth_page (0);
    ASSERT_NE (page, nullptr);
    struct Stage { char const* key; kel_gui::EnvelopeDisplay::Stage stage; };
    Stage const stages[] = {
        { "/s1/env1/attack", kel_gui::EnvelopeDisplay::attack_time },
        { "/s1/env1/decay", kel_gui::EnvelopeDisplay::decay_time },
        { "/s1/env1/sustain", kel_gui::EnvelopeDisplay::sustain_level },
        { "/s1/env1/release", kel_gui::EnvelopeDisplay::release_time },
    };

    // The start-up's own loads and fetches are over before the editor is compared.
    exchange();
    ASSERT_TRUE (kf_test::pump_until ([this] { return ! any_value_shielded() && requests_settled(); }));
    exchange();
    auto const target = bar().m_current == 2 ? 3 : 2;

    // The target slot holds other envelope values than the editor shows: a fast attack, a long
    // decay to a full sustain and a medium release.
    auto& stored = slot (target);
    int const values[] = { 2, 90, 127, 40 };
    for (size_t i = 0; i < std::size (stages); ++i)
        stored.set_val (stages[i].key, (int) param (stages[i].key).val == values[i] ? values[i] + 1 : values[i], false);

    auto& display = page->amp_env.envelope->display;
    // The window lays its pages out after it starts: the graph has a size and a curve first.
    auto const shown = [&] {
        for (auto const& st : stages)
            if ((int) display.values[(size_t) st.stage] != (int) param (st.key).val)
                return false;
        return ! display.getLocalBounds().isEmpty();
    };
    ASSERT_TRUE (kf_test::pump_until (shown));
    auto const before = display.createComponentSnapshot (display.getLocalBounds());
    ASSERT_TRUE (bar().load_preset (target, false));
    // The window's refresh timer moves the dials.
    EXPECT_TRUE (kf_test::pump_until (shown));

    for (auto const& st : stages)
    {
        SCOPED_TRACE (st.key);
        EXPECT_EQ ((int) param (st.key).val, (int) stored.get_val (st.key));
        EXPECT_EQ ((int) display.values[(size_t) st.stage], (int) param (st.key).val);
    }

    // The curve on screen is the new one.
    auto const after = display.createComponentSnapshot (display.getLocalBounds());
    auto differing = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            differing += after.getPixelAt (x, y) != before.getPixelAt (x, y);
    EXPECT_GT (differing, 100) << "the graph is drawn again";
    kf_test::save_png (page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f), "envelopes_after_load.png");
}

TEST_F (WindowPatchTest, ClearDirtyRefreshesEverythingWithNotice)
{
    mark_all_clean();
    window().update_dirty_state (Refresh::sections | Refresh::notify);
    kf_test::pump_pending();
    make_dirty();
    auto const before = window().get_dirty_refreshes();
    window().clear_dirty (true);
    kf_test::pump_pending();
    EXPECT_GT (window().get_dirty_refreshes(), before);
    EXPECT_TRUE (bar().is_dirty());
}

//==============================================================================================
// Patch events

// The generic window's rules (the Reruzov window hands the name to the page in view instead).
TEST_F (WindowPatchTest, PresetChangedAndRenamedSetTheLabelByKind)
{
    auto const own = bar().m_presets->get_sysex_cat();
    auto const other = own + 7;
    auto const current_index = app()->get_presets()->get_current();
    auto const other_index = current_index == 3 ? 4 : 3;
    auto& label = status().get_name_label();

    struct Case { char const* what; int kind; int index; bool label_set; bool refreshed; };
    Case const changed[] = {
        { "kind -1, edit buffer", -1, -1, true, true },
        { "own kind, current slot", own, current_index, true, false },
        { "own kind, another slot", own, other_index, true, true },
        { "other kind, another slot", other, other_index, false, true },
    };

    for (auto const& c : changed)
    {
        SCOPED_TRACE (c.what);
        label.setText ("before", juce::dontSendNotification);
        auto const refreshes = window().get_dirty_refreshes();
        window().MainGUI_Base::preset_changed (c.kind, c.index, "Changed", false);
        EXPECT_EQ (label.getText(), c.label_set ? "Changed" : "before");
        EXPECT_EQ (window().get_dirty_refreshes() > refreshes, c.refreshed);
    }

    struct Rename_Case { int kind; bool label_set; };

    for (auto const& c : { Rename_Case { -1, false }, Rename_Case { own, true }, Rename_Case { other, false } })
    {
        SCOPED_TRACE (c.kind);
        label.setText ("before", juce::dontSendNotification);
        auto const refreshes = window().get_dirty_refreshes();
        window().MainGUI_Base::preset_renamed (c.kind, 0, "Renamed");
        EXPECT_EQ (label.getText(), c.label_set ? "Renamed" : "before");
        EXPECT_EQ (window().get_dirty_refreshes(), refreshes) << "a rename refreshes nothing";
    }
}

TEST_F (WindowPatchTest, InternalSelectionPostsTheLoadThenTheNameReload)
{
    Recording_Bank bank;

    for (int i = 0; i < 4; ++i)
        bank.add (new kel_midi::Preset (m_hub, i, "Slot " + juce::String (i), "Patch"), false);

    bar().m_presets = &bank;
    bar().names_wait_for_window = false;   // as after the window's first paint

    window().pb_internal_selection (2, false, true);
    EXPECT_TRUE (bank.log.empty()) << "posted: nothing runs inside the event";
    kf_test::pump_pending();
    EXPECT_EQ (bank.log, (std::vector<juce::String> { "load 2", "names" }));
    EXPECT_EQ (bar().m_current, 2);
    EXPECT_EQ (bar().m_pending, -1);

    // -1: the slot the bar remembers.
    bank.log.clear();
    window().pb_internal_selection (-1, false, true);
    kf_test::pump_pending();
    EXPECT_EQ (bank.log, (std::vector<juce::String> { "load 2", "names" }));

    bank.log.clear();
    window().pb_internal_selection (1, false, false);
    kf_test::pump_pending();
    EXPECT_EQ (bank.log, std::vector<juce::String> { "load 1" });

    // Swapping reloads the names at once, then loads the target and reloads the names again.
    bank.log.clear();
    window().pb_swap_presets (0, 3);
    EXPECT_EQ (bank.log, std::vector<juce::String> { "names" });
    kf_test::pump_pending();
    EXPECT_EQ (bank.log, (std::vector<juce::String> { "names", "load 3", "names" }));
    EXPECT_EQ (bar().m_current, 3);
    bar().m_presets = m_bank;
}

TEST_F (WindowPatchTest, InternalSelectionWithSendLoadsAndSendsTheSlot)
{
    m_device->clear_received();
    window().pb_internal_selection (5, true, false);
    EXPECT_TRUE (sysex_got().empty());
    exchange();
    EXPECT_EQ (bar().m_current, 5);
    EXPECT_EQ (m_bank->get_current(), 5);
    EXPECT_FALSE (sysex_got().empty()) << "the slot went to the device";
}

TEST_F (WindowPatchTest, StorageSelectionLoadsTheFileAndShowsItsEntry)
{
    // The Reruzov window shows a loaded patch's name through the page of the part in view.
    kf_test::release_real_pages (*gui());
    kf_test::FilterPage page (*gui(), 0);
    gui()->synth_pages.push_back (&page);
    use_custom_lists (true);
    Bar_Listener heard;
    status().add_listener (&heard);
    auto entry = stored_entry ("Stored Pad");
    entry.category = 3;
    entry.genre = -1;

    struct Case { int rating; int item; };

    for (auto const& c : { Case { 0, 4 }, Case { 4, 0 }, Case { -1, 5 } })
    {
        SCOPED_TRACE (c.rating);
        status().get_name_label().setText ("before", juce::dontSendNotification);
        status().get_rating_combo().setSelectedId (0, juce::dontSendNotification);
        entry.rating = c.rating;
        window().pb_storage_selection (&entry, true);
        EXPECT_EQ (status().get_name_label().getText(), "Stored Pad");
        EXPECT_EQ (bar().m_current_name, "Stored Pad");
        EXPECT_EQ (status().get_category_combo().getSelectedItemIndex(), 3);
        EXPECT_EQ (status().get_genre_combo().getSelectedItemIndex(), 0) << "no genre: the first item";
        EXPECT_EQ (status().get_rating_combo().getSelectedItemIndex(), c.item);
    }

    // Read only: the window shows nothing new.
    status().get_name_label().setText ("before", juce::dontSendNotification);
    window().pb_storage_selection (&entry, false);
    EXPECT_EQ (status().get_name_label().getText(), "before");

    // A file that is gone leaves the window as it was.
    auto gone = entry;
    gone.path = juce::File (entry.path).getSiblingFile ("Gone.xml").getFullPathName();
    window().pb_storage_selection (&gone, true);
    window().pb_storage_selection (nullptr, true);
    EXPECT_EQ (status().get_name_label().getText(), "before");

    kf_test::pump_pending();
    EXPECT_TRUE (heard.heard.empty()) << "selected without notification";
    status().remove_listener (&heard);
}

// A patch the bar loads reaches an OSC peer too: one bundle with the shown part's remote
// parameters at the loaded patch's values, none of the other part's. The application marks no
// parameter as remote, so a few are marked here as a remote set would mark them.
TEST_F (WindowPatchTest, ABarLoadSendsTheShownPartsRemoteParametersOverOsc)
{
    kf_test::Osc_Peer peer;
    ASSERT_NE (peer.port, 0);
    auto& osc = *m_hub->get_osc();
    ASSERT_TRUE (kf_test::connect_to_peer (osc, peer));
    kf_test::pump_pending();

    // Unmarked, a load sends no bundle.
    ASSERT_TRUE (bar().load_preset (2, true));
    kf_test::pump_pending();
    EXPECT_TRUE (peer.bundles.empty());

    juce::StringArray const keys { "/s1/filter/cutoff", "/s1/filter/res", "/s2/filter/cutoff" };
    auto& target = slot (3);
    for (int i = 0; i < keys.size(); ++i)
    {
        auto& p = param (keys[i]);
        p.osc_active = true;
        p.osc_address = keys[i];
        target.set_val (keys[i], p.min + 10 + 7 * i, false);
    }

    ASSERT_TRUE (bar().load_preset (3, true));
    ASSERT_TRUE (peer.wait_bundles (1));
    std::map<juce::String, float> got;
    for (auto const& m : peer.bundles.back())
        got[m.address] = m.args.empty() ? -1.0f : m.args[0];

    ASSERT_EQ (got.size(), 2u) << "synth 1's two, not synth 2's";
    for (auto const* key : { "/s1/filter/cutoff", "/s1/filter/res" })
    {
        SCOPED_TRACE (key);
        auto const& p = param (key);
        EXPECT_NEAR (got[osc.get_prefix() + key], (target.get_val (key, -1, "s") - p.min) / (double) (p.max - p.min), 1e-4);
    }

    for (auto const& key : keys)
        param (key).osc_active = false;
    osc.set_enabled (false);
}

// The bar's slot and bank grids drop down over the whole window, hidden until opened.
TEST_F (WindowPatchTest, TheBarsGridsDropDownOverTheWindow)
{
    for (auto* combo : { &bar().m_upload_patch_combo, &bar().m_banks_combo, &bar().m_upload_bank_combo })
    {
        SCOPED_TRACE (combo->getName());
        EXPECT_EQ (combo->get_grid().getParentComponent(), &window());
        EXPECT_FALSE (combo->get_grid().isVisible());
        EXPECT_EQ (combo->popup_host, &window());
    }
}

// The upload slot grid's cells are 50 pixels wide whatever their numbers' widths (they were
// narrowed to the width of "64").
TEST_F (WindowPatchTest, TheUploadSlotGridsCellsAreFiftyWide)
{
    auto& combo = bar().m_upload_patch_combo;
    combo.showPopup();
    kf_test::pump_pending();
    auto& grid = combo.get_grid();
    ASSERT_TRUE (grid.isVisible());
    auto cells = 0;

    for (auto* cell : grid.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (cell); label != nullptr && label->isVisible() && label->getText().isNotEmpty())
        {
            ++cells;
            EXPECT_NEAR (label->getWidth(), 50, 1) << label->getText();   // the grid spreads its spare pixels
        }

    EXPECT_GT (cells, 0);
    combo.close_popup();
}

// The patch selector's grid takes the shape of its form factor: 8 columns and up to 20 rows on
// the desktop, 4 columns (6 from 65 patches) and up to 24 rows on tablets, 4 columns and up to
// 12 rows on phones; further patches go to further pages.
TEST_F (WindowPatchTest, ThePatchGridTakesItsFormFactorsShape)
{
    struct Case
    {
        char const* form;
        bool tablet, phone;
        int cells;
        int pages;   // 0: all on one page, without arrows
    };

    auto& state = kel_app::AppState::m_tablet;
    auto& phone = kel_app::AppState::m_phone;
    auto const saved = std::make_pair (state, phone);

    for (auto const& c : { Case { "desktop", false, false, 8 * 8, 0 }, Case { "tablet", true, false, 4 * 16, 0 },
                           Case { "phone", false, true, 4 * 12, 2 } })
    {
        SCOPED_TRACE (c.form);
        state = c.tablet;
        phone = c.phone;
        bar().set_preset_names (true);
        auto& grid = bar().m_patch_combo.get_grid();
        EXPECT_EQ (grid.get_num_cells(), c.cells);
        EXPECT_EQ (grid.get_page_count(), c.pages);
    }

    state = saved.first;
    phone = saved.second;
    bar().set_preset_names (true);
}

// "Table" turns the patches screen on, and off with the next press.
TEST_F (WindowPatchTest, TableTurnsThePatchesScreenOnAndOff)
{
    bar().buttonClicked (&bar().m_tablet);
    EXPECT_TRUE (bar().patch_view);
    EXPECT_TRUE (kel_gui::presets_use_tablet_browser);
    EXPECT_EQ (bar().getBounds(), window().getLocalBounds()) << "the bar fills the window";

    bar().buttonClicked (&bar().m_tablet);
    EXPECT_FALSE (bar().patch_view);
}

TEST_F (WindowPatchTest, TheOrganiserLocksThePageThePatchBarAndTheSelector)
{
    Fake_Page pages[] = { Fake_Page (m_params), Fake_Page (m_params) };
    window().synth_pages = { &pages[0], &pages[1] };

    window().pb_showing_organise (true);
    EXPECT_FALSE (pages[0].enabled) << "the page shown";
    EXPECT_TRUE (pages[1].enabled);
    EXPECT_FALSE (bar().isEnabled());
    EXPECT_FALSE (window().get_main_selector()->isEnabled());
    ASSERT_NE (window().get_organiser(), nullptr);
    EXPECT_EQ (window().get_organiser()->results_list.get_items().size(), m_bank->size()) << "filled as it opens";

    window().pb_showing_organise (false);
    EXPECT_TRUE (pages[0].enabled);
    EXPECT_TRUE (bar().isEnabled());
    EXPECT_TRUE (window().get_main_selector()->isEnabled());
}

TEST_F (WindowPatchTest, AParameterUpdateReachesTheFirstSectionOfItsNumber)
{
    auto& p = param ("/s1/filter/cutoff");
    auto const number = p.get_ui_section();
    ASSERT_NE (number, -1);
    kf_test::release_real_pages (*gui());
    Recording_Section first (app(), "First", number), second (app(), "Second", number), other (app(), "Other", number + 1);

    window().pl_parameter_updated (&p);
    EXPECT_EQ (first.updates, std::vector<kel_app::Parameter_Interface const*> { &p });
    EXPECT_TRUE (second.updates.empty());
    EXPECT_TRUE (other.updates.empty());

    // Without a section, or for a section no one registered: nothing.
    kel_midi::Parameter lone ("test/lone", 0);
    window().pl_parameter_updated (&lone);
    lone.ui_section = 4321;
    window().pl_parameter_updated (&lone);
    EXPECT_EQ (first.updates.size(), 1u);

    // From another thread (host automation, a modulator) it is handed to the message thread.
    std::thread automation ([this, &p] { window().pl_parameter_updated (&p); });
    automation.join();
    EXPECT_EQ (first.updates.size(), 1u) << "no section is touched on that thread";
    kf_test::pump_pending();
    ASSERT_EQ (first.updates.size(), 2u);
    EXPECT_TRUE (first.on_message_thread[1]);

    // A value the registry changes off the message thread takes the same way.
    std::thread modulator ([&p] { p.set_val ((int) p.val == 20 ? 21 : 20, kel_midi::Set::no_dirty_notice); });
    modulator.join();
    kf_test::pump_pending();
    ASSERT_EQ (first.updates.size(), 3u);
    EXPECT_TRUE (first.on_message_thread[2]);
}

//==============================================================================================
// Attributes

TEST_F (WindowPatchTest, StatusBarChangesTakeTheCustomOrTheParameterRoute)
{
    auto& state = app()->get_app_state();
    auto const name = current().get_name (kel_app::Preset_Interface::Name::plain);
    auto const current_index = m_bank->get_current();
    auto& twin = slot (current_index == 7 ? 8 : 7);
    twin.set_name (name, Rename::name_only);
    auto& category = param (m_bank->get_category_param_name());

    struct Case { char const* what; bool browse; bool custom; bool custom_route; };
    Case const cases[] = {
        { "browse and custom lists", true, true, true },
        { "custom lists without browse", false, true, false },
        { "browse without custom lists", true, false, false },
    };
    int value = 2;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        ++value;
        state.set_switch ("has_patch_browse", c.browse);
        use_custom_lists (c.custom);
        auto const before = (int) category.val;

        window().category_updated (value);
        window().genre_updated (value - 1);

        if (c.custom_route)
        {
            for (auto* patch : { &current(), &twin })
            {
                EXPECT_EQ (patch->get_category (false), value);
                EXPECT_EQ (patch->get_genre (false), value - 1);
            }

            EXPECT_EQ ((int) category.val, before);
        }
        else
        {
            EXPECT_EQ ((int) category.val, value);
            EXPECT_NE (current().get_category (false), value);
        }
    }

    state.set_switch ("has_patch_browse", true);
    window().rating_updated (1);
    EXPECT_EQ (current().get_rating(), 1);
    EXPECT_EQ (twin.get_rating(), 1) << "every patch of that name";
}

TEST_F (WindowPatchTest, OutOfRangeAttributesAreRefused)
{
    use_custom_lists (true);
    window().category_updated (2);
    window().rating_updated (3);
    auto const categories = db().get_categories().size();

    for (int bad : { 5, -1, 99 })
        window().rating_updated (bad);

    EXPECT_EQ (current().get_rating(), 3) << "an empty rating combo's 5 never reaches the file";

    for (int bad : { categories, -2 })
        window().category_updated (bad);

    EXPECT_EQ (current().get_category (false), 2);
    window().category_updated (-1);
    EXPECT_EQ (current().get_category (false), -1) << "-1 is none";

    // The parameter keeps its range.
    use_custom_lists (false);
    auto& category = param (m_bank->get_category_param_name());
    window().category_updated (4);
    window().category_updated (category.max + 1);
    EXPECT_EQ ((int) category.val, 4);

    // The browser's out-of-range values select nothing.
    use_custom_lists (true);
    window().pb_category_updated (-1, 1);
    window().pb_rating_updated (-1, 2);
    window().pb_category_updated (-1, categories);
    window().pb_rating_updated (-1, 5);
    window().pb_rating_updated (-1, -1);
    EXPECT_EQ (status().get_category_combo().getSelectedItemIndex(), 1);
    EXPECT_EQ (status().get_rating_combo().getSelectedItemIndex(), 2);
}

TEST_F (WindowPatchTest, BrowserChangesSelectTheComboItemsWithoutCallingBack)
{
    use_custom_lists (true);
    Bar_Listener heard;
    status().add_listener (&heard);
    auto const remembered = bar().m_current;
    ASSERT_NE (remembered, -1);
    auto const rating = current().get_rating();
    auto& combos = status();

    window().pb_category_updated (-1, 2);
    window().pb_genre_updated (remembered, 1);
    window().pb_rating_updated (-1, 4);
    EXPECT_EQ (combos.get_category_combo().getSelectedItemIndex(), 2);
    EXPECT_EQ (combos.get_genre_combo().getSelectedItemIndex(), 1);
    EXPECT_EQ (combos.get_rating_combo().getSelectedItemIndex(), 0);
    window().pb_rating_updated (remembered, 0);
    EXPECT_EQ (combos.get_rating_combo().getSelectedItemIndex(), 4);

    // Another slot than the one on screen changes nothing.
    window().pb_category_updated (remembered + 1, 5);
    window().pb_rating_updated (remembered + 1, 2);
    EXPECT_EQ (combos.get_category_combo().getSelectedItemIndex(), 2);
    EXPECT_EQ (combos.get_rating_combo().getSelectedItemIndex(), 4);

    // Without custom lists the category and genre combos are left alone; the rating is not.
    use_custom_lists (false);
    combos.get_category_combo().setSelectedItemIndex (0, juce::dontSendNotification);
    window().pb_category_updated (-1, 4);
    window().pb_genre_updated (-1, 4);
    window().pb_rating_updated (-1, 3);
    EXPECT_EQ (combos.get_category_combo().getSelectedItemIndex(), 0);
    EXPECT_EQ (combos.get_rating_combo().getSelectedItemIndex(), 1);

    kf_test::pump_pending();
    EXPECT_TRUE (heard.heard.empty());
    EXPECT_EQ (current().get_rating(), rating) << "nothing came back into the patch";
    status().remove_listener (&heard);
}

//==============================================================================================
// Screenshot

TEST_F (WindowPatchTest, ScreenshotShowsTheDirtyMarkOnThePatchBar)
{
    auto& w = window();
    show_an_edit();
    ASSERT_TRUE (bar().is_dirty());

    // The status bar with the compact patch bar: Store shows the dirty mark in dark red.
    auto const strip = w.getLocalArea (&status(), status().getLocalBounds());
    ASSERT_FALSE (strip.isEmpty());
    auto const image = w.createComponentSnapshot (strip, true, 1.0f);
    kf_test::save_png (image, "patch_dirty_bar.png");

    auto& store = bar().m_store;
    ASSERT_TRUE (store.isVisible() && bar().isVisible() && w.isParentOf (&store));
    auto const area = w.getLocalArea (&store, store.getLocalBounds()).reduced (3) - strip.getPosition();
    EXPECT_GT (kf_test::pixels_of_hue (image, area, juce::Colour (kel_gui::Presets_UI::modified_colour)),
               area.getWidth() * area.getHeight() / 3);
}

// The compact patch bar in the status bar, then the full one after its arrow; a Store turns the
// dirty mark off; "Audition" opens the audition panel over the window.
TEST_F (WindowPatchTest, ScreenshotsOfTheBarsFormsTheStoreMarkAndTheAuditionPanel)
{
    auto& w = window();
    show_an_edit();
    ASSERT_TRUE (bar().is_dirty());
    ASSERT_TRUE (bar().m_minimal);

    auto const strip = [&] { return w.getLocalArea (&status(), status().getLocalBounds()); };
    auto const shoot = [&] (juce::String const& name)
    {
        auto const image = w.createComponentSnapshot (strip(), true, 1.0f);
        kf_test::save_png (image, name);
        return image;
    };
    auto const inside_strip = [&] (juce::Component& c)
    {
        return ! c.isVisible() || strip().contains (w.getLocalArea (&c, c.getLocalBounds()));
    };

    auto const shown = [&]
    {
        juce::StringArray names;

        for (auto* child : bar().getChildren())
            if (child->isVisible() && child->getWidth() > 0)
                names.add (child->getName());

        return names;
    };

    shoot ("patchbar_minimal.png");
    auto const compact = shown();
    EXPECT_FALSE (compact.contains ("Load Bank"));

    // The arrow: the full bar, with the file buttons, every shown control inside the strip.
    bar().m_expand.setToggleState (true, juce::dontSendNotification);
    bar().buttonClicked (&bar().m_expand);
    kf_test::pump_pending();
    EXPECT_TRUE (bar().is_expanded());
    EXPECT_TRUE (bar().m_expand.getProperties().contains ("left_arrow"));
    EXPECT_FALSE (bar().m_expand.getProperties().contains ("right_arrow"));
    EXPECT_GT (shown().size(), compact.size());
    // The full bar takes the room of the patch details it hides.
    EXPECT_TRUE (shown().contains ("Load Bank")) << shown().joinIntoString (",");
    EXPECT_FALSE (status().get_category_combo().isShowing());

    for (auto* child : bar().getChildren())
        EXPECT_TRUE (inside_strip (*child)) << child->getName();

    shoot ("patchbar_full.png");

    // Store: the slot takes the editor and the mark turns clean.
    bar().buttonClicked (&bar().m_store);
    kf_test::pump_pending();
    EXPECT_FALSE (bar().is_dirty());
    auto const stored = shoot ("patchbar_stored.png");
    auto& store = bar().m_store;
    auto const area = w.getLocalArea (&store, store.getLocalBounds()).reduced (3) - strip().getPosition();
    EXPECT_GT (kf_test::pixels_near (stored, area, juce::Colour (kel_gui::Presets_UI::clean_colour), 16),
               area.getWidth() * area.getHeight() / 3);

    bar().m_expand.setToggleState (false, juce::dontSendNotification);
    bar().buttonClicked (&bar().m_expand);
    EXPECT_EQ (shown(), compact);

    // Audition: the panel opens over the window with the bank's page of slots, each name whole
    // (the longest the device keeps, 16 characters, in the last slot).
    slot (63).set_name ("Wide Analog Bras", kel_app::Preset_Interface::Rename::name_only);
    bar().buttonClicked (&bar().m_audition);
    kf_test::pump_pending();
    auto* panel = w.get_audition();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->isCurrentlyModal());
    EXPECT_EQ (panel->title_label.getText(), "Audition Patches");
    EXPECT_EQ (panel->slot_labels[0]->getText(), "1: " + slot (0).get_name (kel_app::Preset_Interface::Name::plain));
    EXPECT_TRUE (w.getLocalBounds().contains (panel->getBounds()));
    EXPECT_FALSE (panel->bank_selector.isVisible()) << "one bank: no bank choice";

    // Its file browser lists the bank's own patch files: one patch dump's size, the bank's type.
    auto const* layout = m_layer->get_buffers().get (m_bank->get_sysex_cat(), 0);
    ASSERT_NE (layout, nullptr);
    ASSERT_NE (panel->file_browser, nullptr);
    EXPECT_EQ (panel->file_browser->get_filter().syx_size, layout->get_dump_size());
    EXPECT_EQ (panel->file_browser->get_filter().type_name, m_bank->get_name() + "-" + m_bank->get_patch_name());
    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), "tools_audition.png");
    EXPECT_EQ (panel->slot_labels[63]->getText(), "64: Wide Analog Bras");
    EXPECT_EQ (kf_test::cut_texts (*panel), juce::StringArray());

    // Escape closes it.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    kf_test::pump_pending();
    EXPECT_FALSE (panel->isVisible());
}

// The window takes drags from the patch browser and the organiser, and only those.
TEST_F (WindowPatchTest, WindowAcceptsDragsFromTheBrowsersOnly)
{
    struct Case
    {
        char const* description;
        bool accepted;
    };

    for (auto const& c : { Case { "PresetBrowser", true }, Case { "PresetBrowser 3", false }, Case { "PresetOrganiser", true },
                           Case { "Preset", false }, Case { "Audition", false }, Case { "", false } })
    {
        SCOPED_TRACE (c.description);
        juce::DragAndDropTarget::SourceDetails const details (juce::var (c.description), nullptr, {});
        EXPECT_EQ (window().isInterestedInDragSource (details), c.accepted);
        window().itemDropped (details);   // handed on or refused; nothing breaks either way
    }
}

//==============================================================================================
// The generic window: section names, value listeners, post-fetch and hand-overs that outlive it

class WindowPatchGenericTest : public ::testing::Test
{
protected:
    ~WindowPatchGenericTest() override { fixture.window.reset(); }

    kf_test::Window_Fixture fixture;
};

TEST_F (WindowPatchGenericTest, SectionNamesComeFromTheFirstRegisteredSection)
{
    auto& w = fixture.build();
    Recording_Section filter (&fixture.app, "Filter", 77), shadow (&fixture.app, "Shadow", 77),
        macro (&fixture.app, "Macro Section", 1027);

    EXPECT_EQ (w.get_section_name (77, false), "Filter");
    EXPECT_EQ (w.get_section_name (1027, false), "VMacro");
    EXPECT_EQ (w.get_section_name (1024, false), "VMacro");
    EXPECT_EQ (w.get_section_name (1031, false), "VMacro");
    EXPECT_EQ (w.get_section_name (1032, false), "Unknown");
    EXPECT_EQ (w.get_section_name (-1, false), "Unknown");
}

TEST_F (WindowPatchGenericTest, ValueListenersFollowTheControlKindsAndGoAgain)
{
    auto& w = fixture.build();
    Recording_Section section (&fixture.app, "Values", 3);
    auto* slider = new kel_gui::MySlider ("Slider");
    auto* labelled = new kel_gui::LabelSlider ("Labelled", false, nullptr);
    auto* combo = new kel_gui::MyCombo ("Combo");
    auto* button = new kel_gui::MyTextButton ("Button");
    auto* multi = new kel_gui::LabelMultiCombo ("Multi");
    auto* label = new juce::Label ("Label");
    slider->setRange (0, 100, 1);
    labelled->slider.setRange (0, 100, 1);

    for (auto* box : { static_cast<juce::ComboBox*> (combo), static_cast<juce::ComboBox*> (&multi->combo) })
    {
        box->addItem ("a", 1);
        box->addItem ("b", 2);
    }

    section.add (slider);
    section.add (nullptr);   // an empty entry
    section.add (labelled);
    section.add (combo);
    section.add (button);
    section.add (multi);
    section.add (label);

    auto change_all = [&] (int v)
    {
        slider->setValue (v, juce::dontSendNotification);
        labelled->slider.setValue (v, juce::dontSendNotification);
        combo->setSelectedId (v % 2 + 1, juce::dontSendNotification);
        button->setToggleState (v % 2 == 1, juce::dontSendNotification);
        multi->combo.setSelectedId (v % 2 + 1, juce::dontSendNotification);
        label->getTextValue() = juce::String (v);
        kf_test::pump_pending();
    };

    change_all (1);
    EXPECT_TRUE (section.values_heard.empty()) << "nothing attached yet";

    w.add_value_listeners();
    w.add_value_listeners();   // a second attach adds nothing
    change_all (2);
    EXPECT_EQ (section.values_heard, (std::vector<int> { 0, 2, 3, 4, 5 })) << "one per listed kind, once";

    section.values_heard.clear();
    w.remove_value_listeners();
    change_all (3);
    EXPECT_TRUE (section.values_heard.empty());
}

TEST_F (WindowPatchGenericTest, PostFetchRunsLaterOnEveryPanelInListOrder)
{
    auto& w = fixture.build();
    std::vector<juce::String> log;
    auto b = std::make_unique<Fetch_Panel> (&fixture.app, "B", log);
    auto a = std::make_unique<Fetch_Panel> (&fixture.app, "A", log);

    w.do_post_fetch();
    EXPECT_TRUE (log.empty()) << "the call returns at once";
    kf_test::pump_pending();
    EXPECT_EQ (log, (std::vector<juce::String> { "B", "A" }));

    // A panel that goes before the job runs is skipped; a window that goes takes the job along.
    log.clear();
    w.do_post_fetch();
    b.reset();
    kf_test::pump_pending();
    EXPECT_EQ (log, std::vector<juce::String> { "A" });

    log.clear();
    fixture.window->do_post_fetch();
    a.reset();
    fixture.window.reset();
    kf_test::pump_pending();
    EXPECT_TRUE (log.empty());
}

TEST_F (WindowPatchGenericTest, AHandOverFromAnotherThreadIsDroppedWhenTheWindowWent)
{
    auto& w = fixture.build();
    auto section = std::make_unique<Recording_Section> (&fixture.app, "Lone", 12);
    kel_midi::Parameter lone ("test/lone", 0);
    lone.ui_section = 12;

    std::thread first ([&w, &lone] { w.pl_parameter_updated (&lone); });
    first.join();
    kf_test::pump_pending();
    ASSERT_EQ (section->updates.size(), 1u);

    std::thread late ([&w, &lone] { w.pl_parameter_updated (&lone); });
    late.join();
    section.reset();
    fixture.window.reset();
    kf_test::pump_pending();   // the queued hand-over finds no window
    SUCCEED();
}

} // namespace
