// The controller's whole state (settings, bank, window) and the host's state of an instance
// (edit buffer, ports, favourites), written and read back.

#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/StubSysexProcessor.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kel_midi::Preset;
using Restore = kel_audio_app::AudioApp_Base::Restore;

// A window that keeps one number of its own in the whole state.
class Window : public kf_test::Test_Window
{
public:
    using Test_Window::Test_Window;

    // Writes one child tagged Window whose attribute is the page. The tag-order checks below look
    // for this name, and restore() finds its number under it.
    void store (juce::XmlElement& element) override { element.createNewChildElement ("Window")->setAttribute ("page", page); }

    // A state without a Window element leaves the page as it was, so a test that expects a new
    // page proves the element was there. An element without the attribute would set the page to 0.
    void restore (juce::XmlElement const& element) override
    {
        if (auto const* window = element.getChildByName ("Window"))
            page = window->getIntAttribute ("page");
    }

    int page = 0;
};

// A sysex layer that records which images it is asked to send.
class Recording_Sysex : public kf_test::StubSysexProcessor
{
public:
    using StubSysexProcessor::StubSysexProcessor;

    // Notes the image by its type and index and drops the bytes, so the tests can count and
    // identify sends but say nothing of their content. Returning true reports each send as done.
    bool send_sysex_buf (int type, int index, juce::uint8 const*, int) override
    {
        sent.emplace_back (type, index);
        return true;
    }

    // Pairs of type and index in the order of the calls. The layout that add_sysex_layer() adds
    // shows up here as { 1, 0 }.
    std::vector<std::pair<int, int>> sent;
};

// Records the order in which the hub's listeners hear of a state change.
struct Order_Listener : kel_midi::MIDIProcessor::Listener
{
    // The log is held by reference so that several listeners write into one list, and their order
    // can be read from it. The list must outlive the listeners.
    Order_Listener (std::vector<int>& log, int id) : m_log (log), m_id (id) {}
    void midi_processor_state_changed (kel_midi::MIDIProcessor*) override { m_log.push_back (m_id); }

    std::vector<int>& m_log;
    int m_id;
};

// A controller with a device-less hub, a bank of four slots with three patches and an edit
// buffer, and the settings file the test gives it.
class State_App : public kel_audio_app::AudioApp_Base
{
public:
    // parts() runs before the base class exists, which is why it is static and touches no member.
    // The body then fills in what needs a finished base: first the hub, then the presets that are
    // built with it.
    explicit State_App (juce::PropertiesFile* settings) : AudioApp_Base (parts())
    {
        // The hub has to be in place before the loops and calls below, since get_hub() is handed
        // to each preset as it is made.
        set_midi_proc (new kf_test::TestHub (this));
        m_presets->midi_proc = get_hub();

        // The number is read from the bank's size before the add, so the three patches get 0, 1
        // and 2 and slot 3 of the bank stays unfilled.
        for (auto const* name : { "Lead", "Bass", "Pad" })
            m_presets->add (new Preset (get_hub(), m_presets->size(), name, "Patch"), false);

        // The edit buffer carries index -1, as it is no slot of the bank, and is marked temporary
        // before the bank gets it.
        auto* edit = new Preset (get_hub(), -1, "Edit", "Patch");
        edit->temporary = true;
        m_presets->set_temp_preset (0, edit);

        // With no settings file load_settings() is not called at all. That differs from calling it
        // with null, which would switch the state to memory mode.
        if (settings != nullptr)
            m_app_state->load_settings (settings);
    }

    // Nothing is built here. A test that wants a window calls add_window(), and one that does not
    // can check that the state then has no Window element.
    void create_gui (bool) override {}
    int get_current_preset() const override { return current; }
    // Keeps the history as well as the number, so a test can tell a call that sets the same number
    // again from no call.
    void set_current_preset (int index) override { set_calls.push_back (index); current = index; }

    // The window is handed to the controller the way a real main window is, through
    // set_main_gui(), and the reference lets a test set or read its page.
    Window& add_window()
    {
        auto* window = new Window (this);
        set_main_gui (window);
        return *window;
    }

    // Puts a new recording layer into the hub. The flag decides whether it has a buffer for type
    // 1, index 0: with it a restored edit buffer can be sent, without it the restore has to wait.
    // A second call with true plays the part of a layout that arrives later.
    Recording_Sysex& add_sysex_layer (bool with_patch_layout)
    {
        auto* layer = new Recording_Sysex (get_hub());
        get_hub()->set_sysex_processor (layer, true);

        if (with_patch_layout)
            layer->get_buffers().add (1, 0);

        return *layer;
    }

    // The result of the cast is dereferenced unchecked, so the index must be a slot that holds a
    // Preset: 0 to 2 after the constructor.
    Preset& slot (int index) { return *dynamic_cast<Preset*> (m_presets->get (index, kel_midi::Presets::Lookup::in_memory)); }
    Preset& edit_buffer() { return *dynamic_cast<Preset*> (m_presets->get_temp_preset (0)); }
    kel_midi::Presets& plugin_favourites() { return *m_plugin_favourites; }
    kel_app::AppState& state() { return *m_app_state; }
    void set_ext_app (bool on) { m_is_ext_app = on; }
    bool has_loaded_state() const { return m_has_plugin_loaded_state; }

    // Starts at 2 and not 0, so that a stored current_preset of 2 shows that the number came from
    // get_current_preset() and is not a default.
    int current = 2;
    std::vector<int> set_calls;

private:
    // Builds what the base constructor needs. It has to be static because it is called in the
    // initialiser list, before there is an object to call it on.
    static Parts parts()
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = kf_test::make_test_platform().platform;
        // Four slots, so valid programs are 0 to 3. The plugin state test takes 3 as the last good
        // number and 4 as the first bad one.
        parts.presets = new kel_midi::Presets ({ "Bank", "Patch", "Patches" }, 4, 1, -1);
        return parts;
    }
};

// Lists the direct children in document order without going deeper, so comparing with a fixed list
// checks the order of the parts as well as their presence.
juce::StringArray child_tags (juce::XmlElement const& element)
{
    juce::StringArray tags;

    for (auto const* child : element.getChildIterator())
        tags.add (child->getTagName());

    return tags;
}

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A text that
// does not parse is reported and comes back as null, and the callers dereference it, so the texts
// given must be well formed.
std::unique_ptr<juce::XmlElement> parse (char const* text)
{
    auto xml = juce::parseXML (juce::String (text));
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

// Gives each test two settings files in a temporary home, so that a source and a target controller
// do not share values: whatever turns up in B must have travelled through the XML.
class AppStateIOTest : public kf_test::TempHomeTest
{
protected:
    // Opens a file by name with a fresh object that reads what is on disk. Calling it again for a
    // name in use is therefore a check of what was really written, not of what another object
    // holds in memory.
    std::unique_ptr<juce::PropertiesFile> open_settings (juce::String const& name)
    {
        auto file = std::make_unique<juce::PropertiesFile> (
            kel_app::App_Base::make_properties_options (name, ".properties", kel_platform::XdgPaths()));
        // Saving right away puts the file on disk even when it has no values yet, so the
        // controllers here start from an existing file.
        file->save();
        return file;
    }

    // The settings file's names and values as they lie on disk, in the file's order: XML of
    // VALUE elements, each with its name and val, which the settings file reads back as they
    // are. (Reading it back through a settings file looks each name up among all before it.)
    struct Saved
    {
        juce::StringArray keys, values;
    };

    // Reads the XML directly, so order and duplicates are seen as written. If the file does not
    // parse, the failure is recorded and an empty Saved is returned.
    static Saved saved_settings (juce::String const& name)
    {
        // Takes the same options as open_settings(), so both arrive at the same path for the same
        // name.
        auto const file = kel_app::App_Base::make_properties_options (name, ".properties", kel_platform::XdgPaths())
                              .getDefaultFile();
        auto const xml = juce::parseXML (file);
        Saved saved;
        EXPECT_NE (xml, nullptr) << file.getFullPathName();

        if (xml != nullptr)
            for (auto const* value : xml->getChildWithTagNameIterator ("VALUE"))
            {
                saved.keys.add (value->getStringAttribute ("name"));
                saved.values.add (value->getStringAttribute ("val"));
            }

        return saved;
    }

    // Member initialisers run after the base class is constructed, so the temporary home is set up
    // before these two files are opened in it.
    std::unique_ptr<juce::PropertiesFile> settings_a = open_settings ("A");
    std::unique_ptr<juce::PropertiesFile> settings_b = open_settings ("B");
};

//==============================================================================
TEST_F (AppStateIOTest, WholeStateRoundTripsSettingsBankAndWindow)
{
    // The source gets a value in each part that is stored: a page in the window, settings in the
    // file and the bank from the constructor.
    State_App source (settings_a.get());
    source.add_window().page = 3;
    source.state().set_setting ("alpha", 1);
    source.state().set_setting ("beta", "two words");
    // The hub's skin as the file gives it (a start takes the stored skin only with this key).
    source.state().set_setting ("default_skin_set", 1);
    // Settings are put into the whole state only while the hub asks for it. Without this line
    // General would be empty, as the next test shows.
    source.get_hub()->store_settings = true;

    juce::XmlElement root ("Knobforge-Reruzov");
    source.store (root);
    EXPECT_EQ (child_tags (root), juce::StringArray ({ "General", "Bank", "Window" }));

    // The settings as name and value, whatever their order.
    auto const properties_of = [] (juce::XmlElement const& document)
    {
        // A map sorts by name, which makes two documents comparable whatever order they list their
        // settings in. A missing General or Properties gives an empty map, which the count checks
        // then report.
        std::map<juce::String, juce::String> values;
        auto const* general = document.getChildByName ("General");
        auto const* properties = general != nullptr ? general->getChildByName ("Properties") : nullptr;

        if (properties != nullptr)
            for (auto const* p : properties->getChildIterator())
                values[p->getStringAttribute ("name")] = p->getStringAttribute ("val");

        return values;
    };

    auto const saved = properties_of (root);
    // Asserted and not just expected, because at() throws for a key that is not there.
    ASSERT_EQ (saved.count ("beta"), 1u);
    EXPECT_EQ (saved.at ("beta"), "two words");
    // The hub's own settings go with them, as the hub holds them now (not only once auto-saved).
    ASSERT_EQ (saved.count ("midi_sets_dirty"), 1u);
    EXPECT_EQ (saved.at ("midi_sets_dirty"), source.get_hub()->midi_sets_dirty.load() ? "1" : "0");

    // The target starts out different on purpose: its own file, page 0 and another name in slot 1.
    // Bass can then only come back through the restored Bank.
    State_App target (settings_b.get());
    auto& window = target.add_window();
    target.slot (1).set_name ("Other", Preset::Rename::name_only);
    // The counterpart of store_settings: unless it is set, the Properties in the document are
    // ignored.
    target.get_hub()->restore_settings = true;
    target.restore (root);

    EXPECT_EQ (window.page, 3);
    EXPECT_EQ (target.slot (1).get_name(), "Bass");
    EXPECT_EQ (settings_b->getValue ("beta"), "two words");
    // A second object reads B from disk here, so this fails if the restore changed the values in
    // memory and left the write for later.
    EXPECT_EQ (open_settings ("B")->getValue ("alpha"), "1") << "saved at once";

    // What came back stores as what went.
    target.get_hub()->store_settings = true;
    juce::XmlElement again ("Knobforge-Reruzov");
    target.store (again);
    EXPECT_TRUE (properties_of (again) == saved) << again.toString() << "\n" << root.toString();

    // The second argument false makes the order of attributes count too, so the two elements must
    // match in order as well as content.
    for (auto const* tag : { "Bank", "Window" })
        EXPECT_TRUE (again.getChildByName (tag)->isEquivalentTo (root.getChildByName (tag), false)) << tag;
}

// Neither flag of the hub is set in this test, so it covers both directions: nothing is written on
// store and nothing is taken on restore.
TEST_F (AppStateIOTest, SettingsTravelOnlyWhenTheHubAsks)
{
    State_App source (settings_a.get());
    source.state().set_setting ("alpha", 1);

    juce::XmlElement root ("Knobforge-Reruzov");
    source.store (root);
    // The General element is still written, but with no children, so its presence alone does not
    // mean that settings were stored.
    EXPECT_EQ (root.getChildByName ("General")->getNumChildElements(), 0);
    EXPECT_EQ (child_tags (root), juce::StringArray ({ "General", "Bank" })) << "no window, no window element";

    auto const with_settings = parse ("<R><General><Properties><Property name=\"alpha\" val=\"5\"/></Properties></General></R>");
    State_App target (settings_b.get());
    target.restore (*with_settings);
    EXPECT_FALSE (settings_b->containsKey ("alpha"));
}

// Of the four entries two survive. The one without a name and the one with another tag are
// skipped, while c, which has a name but no value, is stored as an empty text.
TEST_F (AppStateIOTest, RestoreComparesTagsIgnoringCaseAndSkipsWhatHasNoKey)
{
    auto const root = parse ("<R><general><PROPERTIES>"
                             "<property name=\"a\" val=\"1\"/>"
                             "<Property val=\"nameless\"/>"
                             "<Other name=\"b\" val=\"2\"/>"
                             "<Property name=\"c\"/>"
                             "</PROPERTIES></general></R>");
    State_App target (settings_b.get());
    target.get_hub()->restore_settings = true;
    target.restore (*root);

    EXPECT_EQ (settings_b->getValue ("a"), "1");
    // An empty value and a missing key read the same through getValue(), so the key's presence is
    // checked on its own.
    EXPECT_TRUE (settings_b->containsKey ("c"));
    EXPECT_EQ (settings_b->getValue ("c"), "");
    EXPECT_FALSE (settings_b->containsKey ("b"));
    EXPECT_FALSE (settings_b->containsKey (""));
}

// A whole state of ten thousand settings (a hostile file's count) restores every one: a key the
// file held keeps its place and takes the new value, a key given twice its last value, and the
// others follow in the order of their names. The file is saved at once, and the next whole
// state carries every setting as the file holds it.
TEST_F (AppStateIOTest, ManySettingsRestoreWholeAndTravelOnAsTheFileHoldsThem)
{
    constexpr int count = 10000;
    State_App target (settings_b.get());
    target.state().set_setting ("kept", "old");
    // A copy, not a reference: the restore adds to the live list, and the test needs the keys as
    // they stood before it.
    auto const held = settings_b->getAllProperties().getAllKeys();

    juce::XmlElement root ("Knobforge-Reruzov");
    auto* properties = root.createNewChildElement ("General")->createNewChildElement ("Properties");
    std::vector<juce::XmlElement*> entries;

    for (int i = count; --i >= 0;)   // written from the last name to the first
        entries.push_back (new juce::XmlElement ("Property"));

    // The first entry gets s09999 with value 9999 and the last s00000 with 0, so the document runs
    // backwards. Padding to five digits makes the order of the names the same as the order of the
    // numbers.
    for (int i = 0; i < count; ++i)
    {
        entries[(size_t) i]->setAttribute ("name", "s" + juce::String (count - 1 - i).paddedLeft ('0', 5));
        entries[(size_t) i]->setAttribute ("val", juce::String (count - 1 - i));
    }

    // A second s00005 placed after the first one, whose value was 5. The later one must win, so
    // the setting has to end as "again".
    auto* again = new juce::XmlElement ("Property");
    again->setAttribute ("name", "s00005");
    again->setAttribute ("val", "again");
    entries.push_back (again);
    auto* kept = new juce::XmlElement ("Property");
    kept->setAttribute ("name", "kept");
    kept->setAttribute ("val", "new");
    entries.push_back (kept);

    // Prepending from the last entry to the first leaves the children in the order of the vector,
    // and each insertion avoids a walk to the end of the child list.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        properties->prependChildElement (*it);

    target.get_hub()->restore_settings = true;
    target.restore (root);

    // This refers to the file's live list and is no copy, so the checks after the later store()
    // compare with the keys the file has by then.
    auto const& keys = settings_b->getAllProperties().getAllKeys();
    // Ten thousand and two entries add ten thousand keys: the repeated s00005 adds none, and kept
    // was already held.
    ASSERT_EQ (keys.size(), held.size() + count);

    for (int i = 0; i < held.size(); ++i)
        EXPECT_EQ (keys[i], held[i]) << "a key the file held keeps its place";

    auto const& values = settings_b->getAllProperties().getAllValues();

    for (int i = 0; i < count; ++i)
    {
        auto const name = "s" + juce::String (i).paddedLeft ('0', 5);
        ASSERT_EQ (keys[held.size() + i], name);
        ASSERT_EQ (values[held.size() + i], i == 5 ? juce::String ("again") : juce::String (i));
    }

    EXPECT_EQ (settings_b->getValue ("kept"), "new");
    // Compares with the raw XML on disk, in order, which a lookup by name could not check.
    auto const saved = saved_settings ("B");
    EXPECT_EQ (saved.keys, keys) << "saved at once";
    EXPECT_EQ (saved.values, values) << "saved at once";

    target.get_hub()->store_settings = true;
    juce::XmlElement stored ("Knobforge-Reruzov");
    target.store (stored);
    auto const* carried = stored.getChildByName ("General")->getChildByName ("Properties");
    ASSERT_EQ (carried->getNumChildElements(), keys.size());
    int i = 0;

    // Walks the stored elements next to the file's list, so the stored order is checked along with
    // the names and values. The ASSERT on the count above keeps i inside the list.
    for (auto const* property : carried->getChildIterator())
    {
        ASSERT_EQ (property->getStringAttribute ("name"), keys[i]);
        ASSERT_EQ (property->getStringAttribute ("val"), settings_b->getAllProperties().getAllValues()[i]);
        ++i;
    }
}

// Checks both directions: such a controller stores no Bank, and it ignores one that a document
// brings.
TEST_F (AppStateIOTest, AnExternalApplicationLeavesTheBankAlone)
{
    State_App source (settings_a.get());
    source.set_ext_app (true);
    juce::XmlElement root ("Knobforge-Reruzov");
    source.store (root);
    EXPECT_EQ (child_tags (root), juce::StringArray ("General"));

    // A normal controller on the same file supplies a document that does have a Bank, since the
    // external one above cannot.
    State_App normal (settings_a.get());
    juce::XmlElement with_bank ("Knobforge-Reruzov");
    normal.store (with_bank);

    State_App target (settings_b.get());
    target.set_ext_app (true);
    // The incoming Bank has Lead in slot 0, so the name Mine survives only if that element is
    // passed over.
    target.slot (0).set_name ("Mine", Preset::Rename::name_only);
    target.restore (with_bank);
    EXPECT_EQ (target.slot (0).get_name(), "Mine");
}

//==============================================================================
TEST_F (AppStateIOTest, HostStateHoldsEditBufferInstanceAndFavourites)
{
    // Changes one thing in each of the three parts, so that each element carries something the
    // defaults would not give.
    State_App source (settings_a.get());
    source.edit_buffer().set_name ("Edited", Preset::Rename::name_only);
    source.plugin_favourites().add (new Preset (source.get_hub(), 0, "Fav", "Patch"), false);
    source.get_hub()->get_port (kel_midi::Port_Role::synth)->set_channel (0, 7);
    source.get_hub()->show_midi_monitor = true;

    juce::XmlElement root ("Knobforge-Reruzov");
    source.store_current_state (root);
    EXPECT_EQ (child_tags (root), juce::StringArray ({ "current_state", "per_instance", "favourites" }));

    auto const* current = root.getChildByName ("current_state");
    EXPECT_EQ (current->getStringAttribute ("name"), "Edited");
    EXPECT_EQ (current->getIntAttribute ("current_preset"), 2);
    EXPECT_EQ (root.getChildByName ("per_instance")->getIntAttribute ("midi_ch_0"), 7);
    EXPECT_TRUE (kf_test::monitor_texts (*source.get_hub()).contains ("store_current_state: preset: 2, Edited"));

    // Back into another instance (whose favourites have their slot), and out again as the same
    // state but for the instance's own number.
    State_App target (settings_b.get());
    // The layout must be there before the restore, as patches are held back until a sysex layer
    // has one.
    target.add_sysex_layer (true);
    target.plugin_favourites().add (new Preset (target.get_hub(), 0, "Empty", "Patch"), false);
    target.restore_current_state (root, Restore::patches);
    EXPECT_EQ (target.edit_buffer().get_name(), "Edited");
    EXPECT_EQ (target.plugin_favourites().get (0, kel_midi::Presets::Lookup::in_memory)->get_name (Preset::Name::plain), "Fav");

    juce::XmlElement again ("Knobforge-Reruzov");
    target.store_current_state (again);
    // Each controller has its own instance number, so the source's is written over it before the
    // two trees are compared as a whole.
    again.getChildByName ("per_instance")->setAttribute ("plugin_instance", source.get_plugin_instance());
    EXPECT_TRUE (again.isEquivalentTo (&root, false)) << again.toString() << "\n" << root.toString();
}

TEST_F (AppStateIOTest, PluginStateLoadsOnceAndTakesOnlyAProgramTheBankHas)
{
    // The attribute goes into current_state as it is. shown is the number the monitor line
    // reports, -1 when no program is taken, and set says whether the controller is asked to select
    // it.
    struct Case { char const* attribute; int shown; bool set; };
    Case const cases[] = {
        { "current_preset=\"3\"", 3, true },
        { "current_preset=\"4\"", -1, false },    // the bank has slots 0 to 3
        { "current_preset=\"-2\"", -1, false },
        { "current_preset=\"x\"", -1, false },
        { "", -1, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        State_App app (settings_a.get());
        auto& layer = app.add_sysex_layer (true);
        // The pointer from toRawUTF8() belongs to a temporary string, which lives until the end of
        // this statement and so through the parsing.
        auto const root = parse ((juce::String ("<R><current_state name=\"Kept\" ") + c.attribute + "/></R>").toRawUTF8());

        app.restore_current_state (*root, Restore::patches);
        // For 3 there is exactly one call. For 4, -2, "x" and no attribute there is none: a text
        // that is no number counts as no program, not as program 0.
        EXPECT_EQ (app.set_calls, c.set ? std::vector<int> { c.shown } : std::vector<int> {});
        // The edit buffer is sent in all five cases: a bad program number does not stop the patch
        // itself from loading.
        EXPECT_EQ (layer.sent, (std::vector<std::pair<int, int>> { { 1, 0 } }));
        EXPECT_EQ (app.edit_buffer().get_name(), "Kept");
        EXPECT_TRUE (kf_test::monitor_texts (*app.get_hub()).contains ("load_plugin_state: " + juce::String (c.shown) + ", Kept"));

        // Once per controller.
        app.restore_current_state (*root, Restore::patches);
        // The count stays at 1, so restoring the same state again does not send the patch a second
        // time.
        EXPECT_EQ (layer.sent.size(), 1u);
    }
}

// Follows a state that arrives too early: it is kept, handed back unchanged by a save, and sent
// once a layout exists.
TEST_F (AppStateIOTest, PluginStateWaitsForThePatchLayout)
{
    State_App app (settings_a.get());
    auto& bare = app.add_sysex_layer (false);
    auto const root = parse ("<R><current_state name=\"Kept\" current_preset=\"1\"><XY id_0=\"38\" min_0=\"0\" max_0=\"100\" inv_0=\"0\"/>"
                             "<VMacros name_0=\"Sweep\"/></current_state></R>");

    app.restore_current_state (*root, Restore::ports_only);
    app.restore_current_state (*root, Restore::patches);
    EXPECT_TRUE (bare.sent.empty());
    EXPECT_FALSE (app.has_loaded_state());

    // Meanwhile a save gives the kept state back as it came, not the edit buffer it never reached.
    juce::XmlElement held ("Knobforge-Reruzov");
    // The XY and VMacros children must come back as well, so a host that saves during the wait
    // loses nothing of what it gave.
    app.store_current_state (held);
    auto const* kept = held.getChildByName ("current_state");
    ASSERT_NE (kept, nullptr) << held.toString();
    EXPECT_TRUE (kept->isEquivalentTo (root->getChildByName ("current_state"), false)) << held.toString();

    // The layout alone is not relied on here: load_plugin_state() is called after it, and then
    // sends the kept state and marks it loaded.
    auto& layer = app.add_sysex_layer (true);
    app.load_plugin_state();
    EXPECT_EQ (layer.sent.size(), 1u);
    EXPECT_TRUE (app.has_loaded_state());
}

TEST_F (AppStateIOTest, PerInstanceChangesWhatItHoldsThenTellsListenersNewestFirst)
{
    // channel and midi_in are the values expected afterwards. 5 and "Saved" are set before the
    // restore, so finding them again means the attribute was not taken.
    struct Case { char const* attributes; int channel; char const* midi_in; };
    // 0 and 17 lie just outside the sixteen MIDI channels and are refused. An empty midi_in_0
    // replaces the saved device name, while an absent one leaves it.
    Case const cases[] = {
        { "midi_ch_0=\"9\" midi_in_0=\"Dev\"", 9, "Dev" },
        { "midi_ch_0=\"0\"", 5, "Saved" },
        { "midi_ch_0=\"17\"", 5, "Saved" },
        { "midi_ch_0=\"x\" midi_in_0=\"\"", 5, "" },
        { "", 5, "Saved" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        State_App app (settings_a.get());
        auto& port = *app.get_hub()->get_port (kel_midi::Port_Role::synth);
        port.set_channel (0, 5);
        app.state().set_setting ("midi_in_0", "Saved");

        std::vector<int> heard;
        Order_Listener first (heard, 1), second (heard, 2);
        app.get_hub()->add_listener (&first);
        app.get_hub()->add_listener (&second);
        // Drops whatever was logged while the listeners were being added, so the list holds the
        // news of the restore alone.
        heard.clear();

        // The tag is in capitals here although the state is stored as per_instance, so the lookup
        // has to ignore case.
        auto const root = parse ((juce::String ("<R><PER_INSTANCE ") + c.attributes + "/></R>").toRawUTF8());
        app.restore_current_state (*root, Restore::ports_only);
        EXPECT_EQ (port.get_channel (0), c.channel);
        EXPECT_EQ (app.state().get_setting ("midi_in_0").toString(), c.midi_in);
        // Each listener hears once, the last one added first, even in the last case, where the
        // element changes nothing.
        EXPECT_EQ (heard, (std::vector<int> { 2, 1 }));

        heard.clear();
        app.restore_current_state (*parse ("<R/>"), Restore::ports_only);
        EXPECT_TRUE (heard.empty()) << "no per_instance, no news";

        // The listeners are declared after the controller and so are destroyed before it. They
        // must leave the hub while they still exist.
        app.get_hub()->remove_listener (&first);
        app.get_hub()->remove_listener (&second);
    }
}

} // namespace
