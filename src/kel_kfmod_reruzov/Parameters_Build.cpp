// The Reruzov parameter set: every parameter with its MIDI address, range, default, image byte,
// control and host index, declared in the order the device's protocol and the registration
// indexes depend on. Each line of the tables below is one parameter.

#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/NameLists.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_kf::Reruzov
{

using kel_midi::Sysex_Kind;

namespace
{
    // Image data types of the patch image.
    constexpr auto text_field = kel_midi::SysexType::name;   // the name field
    // All three constants are used on one byte per LFO: b + 7 in add_lfos, which is 91 for LFO 1
    // and 99 for LFO 2. Six rows therefore overlap on that byte, and which part of it a row means
    // is told by this type and, for flag_bit and fade_bits, by bits().
    constexpr auto flag_byte = kel_midi::SysexType::byte_7;  // the whole LFO flag byte
    constexpr auto fade_bits = kel_midi::SysexType::byte_8;  // bits 4-5 of the LFO flag byte
    constexpr auto flag_bit = kel_midi::SysexType::packed;   // one bit of the LFO flag byte

    // One parameter template, filled by chained setters named after the table columns and then
    // registered. Anything not set keeps its unset default and takes the builder context's value.
    class Row
    {
    public:
        // The number goes straight into the parameter and has nothing to do with registration
        // order. Rows without a number of their own pass -1, as the performance controls, the
        // virtual macros and four of the envelope 1 rows do.
        Row (char const* path, int number) : m_p (path, number) {}
        Row (juce::String const& path, int number) : m_p (path, number) {}

        Row& cc (int n) { m_p.cc = n; return *this; }
        Row& nrpn (int msb, int lsb) { m_p.nrpn_msb = msb; m_p.nrpn_lsb = lsb; return *this; }

        // The default falls back to 0 when it is left out, so a range that does not contain 0 has
        // to name its default. Calling this again replaces all three values, which is why list()
        // and bipolar() come before anything that depends on them.
        Row& range (int low, int high, int def = 0)
        {
            m_p.min = low;
            m_p.max = high;
            m_p.default_val = def;
            m_p.keep_range = true;
            return *this;
        }

        // MIDI value and image byte = value + 64.
        Row& bipolar (int low, int high, int def = 0)
        {
            // The offset of 64 maps -64..63 onto 0..127 and a narrower range onto a narrower band:
            // -12..18 becomes 52..82, with 0 at 64. A low end under -64 or a high end over 63
            // would leave the seven bits of a MIDI data byte.
            range (low, high, def);
            m_p.bipolar = true;
            m_p.midi_centre = 64;
            return *this;
        }

        // Sets the MIDI ends apart from the value range and marks them as given. In this set only
        // bipolar_midi() uses it.
        Row& midi_range (int low, int high)
        {
            m_p.midi_min = low;
            m_p.midi_max = high;
            m_p.keep_midi_range = true;
            return *this;
        }

        // The offset counts within the image that the context selects through sysex_part and
        // sysex_index, so the same number means a different byte in each patch and in the session.
        Row& byte (int offset) { m_p.sysex_offset = offset; return *this; }
        Row& type (kel_midi::SysexType sysex_type) { m_p.sysex_type = sysex_type; return *this; }
        // Both ends are included: bits (4, 5) is a two-bit field holding 0..3, and bits (0, 0) is
        // a single bit.
        Row& bits (int first, int last) { m_p.bit_first = first; m_p.bit_last = last; return *this; }

        Row& kind (kel_midi::Control_Kind k) { m_p.kind = k; return *this; }
        // Sets the control kind and the level style together. hslider() sets only the kind, so
        // rows that want both chain level() after it. The setters for the kind overwrite one
        // another, and the last one called wins.
        Row& fader() { m_p.kind = kel_midi::Control_Kind::vertical_slider; m_p.level_style = true; return *this; }
        Row& hslider() { m_p.kind = kel_midi::Control_Kind::horizontal_slider; return *this; }
        Row& level() { m_p.level_style = true; return *this; }

        // Does not touch the range: the row must give one that matches the names, such as 0..19
        // for the 20 sync names. Only list() derives the range from the list.
        Row& combo (juce::StringArray const& names)
        {
            m_p.kind = kel_midi::Control_Kind::combo;
            m_p.choice_names = names;
            m_p.choice_value = true;
            return *this;
        }

        // A combo over a whole name list: the values are the list's indexes, so the list alone
        // decides how many there are.
        Row& list (juce::StringArray const& names)
        {
            // The last index is the size less one, so 12 names give 0..11. An empty list would
            // give 0..-1, so the list must hold at least one name. The default becomes 0.
            range (0, names.size() - 1);
            return combo (names);
        }

        // Differs from combo() in the control kind and in leaving choice_value unset. The range
        // again has to be given by the row.
        Row& wave (juce::StringArray const& names)
        {
            m_p.kind = kel_midi::Control_Kind::choice_knob;
            m_p.choice_names = names;
            return *this;
        }

        Row& toggle (char const* off = nullptr, char const* on = nullptr)
        {
            m_p.kind = kel_midi::Control_Kind::button;

            // The texts are taken only as a pair. With one of them missing the button keeps its
            // unset label texts, the same as with none.
            if (off != nullptr && on != nullptr)
                m_p.label_texts = { off, on };

            return *this;
        }

        // A grid layout; a grid with its own cell width does not size the cells to the texts.
        Row& grid (int columns, int width, int height, bool fixed_width = true)
        {
            m_p.selection_options.columns = columns;
            m_p.selection_options.cell_w = width;
            m_p.selection_options.cell_h = height;

            // With fixed_width false, fit_width is left as it was and not switched on, so this
            // setter can turn the fitting off but never back on.
            if (fixed_width)
                m_p.selection_options.fit_width = false;

            return *this;
        }

        // The mod and macro destination grids also clear the further flag.
        Row& slot_grid (int columns, int width, int height)
        {
            grid (columns, width, height);
            m_p.selection_options.further_flag = false;
            return *this;
        }

        Row& label (juce::String const& text) { m_p.display_name_override = text; return *this; }
        Row& title (juce::String const& text) { m_p.title_name = text; return *this; }
        Row& short_label (char const* text) { m_p.short_label = text; return *this; }
        Row& section_name (juce::String const& text) { m_p.section_key = text; return *this; }
        Row& host_name (juce::String const& text) { m_p.host_name = text; return *this; }
        Row& host (int index) { m_p.host_index = index; return *this; }
        Row& colour (int index) { m_p.colour_index = index; return *this; }
        Row& channel (int slot) { m_p.channel_index = slot; return *this; }
        Row& ui_section (int section) { m_p.ui_section = section; return *this; }

        // no_rand() and excluded() clear two separate flags, rand_b and rand_a, so neither implies
        // the other. The mixer's oscillator levels clear only rand_b, while the mod slots' sources
        // clear only rand_a.
        Row& no_rand() { m_p.rand_b = false; return *this; }
        Row& no_morph() { m_p.morph_include = false; return *this; }
        Row& excluded() { m_p.rand_a = false; return *this; }
        Row& not_mappable() { m_p.mappable = false; return *this; }
        Row& listed_without_midi() { m_p.bracket_name = false; return *this; }
        // Clears the first two of the three device flags and leaves the third, which is what
        // separates a mod slot's depth from its sources and destination: those use unassignable(),
        // which clears all three.
        Row& not_listed() { m_p.device_flags[0] = m_p.device_flags[1] = false; return *this; }
        Row& unassignable() { m_p.device_flags[0] = m_p.device_flags[1] = m_p.device_flags[2] = false; return *this; }
        Row& no_midi_registration() { m_p.register_midi_updates = false; return *this; }
        Row& image_only() { m_p.image_only = true; return *this; }
        Row& no_sysex() { m_p.no_sysex = true; return *this; }
        Row& no_prefix() { m_p.global_a = true; return *this; }
        Row& performance() { m_p.application_level = true; return *this; }
        Row& not_in_patches() { m_p.in_bulk_a = m_p.in_bulk_b = false; return *this; }
        Row& value_box_left() { m_p.value_box_left = true; return *this; }

        // Records that the row has decided for itself as well as what it decided. The context
        // publishes by default, so a row that wants false must be distinguishable from a row that
        // said nothing.
        Row& published (bool on)
        {
            m_p.host_automatable = on;
            m_p.host_automatable_given = true;
            return *this;
        }

        // Has to be the last call of a chain, since a setter called afterwards changes only this
        // template. The context is read here and not when the Row is made, so section, channel and
        // colour must be set in the context before add() runs.
        void add (Parameters& registry) { m_p.add (registry); }

    private:
        kel_midi::Parameter m_p;
    };

    // Synth rows carry a host index per part; -1 where none is fixed.
    struct Hosts
    {
        // The second column is not a constant distance from the first: filter drive has 88 and 89,
        // category 273 and 567. That is why both are written out for each row.
        int synth1, synth2;
    };

    // Synth parameters with a fixed host index.
    Row& with_host (Row& s, int part, Hosts hosts)
    {
        // Any part other than 0 takes the synth2 column. With -1 the row's host index is left
        // unset, and the parameter gets the first free slot at registration.
        auto const index = part == 0 ? hosts.synth1 : hosts.synth2;
        return index == -1 ? s : s.host (index);
    }
}

// The rows that use these names spell their range out as 0..19, so adding or removing a name means
// changing each of those ranges too. Reordering them changes what a stored value means: 7 is "8th"
// and 10 is "4th".
juce::StringArray Parameters::get_sync_names()
{
    return { "Off", "32nd Trip", "32nd", "16th Trip", "16th", "8th Triad", "16th Dot", "8th", "4th Triad",
             "8th Dot", "4th", "1 1/3 bt", "4th Dot", "2nd", "2 2/3 bt", "3 beats", "4 beats", "5 + 1/3",
             "6 beats", "8 beats" };
}

// The lengths have to cover the highest byte() offset of the tables. In the patch image the last
// one is macro 8's fourth depth, 204 + 17 * 7 + 1 + 4 * 3 + 3 = 339, which fills the 340 bytes to
// the end. The session's highest is 64, the pan of drum 4, within its 80.
void Parameters::add_images (kel_midi::Sysex_Buffers& buffers)
{
    using Layout = kel_midi::Sysex_Buffer::Layout;
    std::vector<juce::uint8> const head { 0xf0, 0x00, 0x20, 0x29, 0x01, 0xff, 0xff, 0xff, 0x00 };
    // The name takes bytes 0 to 15, which puts category at 16 and genre at 17. One layout serves
    // both patches, so their offsets cannot drift apart.
    auto const patch = Layout::of (9, patch_image_length).name_at (0, 16).headed_by (head);
    // The index 0 or 1 is the same value that create_reruzov_synth_parameters puts in
    // context.sysex_index for its part.
    buffers.add (Sysex_Kind::patch, 0, "Patch1", patch);
    buffers.add (Sysex_Kind::patch, 1, "Patch2", patch);
    buffers.add (Sysex_Kind::session, 0, "Session", Layout::of (0, session_image_length).name_at (0, 0).headed_by (head));
}

//==============================================================================
void Parameters::init_parameters (AppState::Type)
{
    // Every parameter is published, at its preset slot or the first free one: nothing reserved.
    reserve_host_slots = false;
    // Applies to every row that does not call published(). It has to be set before the first row
    // is added, because the context is read at registration.
    context.host_automatable = true;

    // The order of the blocks below decides the registration indexes. In the full set synth 1
    // takes 0..312, synth 2 313..625, the session 626..691, the performance controls 692..717 and
    // the virtual macros 718..869. A smaller set leaves blocks out and moves the later ones down,
    // so a registration index is meaningful only together with the set type.
    auto const type = get_reruzov_state()->get_type();

    if (type == AppState::synths_and_session || type == AppState::synth1_only)
        create_reruzov_synth_parameters (0);

    // Passes part 1 even when synth 2 is the only synth in the set, so its channel slot, patch
    // image and host indexes stay those of synth 2.
    if (type == AppState::synths_and_session || type == AppState::synth2_only)
        create_reruzov_synth_parameters (1);

    if (type == AppState::synths_and_session || type == AppState::session_only)
        create_reruzov_session_parameters();

    // The performance controls belong to no device part and sit on no device page: no ui
    // section, so no section operation on a device page (Init, copy, paste) reaches them.
    context.sysex_part = -1;
    // The context keeps whatever the previous builder left in it. Without these resets the
    // performance rows would inherit the session's image and channel slot and the section of its
    // last rows, 81.
    context.sysex_index = -1;
    context.channel_index = -1;
    // Synth rows carry part 1 or 2, so 0 marks what belongs to neither synth: the session, the
    // performance controls and the virtual macros.
    context.part = 0;
    context.section = -1;
    create_performance_parameters();

    context.instance_prefix = {};
    context.colour_index = 5;
    // The virtual macro rows inherit image kind 1, index 0, but each of them calls no_sysex() and
    // gives no byte, so none claims a place in patch image 1.
    context.sysex_part = 1;
    context.sysex_index = 0;
    context.part = 0;

    // These come last, so a state without the switch leaves the registration index of every other
    // parameter as it is.
    if (get_reruzov_state()->get_switch ("has_vmacro"))
        create_vmacro_parameters();

    // This and the steps after it work on the finished list. A parameter registered after this
    // point would get no owner from the loop below.
    fill_prefix_map();

    for (auto* p : params)
        p->owner = this;

    set_default_section_masks();
}

void Parameters::create_performance_parameters()
{
    // None of these rows has a CC, an NRPN or an image byte; the host index is their only preset
    // address. The range is not set either, so they keep the unset default of the template.
    auto const perf = [this] (juce::String const& path, int host)
    {
        Row (path, -1).host (host).performance().excluded().not_mappable().add (*this);
    };

    // The names count from 1 and the host indexes from 0, so perf/custom/1 sits at 0 and
    // perf/custom/16 at 15.
    for (int n = 1; n <= 16; ++n)
        perf ("perf/custom/" + juce::String (n), n - 1);

    for (int pad = 1; pad <= 4; ++pad)
    {
        // Each pad takes two neighbouring host indexes, x then y: pad 1 has 16 and 17, pad 4 has
        // 22 and 23. Drum 1 starts right after, at 24.
        perf ("perf/xy" + juce::String (pad) + "/x", 16 + 2 * (pad - 1));
        perf ("perf/xy" + juce::String (pad) + "/y", 17 + 2 * (pad - 1));
    }

    // These two do not go through perf() because they leave application_level unset. Their host
    // indexes stand apart from the run 0..23 above: 126 follows the synth mixer's last one, 125,
    // and no other row here names 151.
    Row ("perf/reserved", -1).host (151).excluded().not_mappable().add (*this);
    Row ("perf/morph", -1).host (126).excluded().not_mappable().add (*this);
}

void Parameters::create_vmacro_parameters()
{
    // Section for the first macro's own three rows. The end of the loop sets it for the next
    // macro, so macro n uses 1024 + (n - 1), which is 1024..1031.
    context.section = 1024;

    for (int n = 1; n <= 8; ++n)
    {
        auto const number = juce::String (n);
        auto const macro = "vmacros/vmacro_" + number;

        Row ("perf/vmacro/" + number, -1).no_rand().no_morph().not_mappable().not_in_patches().no_sysex()
            .published (false).no_prefix().add (*this);
        // The only one of a virtual macro's 19 rows that is published to the host. It names no
        // host index, so it takes a free slot at registration.
        Row (macro + "/pos", -1).hslider().value_box_left().level().label ("VMacro " + number + " Pos")
            .title ("VMacro " + number + " Pos")
            .section_name ("macro_pos").listed_without_midi().no_sysex().no_prefix().add (*this);
        Row (macro + "/name", -1).kind (kel_midi::Control_Kind::label).level().not_mappable().no_sysex().published (false).no_prefix()
            .add (*this);

        for (int d = 0; d < 4; ++d)
        {
            juce::String const letter = juce::String::charToString ((juce::juce_wchar) ('a' + d));
            auto const prefix = macro + "::dest_" + letter + "/";
            auto const section_name = "macro_dest_" + letter + "_";
            // The destination sections start after the eight macro sections and run on without a
            // gap: macro 1 has 1032..1035, and macro 8 ends at 1032 + 4 * 7 + 3 = 1063.
            context.section = 1032 + 4 * (n - 1) + d;

            auto const dest = [&] (char const* name, int def) -> Row
            {
                Row s (prefix + name, -1);
                // "dest" gets the range 0..0 because "None" is its single choice here. combo()
                // leaves the range alone, so a longer list would need a wider range as well.
                s.range (0, juce::String (name) == "dest" ? 0 : 127, def).section_name (section_name + name)
                    .not_mappable().listed_without_midi().no_sysex().published (false).no_prefix();
                return s;
            };

            dest ("dest", 0).combo ({ "None" }).add (*this);
            dest ("start", 0).add (*this);
            dest ("end", 127).add (*this);
            // The depth runs over 0..127 with full depth as default, unlike the device macros,
            // whose depth is bipolar and starts at 0.
            dest ("depth", 127).add (*this);
        }

        // Moves on from the destination sections to the next macro's own section. Without it the
        // next macro's first rows would land in the section of this macro's fourth destination.
        context.section = 1024 + n;
    }
}

void Parameters::set_default_section_masks()
{
    // One entry for each section from 0 to 82. The performance rows, at -1, and the virtual
    // macros, from 1024 up, have no entry, so a section must be checked against the size before it
    // is used as an index here.
    std::vector<bool> mask (83, false);

    // On are the synth sections 0..12 and the session sections 73..82, along with 49..52. Off are
    // the macros at 13..20 and the mod slots at 53..72. Name, category and genre are registered
    // under the last macro's section, 20, and so are off as well.
    for (int s = 0; s < 83; ++s)
        mask[(size_t) s] = s <= 12 || (s >= 49 && s <= 52) || s >= 73;

    // Both masks start out equal but are separate copies, so a change to one does not reach the
    // other.
    rand_section_mask = mask;
    morph_section_mask = mask;
}

//==============================================================================
namespace
{
    // One synth part's rows: each is registered with the part's host index, under the section
    // set last.
    class Synth_Rows
    {
    public:
        // Keeps only a reference to the registry, so it must not outlive it. The part serves to
        // choose the host column; everything else about the part comes from the context, which has
        // to be filled before rows are added.
        Synth_Rows (Parameters& registry, int part) : m_registry (registry), m_part (part) {}

        // Written to the shared context, so it stays in force after this object is gone, until
        // someone sets another section.
        void section (int s) { m_registry.context.section = s; }
        void add (Row s, Hosts hosts = { -1, -1 }) { with_host (s, m_part, hosts).add (m_registry); }

    private:
        Parameters& m_registry;
        int m_part;
    };

    // Voice: polyphony, octave, glide.
    void add_voice (Synth_Rows& rows)
    {
        rows.section (12);
        rows.add (Row ("synth/patch/poly", 0).cc (3).range (0, 2, 2).byte (32).combo ({ "Mono", "Autoglide", "Poly" }).no_morph());
        // The rows stand in registration order, not in number order: octave is number 3 but is
        // registered second. The bytes follow the numbers, 32 + number, so the list must not be
        // sorted to make it tidy.
        rows.add (Row ("synth/patch/octave", 3).cc (13).bipolar (-6, 5).byte (35).hslider().level().no_rand().no_morph());
        rows.add (Row ("synth/patch/porto", 1).cc (5).range (0, 127).byte (33));
        rows.add (Row ("synth/patch/preglide", 2).cc (9).bipolar (-12, 12).byte (34).label ("Pre-Glide"));
    }

    // Oscillators 1 and 2: the same nine parameters on their own CCs and bytes.
    void add_oscillators (Synth_Rows& rows)
    {
        struct Osc_Numbers
        {
            char const* name;
            int first_number;
            int ccs[9];
            int first_byte;
            int wave_default;
        };

        // Numbers and bytes of oscillator 2 are those of oscillator 1 plus 9: 4 and 13, 36 and 45.
        // The CCs have gaps, 23 and 32 for instance, and so cannot be calculated from a first one.
        Osc_Numbers const oscs[] = {
            { "osc1", 4, { 19, 20, 21, 22, 24, 25, 26, 27, 28 }, 36, 2 },
            { "osc2", 13, { 29, 30, 31, 33, 35, 36, 37, 39, 40 }, 45, 0 },
        };

        for (int o = 0; o < 2; ++o)
        {
            auto const& osc = oscs[o];
            auto const path = [&osc] (char const* name) { return juce::String ("synth/oscs::") + osc.name + "/" + name; };
            auto const n = osc.first_number;
            auto const b = osc.first_byte;
            rows.section (o);

            // The range is written out, so osc_names must hold 30 names, and a longer list would
            // have entries the value cannot reach.
            rows.add (Row (path ("wave"), n).cc (osc.ccs[0]).range (0, 29, osc.wave_default).byte (b).wave (osc_names).grid (6, 120, 25));
            rows.add (Row (path ("interpol"), n + 1).cc (osc.ccs[1]).range (0, 127).byte (b + 1));
            // The default is the top of the range, 63, which is 127 on the wire and in the image.
            rows.add (Row (path ("pulsew"), n + 2).cc (osc.ccs[2]).bipolar (-64, 63, 63).byte (b + 2).label ("Index"));
            rows.add (Row (path ("vsync"), n + 3).cc (osc.ccs[3]).range (0, 127).byte (b + 3));
            rows.add (Row (path ("density"), n + 4).cc (osc.ccs[4]).range (0, 127).byte (b + 4));
            rows.add (Row (path ("density_detune"), n + 5).cc (osc.ccs[5]).range (0, 127).byte (b + 5).label ("Detune"));
            rows.add (Row (path ("semi"), n + 6).cc (osc.ccs[6]).bipolar (-64, 63).byte (b + 6));
            rows.add (Row (path ("cents"), n + 7).cc (osc.ccs[7]).bipolar (-64, 63).byte (b + 7));
            rows.add (Row (path ("pitch_bend"), n + 8).cc (osc.ccs[8]).bipolar (-12, 12, 12).byte (b + 8).short_label ("PB"));
        }
    }

    void add_mixer (Synth_Rows& rows)
    {
        // The two gain rows of this section are bipolar but not symmetrical: -12..18 travels as
        // 52..82, with 0 still at 64.
        rows.section (11);
        rows.add (Row ("synth/mixer/osc1", 22).cc (51).range (0, 127, 127).byte (54).fader().no_rand(), { 120, 121 });
        rows.add (Row ("synth/mixer/osc2", 23).cc (52).range (0, 127).byte (55).fader().no_rand(), { 122, 123 });
        rows.add (Row ("synth/mixer/ringmod", 24).cc (54).range (0, 127).byte (56).fader().label ("Ring Mod").short_label ("Ring"), { 124, 125 });
        rows.add (Row ("synth/mixer/noise", 25).cc (56).range (0, 127).byte (57).fader());
        rows.add (Row ("synth/mixer/prefx", 26).cc (58).bipolar (-12, 18).byte (58).fader().label ("Pre FX"));
        rows.add (Row ("synth/mixer/postfx", 27).cc (59).bipolar (-12, 18).byte (59).fader().label ("Post FX"));
    }

    void add_filter (Synth_Rows& rows)
    {
        // Registration order, number order and byte order all differ here. Cutoff, for example, is
        // number 37 at byte 64 but is registered last, while track, number 32, is at byte 65. Each
        // column has to be kept as it stands.
        rows.section (4);
        rows.add (Row ("synth/filter/drive", 29).cc (63).range (0, 127).byte (61), { 88, 89 });
        rows.add (Row ("synth/filter/track", 32).cc (69).range (0, 127, 127).byte (65));
        rows.add (Row ("synth/filter/frq_env", 40).cc (79).bipolar (-64, 63).byte (68).label ("Env"));
        rows.add (Row ("synth/filter/q_norm", 39).cc (78).range (0, 127, 64).byte (67).label ("Q"));
        // Shares filter_drive_type with the distortion type, and both rows write out 0..6. A
        // change to that list has to be carried into both ranges.
        rows.add (Row ("synth/filter/drive_type", 30).cc (65).range (0, 6).byte (62).combo (filter_drive_type).label ("Drive").grid (-1, 105, 25));
        rows.add (Row ("synth/filter/filter_type", 31).cc (68).range (0, 5, 1).byte (63).combo (filter_type).label ("Type").grid (-1, 90, 25));
        rows.add (Row ("synth/filter/routing", 28).cc (60).range (0, 2).byte (60).combo (filter_routing).grid (-1, 130, 25));
        rows.add (Row ("synth/filter/res", 34).cc (71).range (0, 127).byte (66), { 92, 93 });
        rows.add (Row ("synth/filter/cutoff", 37).cc (74).range (0, 127, 127).byte (64), { 90, 91 });
    }

    // Envelopes 1 (amp), 2 (filter) and 3 (mod).
    void add_envelopes (Synth_Rows& rows)
    {
        // Envelope 1 (amp)
        rows.section (5);
        // Attack, decay, sustain and release are reached by CC alone and have the number -1; only
        // the velocity row below has one. Velocity comes first in the image, at byte 69, though it
        // is registered last.
        rows.add (Row ("synth/envs::env_1/attack", -1).cc (73).range (0, 127, 2).byte (70).fader(), { 102, 103 });
        // The -1 gives synth 2's decay no preset host index, so its slot depends on which ones are
        // free when it is registered, and moving rows could change it.
        rows.add (Row ("synth/envs::env_1/decay", -1).cc (75).range (0, 127, 90).byte (71).fader(), { 158, -1 });
        rows.add (Row ("synth/envs::env_1/sustain", -1).cc (70).range (0, 127, 127).byte (72).fader().short_label ("Sust"), { 157, -1 });
        rows.add (Row ("synth/envs::env_1/release", -1).cc (72).range (0, 127, 40).byte (73).fader().short_label ("Rel"), { 104, 105 });
        rows.add (Row ("synth/envs::env_1/vel", 51).cc (108).bipolar (-64, 63).byte (69));

        // Envelope 2 (filter)
        rows.section (6);
        rows.add (Row ("synth/envs::env_2/attack", 53).nrpn (0, 1).range (0, 127, 2).byte (75).fader(), { 106, 107 });
        rows.add (Row ("synth/envs::env_2/decay", 54).nrpn (0, 2).range (0, 127, 75).byte (76).fader());
        rows.add (Row ("synth/envs::env_2/sustain", 55).nrpn (0, 3).range (0, 127, 35).byte (77).fader().short_label ("Sust"));
        rows.add (Row ("synth/envs::env_2/release", 56).nrpn (0, 4).range (0, 127, 45).byte (78).fader().short_label ("Rel"), { 108, 109 });
        // Velocity is the envelope's first NRPN, 0:0, and first byte, 74, but it is registered
        // after the four stages.
        rows.add (Row ("synth/envs::env_2/vel", 52).nrpn (0, 0).bipolar (-64, 63).byte (74), { 162, -1 });

        // Envelope 3 (mod); its release is on 0:19, not 0:18.
        rows.section (7);
        rows.add (Row ("synth/envs::env_3/attack", 58).nrpn (0, 15).range (0, 127, 10).byte (80).fader(), { 110, 111 });
        rows.add (Row ("synth/envs::env_3/decay", 59).nrpn (0, 16).range (0, 127, 70).byte (81).fader());
        rows.add (Row ("synth/envs::env_3/sustain", 60).nrpn (0, 17).range (0, 127, 64).byte (82).fader().short_label ("Sust"));
        rows.add (Row ("synth/envs::env_3/release", 61).nrpn (0, 19).range (0, 127, 40).byte (83).fader().short_label ("Rel"), { 112, 113 });
        rows.add (Row ("synth/envs::env_3/delay", 57).nrpn (0, 14).range (0, 127).byte (79), { 165, -1 });
    }

    // LFOs 1 and 2. The flag byte and its flags share NRPNs 0:122 and 0:123 between both LFOs,
    // so a flag sent alone could land in either LFO's byte and overwrite its other flags: they
    // travel only inside the whole patch image.
    void add_lfos (Synth_Rows& rows)
    {
        auto const sync = Parameters::get_sync_names();

        struct Lfo_Numbers
        {
            int first_number;
            // LFO 1 uses 70, 71 and 72, then 74 to 77; LFO 2 uses 79, 80 and 81, then 83 to 86.
            // Only the NRPNs have this gap: the numbers and bytes run on without one.
            int first_lsb;       // waveform; delay and the rest skip one
            int first_byte;
            int flag_numbers[4];
            int type_number, fade_number;
            Hosts flag_hosts[4];
            Hosts fade_host;
        };

        // Bytes 84..91 and 92..99 are eight for each LFO, seven values and the flag byte. The
        // flags' numbers, 304..311, continue after the last macro destination number, 303, and
        // their host indexes after neither, so both are listed.
        Lfo_Numbers const lfos[] = {
            { 62, 70, 84, { 304, 305, 306, 307 }, 82, 83,
              { { 414, 697 }, { 415, 698 }, { 416, 699 }, { 417, 700 } }, { 185, 479 } },
            { 69, 79, 92, { 308, 309, 310, 311 }, 84, 85,
              { { 418, 701 }, { 419, 702 }, { 420, 703 }, { 421, 704 } }, { 186, 480 } },
        };

        for (int l = 0; l < 2; ++l)
        {
            auto const& lfo = lfos[l];
            auto const name = "synth/lfos::lfo_" + juce::String (l + 1) + "/";
            auto const n = lfo.first_number;
            auto const lsb = lfo.first_lsb;
            auto const b = lfo.first_byte;
            auto const flags_at = b + 7;
            rows.section (2 + l);

            rows.add (Row (name + "waveform", n).nrpn (0, lsb).range (0, 37).byte (b).wave (lfo_wave).label ("Wave").grid (6, 100, 25));
            rows.add (Row (name + "phase", n + 1).nrpn (0, lsb + 1).range (0, 119).byte (b + 1));
            rows.add (Row (name + "slew", n + 2).nrpn (0, lsb + 2).range (0, 127).byte (b + 2));
            rows.add (Row (name + "delay", n + 3).nrpn (0, lsb + 4).range (0, 127).byte (b + 3));
            rows.add (Row (name + "delay_sync", n + 4).nrpn (0, lsb + 5).range (0, 19).byte (b + 4).combo (sync).grid (4, 90, 25));
            rows.add (Row (name + "rate", n + 5).nrpn (0, lsb + 6).range (0, 127, 68).byte (b + 5));
            rows.add (Row (name + "rate_sync", n + 6).nrpn (0, lsb + 7).range (0, 19).byte (b + 6).combo (sync).grid (4, 90, 25));

            // Covers the whole byte that the five rows below split up. With key sync on (bit 1,
            // worth 2) and the fade at "Gate In" (2 in bits 4-5, worth 32) this row's value is 34.
            // Writing it therefore changes all the flags at once. It is kept from the host, while
            // the single flags are published.
            rows.add (Row (name + "type", lfo.type_number).nrpn (0, 122).range (0, 127).byte (flags_at).type (flag_byte)
                          .published (false).no_midi_registration().image_only());
            rows.add (Row (name + "one_shot", lfo.flag_numbers[0]).nrpn (0, 122).range (0, 1).byte (flags_at).type (flag_bit)
                          .bits (0, 0).toggle().level().no_midi_registration().image_only(), lfo.flag_hosts[0]);
            rows.add (Row (name + "key_sync", lfo.flag_numbers[1]).nrpn (0, 122).range (0, 1).byte (flags_at).type (flag_bit)
                          .bits (1, 1).toggle ("Free", "Key Synced").no_midi_registration().image_only(), lfo.flag_hosts[1]);
            rows.add (Row (name + "common_sync", lfo.flag_numbers[2]).nrpn (0, 122).range (0, 1).byte (flags_at).type (flag_bit)
                          .bits (2, 2).toggle().label ("Common").level().no_midi_registration().image_only(), lfo.flag_hosts[2]);
            rows.add (Row (name + "delay_trigger", lfo.flag_numbers[3]).nrpn (0, 122).range (0, 1).byte (flags_at).type (flag_bit)
                          .bits (3, 3).toggle ("Single", "Multi").no_midi_registration().image_only(), lfo.flag_hosts[3]);
            // Two bits hold 0..3, one value for each of the four names. A fifth name would run
            // into bit 6 of the byte.
            rows.add (Row (name + "fade", lfo.fade_number).nrpn (0, 123).range (0, 3).byte (flags_at).type (fade_bits)
                          .bits (4, 5).combo ({ "Fade In", "Fade Out", "Gate In", "Gate Out" }).no_midi_registration()
                          .image_only(), lfo.fade_host);
        }
    }

    // EQ, distortion and chorus.
    void add_effects (Synth_Rows& rows)
    {
        auto const sync = Parameters::get_sync_names();

        // EQ
        rows.section (10);
        rows.add (Row ("fx/eq/lo_frq", 76).nrpn (0, 104).range (0, 127, 64).byte (105));
        rows.add (Row ("fx/eq/lo_gain", 77).nrpn (0, 105).bipolar (-64, 63).byte (106).fader(), { 114, 115 });
        rows.add (Row ("fx/eq/mid_frq", 78).nrpn (0, 106).range (0, 127, 64).byte (107));
        rows.add (Row ("fx/eq/mid_gain", 79).nrpn (0, 107).bipolar (-64, 63).byte (108).fader(), { 116, 117 });
        rows.add (Row ("fx/eq/hi_frq", 80).nrpn (0, 108).range (0, 127, 125).byte (109));
        rows.add (Row ("fx/eq/hi_gain", 81).nrpn (0, 109).bipolar (-64, 63).byte (110).fader(), { 118, 119 });

        // Distortion
        rows.section (8);
        // The section is split in the image: type and compensation are at 116 and 117, but the
        // level is at 100 and is sent by CC instead of an NRPN.
        rows.add (Row ("fx/dist/type", 86).nrpn (1, 0).range (0, 6).byte (116).combo (filter_drive_type));
        rows.add (Row ("fx/dist/compensation", 87).nrpn (1, 1).range (0, 127, 100).byte (117).hslider().level());
        rows.add (Row ("fx/dist/level", 49).cc (91).range (0, 127).byte (100).fader(), { 94, 95 });

        // Chorus
        rows.section (9);
        rows.add (Row ("fx/chorus/type", 88).nrpn (1, 24).range (0, 1, 1).byte (118).combo ({ "Phaser", "Chorus" }));
        // Sync is registered ahead of rate although its number, NRPN and byte are one higher. The
        // values do not depend on the order, but the registration indexes do.
        rows.add (Row ("fx/chorus/sync", 90).nrpn (1, 26).range (0, 19).byte (120).combo (sync).grid (4, 90, 25));
        rows.add (Row ("fx/chorus/rate", 89).nrpn (1, 25).range (0, 127, 80).byte (119));
        rows.add (Row ("fx/chorus/fback", 91).nrpn (1, 27).bipolar (-64, 63, 10).byte (121), { 96, 97 });
        rows.add (Row ("fx/chorus/depth", 92).nrpn (1, 28).range (0, 127, 64).byte (122), { 98, 99 });
        rows.add (Row ("fx/chorus/delay", 93).nrpn (1, 29).range (0, 127, 64).byte (123));
        rows.add (Row ("fx/chorus/level", 50).cc (93).range (0, 127).byte (102).fader(), { 100, 101 });
    }
}

void Parameters::create_reruzov_synth_parameters (int part)
{
    auto& c = context;
    // Everything that tells the two synths apart is set here; the row tables hold the same data
    // for both apart from the host columns. The fields must be set before the first row, as each
    // add() reads them.
    c.builder_instance = part;
    c.channel_index = part;
    c.port_index = 0;
    c.sysex_part = 1;
    c.sysex_index = part;
    c.part = part + 1;
    c.colour_index = part;
    c.host_automatable = true;
    c.sysex_type = kel_midi::SysexType::byte;

    // The calls below run in registration order. Swapping two of them would change the index of
    // every parameter in both blocks, and of any between them.
    Synth_Rows rows (*this, part);
    add_voice (rows);
    add_oscillators (rows);
    add_mixer (rows);
    add_filter (rows);
    add_envelopes (rows);
    add_lfos (rows);
    add_effects (rows);

    // Each group is four slots of four bytes. The bases run from 124 to 188, so the last slot ends
    // at 203, directly below the first macro.
    for (int group = 0; group < 5; ++group)
        create_reruzov_mod_parameters (group, 124 + 16 * group);

    // A macro takes 17 bytes, its position and four destinations of four, but only 16 numbers and
    // NRPNs, since the position has its own. Hence the two different steps, 16 and 17.
    for (int macro = 0; macro < 8; ++macro)
        create_reruzov_macro_parameters (part, macro, 16 * macro, 204 + 17 * macro);

    // Name, category and genre keep the last macro's section.
    rows.add (Row ("synth/preset/name", 312).range (0, 127).byte (0).type (text_field).published (false));
    // The list sets the range, so this row follows the number of categories by itself. The byte
    // comes straight after the 16 name bytes.
    rows.add (Row ("synth/preset/category", 174).nrpn (2, 64).byte (16).list (categories).excluded().not_mappable(),
              { 273, 567 });
    rows.add (Row ("synth/preset/genre", 175).nrpn (2, 65).byte (17).list (genres).excluded().not_mappable(), { 274, 568 });
}

void Parameters::create_reruzov_mod_parameters (int group, int image_base)
{
    // n is the slot's number in the whole matrix, 0..19, and not within the group; group 2 covers
    // slots 8..11.
    for (int n = 4 * group; n < 4 * group + 4; ++n)
    {
        auto const slot = "mod_matrix/mod_" + juce::String (n) + "/";
        // This is an NRPN number, not the parameter's number, which is 94 + 4 * n and up. A slot
        // spans five NRPNs and uses four, skipping + 2. Slot 0 starts at 211, or 1:83; slot 9
        // starts at 256, which carries over to 2:0.
        auto const number = 211 + 5 * n;
        auto const msb = number / 128, lsb = number % 128;
        // n % 4 gives the place within the group, as image_base already covers the groups before.
        // Slot 5 is in group 1 with base 140, so its four bytes start at 140 + 4 = 144. A base of
        // -1 stays -1 for every k.
        auto const at = [image_base, n] (int k) { return image_base == -1 ? -1 : image_base + 4 * (n % 4) + k; };
        context.section = 53 + n;

        // With a base of -1 the row is marked as having no image place at all, instead of being
        // given -1 as an offset.
        auto const place = [image_base] (Row& s, int offset) -> Row&
        {
            return image_base == -1 ? s.no_sysex() : s.byte (offset);
        };

        Row source_1 (slot + "source_1", 94 + 4 * n);
        place (source_1.nrpn (msb, lsb).range (0, 12).combo (mod_source).slot_grid (4, 90, 25).not_mappable().excluded()
                   .unassignable().section_name ("mod_source_1"), at (0)).add (*this);

        Row source_2 (slot + "source_2", 95 + 4 * n);
        place (source_2.nrpn ((number + 1) / 128, (number + 1) % 128).range (0, 12).combo (mod_source).slot_grid (4, 90, 25)
                   .not_mappable().excluded().unassignable().section_name ("mod_source_2"), at (1)).add (*this);

        // The depth stays mappable but leaves the two assignable lists.
        Row depth (slot + "depth", 96 + 4 * n);
        // The host name counts slots from 1 while the path counts from 0, so mod_0 appears as "Mod
        // 1 Depth".
        place (depth.nrpn ((number + 3) / 128, (number + 3) % 128).bipolar (-64, 63).section_name ("mod_depth")
                   .host_name ("Mod " + juce::String (n + 1) + " Depth").not_listed(), at (2)).add (*this);

        Row dest (slot + "dest", 97 + 4 * n);
        place (dest.nrpn ((number + 4) / 128, (number + 4) % 128).range (0, 17).combo (mod_dests).slot_grid (3, 110, 25)
                   .not_mappable().excluded().unassignable().section_name ("mod_dest"), at (3)).add (*this);
    }
}

void Parameters::create_reruzov_macro_parameters (int synth, int macro, int sixteen_times_macro, int image_base)
{
    auto const head = "macros/macro_" + juce::String (macro + 1);
    context.section = 13 + macro;

    // The host indexes alternate between the synths: macro 1 has 72 and 73, macro 8 has 86 and 87.
    // This is the one place where the synth argument is used; the rest of the part comes from the
    // context.
    Row (head + "/pos", 41 + macro).cc (80 + macro).range (0, 127).byte (image_base).hslider().level()
        .host (72 + 2 * macro + synth).section_name ("macro_pos").add (*this);

    for (int j = 0; j < 4; ++j)
    {
        // The destination's letter keeps the key the macro panels look up (/m1/desta/start).
        auto const path = head + "::dest_" + juce::String::charToString ((juce::juce_wchar) ('a' + j)) + "/";
        // Numbered 1 to 4 here, although the path uses letters and the virtual macros use letters
        // in both. Code that searches by section name has to use the right form for each kind.
        auto const section_name = "macro_dest_" + juce::String (j + 1) + "_";
        auto const number = 176 + sixteen_times_macro + 4 * j;
        // Runs from 0 to 16 * 7 + 4 * 3 + 3 = 127 over all macros, so NRPN page 3 is full. A ninth
        // macro or a fifth destination would not fit on it.
        auto const lsb = sixteen_times_macro + 4 * j;
        // The position takes the macro's first byte, hence the + 1. Macro 2 has base 221: position
        // at 221, destination a at 222..225, destination b from 226.
        auto const at = image_base + 1 + 4 * j;

        auto const slot = [&] (char const* name, int k) -> Row
        {
            Row s (path + name, number + k);
            // Sets what the four rows share. Range and control are chained by the callers below,
            // which get the row by value, so nothing refers back into this function.
            s.nrpn (3, lsb + k).byte (at + k).section_name (section_name + name).not_mappable().excluded().unassignable();
            return s;
        };

        slot ("dest", 0).range (0, 70).combo (macro_dests).slot_grid (4, 160, 25).add (*this);
        slot ("start", 1).range (0, 127, 0).add (*this);
        slot ("end", 2).range (0, 127, 127).add (*this);
        slot ("depth", 3).bipolar (-64, 63).add (*this);
    }
}

//==============================================================================
namespace
{
    void add_row (Parameters& registry, Row s) { s.add (registry); }

    // States the MIDI ends outright as 0..127, the same values that the offset of 64 gives for -64
    // and 63. The pans use bipolar() alone and leave the MIDI ends unset.
    Row bipolar_midi (Row s) { return s.bipolar (-64, 63).midi_range (0, 127); }

    // The six sends of an effect: synth 1, synth 2, drums 1 to 4, with their part colours.
    struct Send
    {
        char const* name;
        char const* label;
        int colour;
    };

    // The position in this table is also the offset added to the first number, byte and host index
    // of each effect's sends, so the order must stay as it is. The colours override the session's
    // own, 2, and match those that add_drums sets.
    Send const sends[] = { { "synth1_send", "Synth 1", 0 }, { "synth2_send", "Synth 2", 1 }, { "drum1_send", "Drum 1", 3 },
                           { "drum2_send", "Drum 2", 3 },   { "drum3_send", "Drum 3", 4 },   { "drum4_send", "Drum 4", 4 } };

    // The master filter and the two synth levels.
    void add_session_mixer (Parameters& r)
    {
        // The session has its own numbers, starting again from 0, as well as its own image
        // offsets. They overlap with the synths' and are told apart by the context's sysex_part
        // and channel slot.
        r.context.section = 82;
        add_row (r, bipolar_midi (Row ("session/filter/cutoff", 3).cc (74).byte (31).host (70).no_rand()));
        add_row (r, Row ("session/filter/res", 2).cc (71).range (0, 127).byte (32).host (71).no_rand());
        add_row (r, Row ("session/mixer/synth1", 0).cc (12).range (0, 127, 100).byte (33).host (64).fader().no_rand());
        add_row (r, Row ("session/mixer/synth2", 1).cc (14).range (0, 127, 100).byte (34).host (65).fader().no_rand());
    }

    void add_delay (Parameters& r)
    {
        r.context.section = 78;
        add_row (r, Row ("session/delay/time", 40).nrpn (1, 6).range (0, 127).byte (9).host (46));
        add_row (r, Row ("session/delay/sync", 41).nrpn (1, 7).range (0, 19).byte (10).combo (Parameters::get_sync_names())
                        .grid (4, 90, 25));
        add_row (r, Row ("session/delay/fback", 42).nrpn (1, 8).range (0, 127).byte (11).host (47));
        add_row (r, Row ("session/delay/width", 43).nrpn (1, 9).range (0, 127).byte (12));
        add_row (r, Row ("session/delay/lr", 44).nrpn (1, 10).range (0, 12).byte (13).combo (delay_lr).grid (2, 100, 25, false)
                        .label ("L/R"));
        add_row (r, Row ("session/delay/slew", 45).nrpn (1, 11).range (0, 127).byte (14));

        int const send_ccs[] = { 111, 112, 113, 114, 115, 116 };

        // The send loop keeps four sequences in step: drum 1, with s = 2, has number 12, CC 113,
        // byte 17 and host index 54.
        for (int s = 0; s < 6; ++s)
            add_row (r, Row (juce::String ("session/delay/") + sends[s].name, 10 + s).cc (send_ccs[s]).range (0, 127)
                            .byte (15 + s).host (52 + s).fader().label (sends[s].label).colour (sends[s].colour));
    }

    void add_reverb (Parameters& r)
    {
        r.context.section = 77;
        add_row (r, Row ("session/reverb/type", 46).nrpn (1, 18).range (0, 5).byte (0).combo (reverb_type)
                        .grid (-1, 100, 25, false));
        add_row (r, Row ("session/reverb/decay", 47).nrpn (1, 19).range (0, 127).byte (1).host (44));
        add_row (r, Row ("session/reverb/damping", 48).nrpn (1, 20).range (0, 127).byte (2).host (45));

        // Not a continuous run, so the CCs are looked up by position, whereas number, byte and
        // host index are all counted up from s.
        int const send_ccs[] = { 88, 89, 90, 106, 109, 110 };

        for (int s = 0; s < 6; ++s)
            add_row (r, Row (juce::String ("session/reverb/") + sends[s].name, 4 + s).cc (send_ccs[s]).range (0, 127)
                            .byte (3 + s).host (58 + s).fader().label (sends[s].label).colour (sends[s].colour));
    }

    void add_sidechains (Parameters& r)
    {
        for (int n = 1; n <= 2; ++n)
        {
            auto const path = "session/sidechains::sidechain_" + juce::String (n) + "/";
            // The NRPNs are 10 apart for 5 rows, while numbers and bytes are packed: sidechain 1
            // has number 49, NRPN 2:55 and byte 21; sidechain 2 has 54, 2:65 and 26.
            auto const number = 44 + 5 * n, lsb = 45 + 10 * n, at = 16 + 5 * n;
            r.context.section = 78 + n;

            add_row (r, Row (path + "source", number).nrpn (2, lsb).range (0, 4).byte (at).combo (sc_source)
                            .grid (-1, 100, 25, false));
            add_row (r, Row (path + "attack", number + 1).nrpn (2, lsb + 1).range (0, 127).byte (at + 1).fader());
            add_row (r, Row (path + "hold", number + 2).nrpn (2, lsb + 2).range (0, 127).byte (at + 2).fader());
            // Only decay and depth have preset host indexes, two for each sidechain: 48 and 49,
            // then 50 and 51. The next one, 52, is the first delay send.
            add_row (r, Row (path + "decay", number + 3).nrpn (2, lsb + 3).range (0, 127).byte (at + 3).host (46 + 2 * n)
                            .fader());
            add_row (r, Row (path + "depth", number + 4).nrpn (2, lsb + 4).range (0, 127).byte (at + 4).host (47 + 2 * n));
        }
    }

    // Drums 1 to 4, on the drum channel.
    void add_drums (Parameters& r)
    {
        juce::StringArray samples;

        // The texts count from 1 and the values from 0, so value 0 shows as "1" and value 63 as
        // "64".
        for (int i = 1; i <= 64; ++i)
            samples.add (juce::String (i));

        // select, fader, pitch, decay, dist, eq
        int const drum_ccs[4][6] = { { 8, 12, 14, 15, 16, 17 }, { 18, 23, 34, 40, 42, 43 },
                                     { 44, 45, 46, 47, 48, 49 }, { 50, 53, 55, 57, 61, 76 } };
        auto& c = r.context;
        // Stays set after the loop, as does the colour. add_pans_and_fx runs next and relies on
        // it: the drum pans go out on this slot without asking for it, and the synth pans have to
        // ask for slot 3.
        c.channel_index = 2;

        for (int n = 1; n <= 4; ++n)
        {
            auto const path = "drums/drums::drum_" + juce::String (n) + "/";
            auto const* ccs = drum_ccs[n - 1];
            c.section = 72 + n;
            c.colour_index = n <= 2 ? 3 : 4;

            // Each drum has six numbers and six bytes but five host indexes in a row, because the
            // level's is kept elsewhere. Drum 1 has numbers 16..21, bytes 35..40 and host indexes
            // 24..28.
            add_row (r, Row (path + "select", 6 * n + 10).cc (ccs[0]).range (0, 63).byte (6 * n + 29).host (5 * n + 19)
                            .wave (samples).grid (8, 25, 25).label ("Patch"));
            add_row (r, bipolar_midi (Row (path + "pitch", 6 * n + 12).cc (ccs[2]).byte (6 * n + 31).host (5 * n + 20)));
            add_row (r, Row (path + "decay", 6 * n + 13).cc (ccs[3]).range (0, 127).byte (6 * n + 32).host (5 * n + 21));
            add_row (r, Row (path + "dist", 6 * n + 14).cc (ccs[4]).range (0, 127).byte (6 * n + 33).host (5 * n + 22));
            add_row (r, bipolar_midi (Row (path + "eq", 6 * n + 15).cc (ccs[5]).byte (6 * n + 34).host (5 * n + 23)));
            // Registered last although its number, CC and byte are second in the drum's block. Its
            // host index, 66..69, continues from the two synth levels at 64 and 65.
            add_row (r, Row (path + "level", 6 * n + 11).cc (ccs[1]).range (0, 127, 100).byte (6 * n + 30).host (65 + n)
                            .fader());
        }
    }

    // The six pans, then the FX enable.
    void add_pans_and_fx (Parameters& r)
    {
        r.context.section = 81;
        // The explicit channel slot is needed because add_drums has left the context on the drum
        // slot, 2. The two synth pans belong to the session's slot.
        add_row (r, Row ("session/pan/synth1", 398).cc (117).bipolar (-64, 63).byte (59).host (705).channel (3).label ("Synth 1").colour (0));
        add_row (r, Row ("session/pan/synth2", 399).cc (118).bipolar (-64, 63).byte (60).host (706).channel (3).label ("Synth 2").colour (1));
        add_row (r, Row ("session/pan/drum1", 400).cc (77).bipolar (-64, 63).byte (61).host (707).label ("Drum 1").colour (3));
        add_row (r, Row ("session/pan/drum2", 401).cc (78).bipolar (-64, 63).byte (62).host (708).label ("Drum 2").colour (3));
        add_row (r, Row ("session/pan/drum3", 402).cc (79).bipolar (-64, 63).byte (63).host (709).label ("Drum 3").colour (4));
        add_row (r, Row ("session/pan/drum4", 403).cc (80).bipolar (-64, 63).byte (64).host (710).label ("Drum 4").colour (4));

        // The FX enable has no byte in the session image. It stays a session parameter, so the
        // session's stored values keep it; it keeps the unprefixed key /fx/enable.
        add_row (r, Row ("session/fx/enable", 404).nrpn (1, 21).range (0, 1).host (711).no_prefix().not_mappable()
                        .excluded().colour (4));
    }
}

void Parameters::create_reruzov_session_parameters()
{
    auto& c = context;
    c.channel_index = 3;
    c.port_index = 0;
    // Marks the rows as session parameters. start_session_at_defaults picks them out by this
    // value.
    c.sysex_part = 2;
    c.sysex_index = 0;
    c.colour_index = 2;
    c.part = 0;

    // The order is part of the protocol and also of the setup: the pans must follow the drums,
    // whose channel slot they inherit.
    add_session_mixer (*this);
    add_delay (*this);
    add_reverb (*this);
    add_sidechains (*this);
    add_drums (*this);
    add_pans_and_fx (*this);
    // Has to come after the last session row, since it can only reach parameters that are already
    // registered.
    start_session_at_defaults();
}

// The device sends no session the editor could read, and a new parameter holds 0: the live
// session starts as an Init Session holds it, every value at its default and clean against it.
// Runs while the set is built, before anything binds, restores or receives a value.
void Parameters::start_session_at_defaults()
{
    // The list already holds the synth parameters when both kinds are in the set; the test on
    // sysex_part leaves those untouched. The FX enable has no byte but still carries the session's
    // sysex_part from the context, so it is included.
    for (auto* p : params)
    {
        if (p == nullptr || p->sysex_part != 2 || ! has_default (*p) || p->sysex_type == kel_midi::SysexType::text
            || p->sysex_type == kel_midi::SysexType::name)
            continue;

        // Both fields receive the same value, so a comparison between them finds no change.
        // Setting only val would make every parameter with a default other than 0, such as the
        // synth levels at 100, look edited from the start.
        auto const v = stored_default (*p);
        p->val = v;
        p->stored_val = v;
    }
}

} // namespace kel_kf::Reruzov
