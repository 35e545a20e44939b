/*
 * Writes patches, custom attributes and settings stamped with a generation number, and tells on
 * reading whether each file holds one whole generation. Every stamped value is computed from the
 * number, so a check takes the number from one place, computes the rest again and compares; a
 * mixture gives -1. start() comes before save(), since it gives the bank its folder and attaches
 * the settings file. save() works through the same objects, while read_generations() loads the
 * files into new ones.
 */
#include "support/platform/VersionedFiles.h"

#include "kel_app/App_Base.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"

namespace kf_test
{

namespace
{
    using kel_midi::Preset;
    using kel_midi::Preset_CustomAttributes;

    juce::String const app_name = "Knobforge-Reruzov";
    kel_midi::Presets::Names const bank_names { "Zezozi", "Patch", "Patches" };

    juce::File storage_root() { return kel_platform::XdgPaths().storage_root (app_name); }
    juce::File slot_folder() { return storage_root().getChildFile ("patches"); }
    // Has to agree with the name the bank's get_slot_file gives, as save() writes to that one and
    // read_generations() reads this one; slot 3 is "Patch_3.xml". The pattern in start() follows
    // the same form.
    juce::File slot_file (int slot) { return slot_folder().getChildFile ("Patch_" + juce::String (slot) + ".xml"); }
    juce::File attributes_file() { return storage_root().getChildFile (bank_names.list + "_custom.xml"); }

    juce::PropertiesFile::Options settings_options()
    {
        return kel_app::App_Base::make_properties_options (app_name, ".properties", kel_platform::XdgPaths());
    }

    juce::Result fail (juce::File const& file, juce::String const& why)
    {
        return juce::Result::fail (file.getFileName() + ": " + why);
    }

    //==============================================================================
    // A patch of generation gen: its name, eight long macro names and eight XY slots.
    juce::String macro_text (int gen, int slot, int macro)
    {
        // Generation 7, slot 2, macro 0 gives "gen 7 slot 2 macro 0;" and then "g7." 40 times. The
        // number runs through the whole text, so a cut or mixed one does not match, and the slot
        // number shows up a patch that sits in the wrong slot.
        return "gen " + juce::String (gen) + " slot " + juce::String (slot) + " macro " + juce::String (macro) + ";"
               + juce::String::repeatedString ("g" + juce::String (gen) + ".", 40);
    }

    // Generation 1234 with n = 3 gives 237, 3, 97 and true. The first value repeats every 1000
    // generations; the macro texts tell those apart.
    Preset::XYSlot xy_of (int gen, int n) { return { gen % 1000 + n, n, 100 - n, (gen + n) % 2 == 1 }; }

    // The macro texts contain patch.index, so the patch needs its slot number before it is
    // stamped, and the same one when it is checked.
    void stamp (Preset& patch, int gen)
    {
        patch.set_name ("Gen " + juce::String (gen), Preset::Rename::name_only);

        for (int k = 0; k < Preset::num_vmacros; ++k)
            patch.vmacro_names.set (k, macro_text (gen, patch.index, k));

        for (int n = 0; n < Preset::num_xy_slots; ++n)
            patch.xy_slots[(size_t) n] = xy_of (gen, n);
    }

    // The generation a patch holds, or -1 when any part of it is not that generation's.
    int generation_of (Preset const& patch)
    {
        auto const name = patch.get_name (Preset::Name::plain);

        if (! name.startsWith ("Gen "))
            return -1;

        // The name only proposes a number: "Gen 12" gives 12, and each macro name and XY slot must
        // then match what generation 12 would have.
        auto const gen = name.substring (4).getIntValue();

        for (int k = 0; k < Preset::num_vmacros; ++k)
            if (patch.vmacro_names[k] != macro_text (gen, patch.index, k))
                return -1;

        for (int n = 0; n < Preset::num_xy_slots; ++n)
            if (! (patch.xy_slots[(size_t) n] == xy_of (gen, n)))
                return -1;

        return gen;
    }

    //==============================================================================
    // Custom attributes of generation gen: a fixed set of entries, each stamped with it.
    juce::String entry_name (int j) { return "Patch " + juce::String (j); }
    // Generation 7 with j = 3 gives "703-" eight times. While j stays below 100, two different
    // pairs do not share a number.
    juce::String pad_text (int gen, int j) { return juce::String::repeatedString (juce::String (gen * 100 + j) + "-", 8); }

    // Generation 7 with j = 3 gives category 4, genre 1 and rating 0. These small values come
    // round again in later generations, so the two extra entries carry the number in full.
    Preset_CustomAttributes::Attributes attributes_of (int gen, int j)
    {
        Preset_CustomAttributes::Attributes a;
        a.category = 1 + (gen + j) % 7;
        a.genre = 1 + (gen + j) % 5;
        a.rating = (gen + j) % 5;
        a.extra["/kill/gen"] = juce::String (gen);
        a.extra["/kill/pad"] = pad_text (gen, j);
        return a;
    }

    // Compares the four fields that attributes_of fills; a field added there has to be added here,
    // or a wrong value in it goes unnoticed.
    bool operator== (Preset_CustomAttributes::Attributes const& a, Preset_CustomAttributes::Attributes const& b)
    {
        return a.category == b.category && a.genre == b.genre && a.rating == b.rating && a.extra == b.extra;
    }

    void stamp (Preset_CustomAttributes& attributes, int gen)
    {
        // Overwrites the fixed entries and removes none, so a surplus entry stays and makes
        // generation_of return -1 by its count.
        for (int j = 0; j < VersionedFiles::num_attribute_entries; ++j)
            attributes.get_or_create (entry_name (j)) = attributes_of (gen, j);
    }

    int generation_of (Preset_CustomAttributes const& attributes)
    {
        auto const* first = attributes.find (entry_name (0));

        // The key is checked before at() below, which would throw without it.
        if ((int) attributes.entries.size() != VersionedFiles::num_attribute_entries || first == nullptr
            || first->extra.count ("/kill/gen") == 0)
            return -1;

        auto const gen = first->extra.at ("/kill/gen").getIntValue();

        for (int j = 0; j < VersionedFiles::num_attribute_entries; ++j)
            if (auto const* a = attributes.find (entry_name (j)); a == nullptr || ! (*a == attributes_of (gen, j)))
                return -1;

        return gen;
    }

    //==============================================================================
    // Settings of generation gen: the generation and a row of pads derived from it.
    juce::String pad_key (int j) { return "kill_pad_" + juce::String (j); }

    void stamp (kel_app::AppState& state, int gen)
    {
        for (int j = 0; j < VersionedFiles::num_setting_pads; ++j)
            state.set_setting (pad_key (j), pad_text (gen, j));

        state.set_setting ("kill_generation", gen);
    }

    // A missing pad reads as an empty string, which differs from every pad text, so it counts as a
    // broken generation.
    int generation_of (kel_app::AppState const& state)
    {
        if (! state.has_setting ("kill_generation"))
            return -1;

        auto const gen = state.get_setting ("kill_generation", juce::String()).getIntValue();

        for (int j = 0; j < VersionedFiles::num_setting_pads; ++j)
            if (state.get_setting (pad_key (j), juce::String()) != pad_text (gen, j))
                return -1;

        return gen;
    }

    // Reads the settings as the application attaches them; nothing is written back.
    juce::Result read_settings (int& gen_out)
    {
        auto const file = settings_options().getDefaultFile();

        // Attaching creates a missing file; a reader must not.
        if (! file.existsAsFile())
            return fail (file, "missing");

        juce::PropertiesFile properties (settings_options());
        kel_app::AppState state (app_name, "Reruzov", "Reruzov");
        auto const attached = state.load_settings (&properties);
        gen_out = attached ? generation_of (state) : -1;
        // A PropertiesFile writes itself out on destruction when it is marked as changed; clearing
        // the mark keeps this reader from touching the file.
        properties.setNeedsToBeSaved (false);

        if (! attached)
            return fail (file, "not a settings file that can be read");

        return gen_out < 0 ? fail (file, "not one whole generation") : juce::Result::ok();
    }
}

//==============================================================================
VersionedFiles::VersionedFiles()
    : m_bank (bank_names, num_slots, 1, -1),
      m_settings (settings_options()),
      m_state (app_name, "Reruzov", "Reruzov")
{
    // save() fetches these from memory and stamps them, so each slot needs a preset from the
    // start, with its own index for the macro texts.
    for (int i = 0; i < num_slots; ++i)
        m_bank.add (new Preset (nullptr, i, {}, "Patch"), false);
}

VersionedFiles::~VersionedFiles()
{
    // The settings member is destroyed after this body and would write any change still marked.
    // Clearing the mark leaves writing to save(), so a failed save is not tried again on the way
    // out.
    m_settings.setNeedsToBeSaved (false);
}

juce::Result VersionedFiles::start (Start how)
{
    // Runs before the patches, attributes and settings are loaded, so they are read from the
    // folders as this call leaves them.
    m_notices = kel_app::Slot_Journal::keep_what_stopped_writes_left (slot_folder(), "Patch_*.xml", storage_root(),
                                                                     { "*_custom.xml" });
    m_bank.set_folder (slot_folder().getFullPathName());

    if (! m_bank.load_custom_attributes (storage_root()))
        return fail (attributes_file(), m_bank.get_custom_attributes().last_error());

    if (! m_state.load_settings (&m_settings))
        return fail (m_settings.getFile(), "not a settings file that can be read");

    // A fresh start expects no saved generation, so the checks below would fail on it.
    if (how == Start::fresh)
        return juce::Result::ok();

    // Each file must be one whole generation, but they need not agree: slot 0 at generation 5 and
    // slot 1 at generation 4 pass, as a save that stopped in between leaves them.
    for (int i = 0; i < num_slots; ++i)
    {
        auto const* patch = dynamic_cast<Preset const*> (m_bank.get (i, kel_midi::Presets::Lookup::load));

        if (patch == nullptr || generation_of (*patch) < 0)
            return fail (slot_file (i), "did not load as one whole generation");
    }

    if (generation_of (m_bank.get_custom_attributes()) < 0)
        return fail (attributes_file(), "did not load as one whole generation");

    if (generation_of (m_state) < 0)
        return fail (m_settings.getFile(), "did not load as one whole generation");

    return juce::Result::ok();
}

// Writes in a fixed order and returns at the first failure, so files before that point hold the
// new generation and those after it keep what they had.
juce::Result VersionedFiles::save (int gen)
{
    for (int i = 0; i < num_slots; ++i)
    {
        auto& patch = *dynamic_cast<Preset*> (m_bank.get (i, kel_midi::Presets::Lookup::in_memory));
        stamp (patch, gen);
        auto written = false;
        // The callback sets a local that is read as soon as the call returns, so it has to run
        // within the call; if it has not, the slot counts as not written.
        kel_midi::FileIO::save_single (m_bank.get_slot_file (i).getFullPathName(), patch,
                                       [&written] (bool ok) { written = ok; });

        if (! written)
            return fail (slot_file (i), "could not be written");
    }

    auto& attributes = m_bank.get_custom_attributes();
    stamp (attributes, gen);

    if (! attributes.save())
        return fail (attributes_file(), attributes.last_error());

    stamp (m_state, gen);
    m_state.save_settings (true);

    // A successful write clears the changed mark, so a mark still set here means that the settings
    // did not reach the disk.
    return m_settings.needsToBeSaved() ? fail (m_settings.getFile(), "could not be written") : juce::Result::ok();
}

// Fills out with slots first, then attributes, then settings, the order of targets(), and stops at
// the first failure. A file that loads but is mixed adds its -1 before the return; a slot or
// attributes file that cannot be read adds nothing.
juce::Result VersionedFiles::read_generations (std::vector<int>& out)
{
    out.clear();
    // A separate bank, so that the result comes from the files and not from presets that save()
    // has stamped in memory.
    kel_midi::Presets bank (bank_names, num_slots, 1, -1);

    for (int i = 0; i < num_slots; ++i)
    {
        auto* patch = new Preset (nullptr, i, {}, "Patch");
        bank.add (patch, false);

        if (! kel_midi::FileIO::load_single (slot_file (i), *patch, false))
            return fail (slot_file (i), "not a patch file that can be read");

        out.push_back (generation_of (*patch));

        if (out.back() < 0)
            return fail (slot_file (i), "not one whole generation");
    }

    Preset_CustomAttributes attributes;
    attributes.path = attributes_file().getFullPathName();

    // Existence is tested first, so a missing file fails here whatever load() makes of one.
    if (! attributes_file().existsAsFile() || ! attributes.load())
        return fail (attributes_file(), "not an attributes file that can be read " + attributes.last_error());

    out.push_back (generation_of (attributes));

    if (out.back() < 0)
        return fail (attributes_file(), "not one whole generation");

    // Starts at -1 because read_settings leaves it untouched when the file is missing; the value
    // is added to out even on failure.
    int settings_gen = -1;
    auto const settings = read_settings (settings_gen);
    out.push_back (settings_gen);
    return settings;
}

juce::Array<juce::File> VersionedFiles::targets()
{
    juce::Array<juce::File> files;

    for (int i = 0; i < num_slots; ++i)
        files.add (slot_file (i));

    files.add (attributes_file());
    files.add (settings_options().getDefaultFile());
    return files;
}

// Lists files directly in the three folders that targets() does not name. Subfolders are neither
// searched nor reported, so the slot folder is looked through by its own entry in the list.
juce::Array<juce::File> VersionedFiles::strays()
{
    auto const known = targets();
    juce::Array<juce::File> found;

    for (auto const& folder : { slot_folder(), storage_root(), settings_options().getDefaultFile().getParentDirectory() })
        for (auto const& file : folder.findChildFiles (juce::File::findFiles, false))
            if (! known.contains (file))
                found.add (file);

    return found;
}

} // namespace kf_test
