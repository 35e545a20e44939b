/*
 * Keeps an application's switches, settings, colours and option values, and serves each settings
 * call through store(), which picks the attached file or the in-memory set. Settings made before
 * load_settings() succeeds land in memory; that call copies them into the file and then makes the
 * file the store. Values are held as text, so the getters differ mainly in how they treat a
 * missing or empty entry. The statics are shared by all instances in the process, and a count of
 * live instances decides when the shared skin is reset.
 */
#include "kel_app/AppState.h"
#include "kel_app/SafeFile.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/SettingsText.h"

namespace kel_app
{

AppState* AppState::m_p_instance = nullptr;
bool AppState::m_standalone = false;
bool AppState::m_vst = false;
bool AppState::m_vst3 = false;
bool AppState::m_au = false;
bool AppState::m_tablet = false;
bool AppState::m_phone = false;
bool AppState::m_tablet_as_phone = false;
int AppState::m_beta_version = 0;
juce::Rectangle<int> AppState::m_startup_bounds;
std::array<bool, AppState::num_product_options> AppState::m_product_options {};
Skin AppState::m_current_skin;
bool AppState::m_has_init = false;
AppState* AppState::m_p_instances[16] = {};
std::atomic<int> AppState::m_live_states { 0 };

namespace
{
    // Keys whose stored value is ignored: these options are always off.
    bool is_forced_off (juce::String const& key)
    {
        // get_setting (key, bool) tests this before it looks at the store, so a value left in an
        // old file has no effect there.
        return key == "param_show_dirty" || key == "show_vals_above";
    }
}

AppState::AppState (juce::String app_name, juce::String display_name, juce::String short_display_name,
                    juce::StringArray const& extra_auto_keys)
    : m_app_name (std::move (app_name)),
      m_display_name (std::move (display_name)),
      m_short_display_name (std::move (short_display_name))
{
    // The instance table is static, so only the first state built clears it; later ones must leave
    // its entries alone.
    if (! m_has_init)
    {
        std::fill (std::begin (m_p_instances), std::end (m_p_instances), nullptr);
        m_has_init = true;
    }

    for (auto const* name : { "has_xy", "has_perf", "has_rand", "has_morph" })
        set_switch (name, true);

    for (auto const* name : { "ipad_sim", "iphone_sim", "android_pad_sim", "android_phone_sim", "has_osc" })
        set_switch (name, false);

    set_settings ({ "midi_thru", "midi_in", "midi_sets_dirty", "confirm_init_rand", "dc_mode",
                    "show_val", "show_vals", "track_pc", "track_pc_refresh" });
    set_settings (extra_auto_keys);
    ++m_live_states;
}

// The atomic decrement returns the new count, so when several instances go at once just one of
// them sees zero. The instance pointer is cleared only by the state it points to, as it may
// already name another one.
AppState::~AppState()
{
    // The skin is the process's: another plug-in instance still draws with it.
    if (--m_live_states == 0)
        m_current_skin = Skin();

    if (m_p_instance == this)
        m_p_instance = nullptr;
}

juce::PropertySet& AppState::store()
{
    return m_settings_file != nullptr ? static_cast<juce::PropertySet&> (*m_settings_file) : m_mem_settings;
}

juce::PropertySet const& AppState::store() const
{
    return m_settings_file != nullptr ? static_cast<juce::PropertySet const&> (*m_settings_file) : m_mem_settings;
}

bool AppState::load_settings (juce::PropertiesFile* file)
{
    // Each early return leaves the store as it was, so a caller that gets false can go on using
    // the settings in memory.
    if (file == nullptr || file->getFile() == juce::File())
        return false;

    // A file that exists but could not be parsed stays as it is: writing to it would
    // replace the user's settings with whatever this run sets.
    if (! file->isValidFile())
        return false;

    // Saves killed before their rename left their temporary files beside it: kept, never deleted.
    keep_leftover_settings_temporaries (file->getFile());

    // Carry what was set before the file was attached, without overriding the file.
    {
        juce::ScopedLock const lock (m_mem_settings.getLock());
        auto const& mem = m_mem_settings.getAllProperties();

        for (int i = 0; i < mem.size(); ++i)
            if (! file->containsKey (mem.getAllKeys()[i]))
                file->setValue (mem.getAllKeys()[i], mem.getAllValues()[i]);
    }

    // First start: create the file now so that everything set from here on is kept.
    if (! file->getFile().existsAsFile())
        write_properties_file (*file);

    // From here store() returns the file. The defaults below must come after this line to reach
    // it, and after the copy above so that a value set earlier in memory wins over them.
    m_settings_file = file;

    for (auto const* key : { "show_env", "show_env_controls", "show_macro_mod_map" })
        set_default_setting (key, true);

    return true;
}

// Without save_now, or in memory mode, this does nothing; a changed file is then left to its own
// delayed save.
void AppState::save_settings (bool save_now)
{
    if (m_settings_file != nullptr && save_now)
        save_properties_or_report (*m_settings_file);
}

// An unknown name reads as false, just like a switch that is off; has_switch() tells the two
// apart.
bool AppState::get_switch (juce::String const& name) const
{
    if (auto const* value = m_switches.getVarPointer (name))
        return static_cast<bool> (*value);

    return false;
}

void AppState::set_switch (juce::String const& name, bool value)
{
    m_switches.set (name, value);
}

bool AppState::has_setting (juce::String const& key) const
{
    return store().containsKey (key);
}

juce::var AppState::get_setting (juce::String const& key, bool) const
{
    if (is_forced_off (key))
        return 0;

    return store().getValue (key);
}

// An entry stored as empty text counts as missing here and gives the default, unlike in
// get_setting_with_default(), which returns the empty text.
juce::String AppState::get_setting (juce::String const& key, juce::String const& default_value, bool) const
{
    auto const value = store().getValue (key);
    return value.isNotEmpty() ? value : default_value;
}

juce::var AppState::get_setting_with_default (juce::String const& key, juce::var const& default_value, bool) const
{
    auto const& props = store();
    // Held over both calls so that the key cannot vanish between the test and the read. The lock
    // is re-entrant, so the calls may take it again.
    juce::ScopedLock const lock (props.getLock());

    if (props.containsKey (key))
        return props.getValue (key);

    // Converted to text so that the caller gets the same type whether or not the key is stored: a
    // default of true comes back as "1".
    return default_value.toString();
}

void AppState::set_setting (juce::String const& key, juce::var const& value, bool save_now)
{
    store().setValue (key, value);

    if (save_now)
        save_settings (true);
}

void AppState::merge_settings (std::map<juce::String, juce::String> const& values)
{
    auto& props = store();
    auto changed = false;

    {
        juce::ScopedLock const lock (props.getLock());
        Pair_Appender all (props.getAllProperties());

        // set() stands before the || on purpose: the other way round, the first change would
        // short-circuit the rest and later pairs would never be written.
        for (auto const& [key, value] : values)
            changed = all.set (key, value) || changed;
    }

    // Writing straight into the pair array bypasses setValue() and its change notice, so the file
    // has to be marked by hand.
    if (changed && m_settings_file != nullptr)
        m_settings_file->setNeedsToBeSaved (true);
}

// Saves at once whatever the unnamed flag says, unlike set_setting().
void AppState::remove_setting (juce::String const& key, bool)
{
    store().removeValue (key);
    save_settings (true);
}

void AppState::set_default_setting (juce::String const& key, juce::var const& value)
{
    if (! has_setting (key))
        set_setting (key, value, true);
}

juce::StringArray AppState::get_setting_keys() const
{
    // PropertySet offers its contents only through a non-const accessor.
    auto& props = const_cast<AppState*> (this)->store();
    // The key list is copied into the result before the lock is released, so the caller can walk
    // it while others change settings.
    juce::ScopedLock const lock (props.getLock());
    return props.getAllProperties().getAllKeys();
}

// Adds to the list rather than replacing it: the constructor's own names come first, then the
// extra ones. "midi_in" is kept as "_auto_midi_in".
void AppState::set_settings (juce::StringArray const& keys)
{
    for (auto const& key : keys)
        m_auto_keys.add ("_auto_" + key);
}

// Changes only buttons that add_option_button() has registered; an unknown name is ignored.
void AppState::set_option_button_val (juce::String const& name, int value)
{
    auto it = m_option_button_vals.find (name);

    if (it != m_option_button_vals.end())
        it->second = value;
}

int AppState::get_option_button_val (juce::String const& name, int default_value) const
{
    auto it = m_option_button_vals.find (name);
    return it != m_option_button_vals.end() ? it->second : default_value;
}

void AppState::set_colour (int index, juce::Colour colour)
{
    if (index < 0)
        return;

    // An index beyond the end leaves no gap: with 3 entries, index 10 stores the colour as entry
    // 3.
    if (index < m_colour_map.size())
        m_colour_map.set (index, colour);
    else
        m_colour_map.add (colour);
}

void AppState::init_colour_map (juce::Array<juce::Colour> const& defaults, bool)
{
    // The defaults are appended, so the index used below matches its default only if the map was
    // empty before the call. A stored "-16777216" for "colour_2" turns into 0xff000000, opaque
    // black, in entry 2.
    m_colour_map.addArray (defaults);

    for (int i = 0; i < defaults.size(); ++i)
    {
        auto const key = "colour_" + juce::String (i);

        if (! has_setting (key))
            continue;

        // Colours are stored as signed 32-bit ARGB numbers; anything else keeps the default.
        if (auto const argb = SettingsText::parse_int (store().getValue (key)))
            m_colour_map.set (i, juce::Colour (static_cast<juce::uint32> (*argb)));
    }
}

juce::String AppState::get_apptype_suffix()
{
    // The first flag set wins, in this order; with none set, as in the standalone application, the
    // suffix is empty.
    if (m_vst3)
        return "vst3";
    if (m_vst)
        return "vst";
    if (m_au)
        return "au";
    return {};
}

juce::String AppState::get_short_app_display_name (bool short_form) const
{
    if (short_form && m_short_display_name == "Zezozi")
        return "Reruzov";

    return m_short_display_name;
}

} // namespace kel_app
