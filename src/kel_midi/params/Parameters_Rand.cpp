// Randomise and morph: new values for many parameters at once, sent to the device as they are
// set, and the user's choice of what takes part.

#include "kel_midi/params/Parameters.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/BrowserDB_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Platform.h"

#include <cmath>

namespace kel_midi
{

namespace
{
    // Draws new values for many parameters at once, or moves them between two patch images. A
    // randomise runs from rand through rand_pass, which picks candidates, snapshots them for undo,
    // draws with the function of the mode and lets rand_apply check, convert and set or send the
    // result. Morph computes its values directly from the image bytes. Both share m_image_behind,
    // which notes that a sent value still needs the whole image: rand_pass settles it at its end,
    // a morph waits for end_morph. The last arguments are one static, common to all Parameters
    // objects.
    std::optional<Parameters::Rand_Args>& last_args()
    {
        static std::optional<Parameters::Rand_Args> args;     // message thread
        return args;
    }

    bool is_dial (Control_Kind kind)
    {
        // There is no default label, so a compiler that warns about unhandled enumerators points
        // here when a kind is added.
        switch (kind)
        {
            case Control_Kind::rotary_knob:
            case Control_Kind::vertical_slider:
            case Control_Kind::fine_choice_knob:
            case Control_Kind::choice_knob:
            case Control_Kind::horizontal_slider:
                return true;
            case Control_Kind::bare_slider:
            case Control_Kind::combo:
            case Control_Kind::button:
            case Control_Kind::label_slider_buttons:
            case Control_Kind::label:
            case Control_Kind::note_slider:
                return false;
        }

        return false;
    }

    // The range a randomise works in: the internal one for a bipolar parameter, else the MIDI
    // one, each end the internal one where the MIDI one is not set.
    struct Span
    {
        int lo, hi;
    };

    Span span_of (Parameter const& p)
    {
        if (p.bipolar)
            return { p.min, p.max };

        // The ends are decided one by one: with an internal range of 0 to 10, a midi_min of -1 and
        // a midi_max of 100, the span is 0 to 100.
        return { p.midi_min == -1 ? p.min : p.midi_min, p.midi_max == -1 ? p.max : p.midi_max };
    }

    int truncated (double value)
    {
        // Rounds towards zero for both signs: 2.9 gives 2 and -2.9 gives -2.
        return (int) std::trunc (value);
    }

    // Raw values read from a patch image: two-byte words for types 16 and 17, a byte and a flag
    // for 10 and 11, else one byte. Nothing when the bytes are not all inside the image.
    std::optional<int> image_value (Sysex_Buffer const& image, Parameter const& p)
    {
        auto const* data = image.get_image();
        auto const length = image.get_image_length();
        auto const offset = p.sysex_offset;
        auto const code = to_code (p.sysex_type);
        auto const width = (code == 16 || code == 17 || code == 10 || code == 11) ? 2 : 1;

        // Both bytes must fit: a two-byte value at offset 10 needs an image of at least 12 bytes.
        if (data == nullptr || offset < 0 || offset + width > length)
            return std::nullopt;

        // Low byte first: the bytes 16 and 2 give 16 + 2 * 256 = 528.
        if (code == 16 || code == 17)
            return data[offset] | (data[offset + 1] << 8);

        // The second byte only supplies the lowest bit: 63 with a non-zero flag gives 127, with a
        // zero flag 126.
        if (code == 10 || code == 11)
            return data[offset] * 2 + (data[offset + 1] != 0 ? 1 : 0);

        return data[offset];
    }
}

// The patches modes 2 and 3 take their values from.
struct Parameters::Rand_Sources
{
    // Mode 2 uses first and second, mode 3 uses source. rand_pass returns early when one it needs
    // is null, so the drawing functions use them unchecked. source is not const because
    // rand_from_patch stores values into it.
    Preset const* first = nullptr;
    Preset const* second = nullptr;
    Preset* source = nullptr;
};

std::optional<Parameters::Rand_Args> Parameters::last_rand_args()
{
    return last_args();
}

void Parameters::forget_last_rand_args()
{
    last_args().reset();
}

kel_platform::Random_Source& Parameters::random() const
{
    auto* platform = midi_proc != nullptr ? midi_proc->get_platform() : nullptr;

    if (platform != nullptr && platform->random != nullptr)
        return *platform->random;

    // One static generator, so all objects without a platform source draw from the same sequence.
    static kel_platform::Seeded_Random fallback;
    return fallback;
}

//==============================================================================
// Randomise

void Parameters::rand (Rand_Args args, Rand_Options const& how)
{
    if (args.mode == -1)
    {
        // Nothing to repeat before the first randomise.
        if (! last_args())
            return;

        // Only the arguments are repeated; the options are those of the present call.
        args = *last_args();
    }
    else
    {
        last_args() = args;
    }

    if (args.mode == 3 && how.section == all_sections)
        return rand_by_sections (args, how);

    rand_pass (args, how, rand_section_mask);
}

void Parameters::rand_pass (Rand_Args const& args, Rand_Options const& how, std::vector<bool> const& mask)
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* bank = app != nullptr ? app->get_presets_in_use() : nullptr;
    // Null for an index outside the bank and for an entry that is not a Preset of this namespace.
    auto const patch_at = [bank] (int index) -> Preset* {
        return bank != nullptr && juce::isPositiveAndBelow (index, bank->size())
                   ? dynamic_cast<Preset*> (bank->get (index, kel_app::Presets_Interface::Lookup::load_now)) : nullptr;
    };

    Rand_Sources sources;

    if (args.mode == 2)
    {
        // Checked before the undo step is pushed, so a missing patch leaves the undo history as it
        // was.
        sources.first = patch_at (args.a);
        sources.second = patch_at (args.b);

        if (sources.first == nullptr || sources.second == nullptr)
            return;
    }

    auto const candidates = rand_candidates (args, how, mask);

    // Must come before the loop below, which overwrites the values the snapshot keeps.
    if (how.undo)
        push_rand_undo (candidates);

    if (args.mode == 3)
    {
        auto* database = app != nullptr ? app->get_browser_db (false) : nullptr;
        auto const source = args.d;
        // Source 1 asks the database whenever it has entries, source 2 about half the time; the
        // draw is made only for source 2.
        auto const stored = database != nullptr && database->size() > 0
                            && (source == 1 || (source == 2 && random().next_int (100) > 50));
        sources.source = stored ? dynamic_cast<Preset*> (database->load_random_preset()) : nullptr;

        // Also the way out when the database yields no usable patch. args.a limits the choice to
        // the start of the bank: 10 in a bank of 64 draws below 10, and 0 is raised to 1.
        if (sources.source == nullptr && bank != nullptr && bank->size() > 0)
            sources.source = patch_at (random().next_int (juce::jlimit (1, bank->size(), args.a)));

        if (sources.source == nullptr)
            return;
    }

    for (auto* p : candidates)
    {
        bool raw = false;

        if (auto const value = rand_value (*p, args, sources, raw))
            rand_apply (*p, *value, raw, args, how);
    }

    // rand_by_sections calls this function once per section and pushes to the host itself after
    // the last one.
    if (args.mode != 3)
        push_to_host();

    // A value that travels only inside the image reaches the device with the whole image.
    if (how.send && (rand_as_sysex || m_image_behind))
    {
        m_image_behind = false;
        send_sysex_buf (true);
    }
}

// Mode 3 over the mask: each section the mask takes in draws its own source patch.
void Parameters::rand_by_sections (Rand_Args const& args, Rand_Options const& how)
{
    auto each = how;
    // Left on, each section would push a step of its own and one undo_rand would take back only
    // the last section. This route records no undo step.
    each.undo = false;

    for (size_t section = 0; section < rand_section_mask.size(); ++section)
    {
        if (! rand_section_mask[section])
            continue;

        // The options still say all sections, so rand_selects goes by this mask with its single
        // section set.
        std::vector<bool> only (rand_section_mask.size(), false);
        only[section] = true;
        rand_pass (args, each, only);
    }

    push_to_host();
}

// One section asked for (by number, or by its keys) is taken as every bulk operation takes it.
// By the mask, the name filter (the shown part's keys) only narrows what the mask takes in: a
// section the musician left out stays out whatever the filter holds.
bool Parameters::rand_selects (Parameter& p, Rand_Options const& how, std::vector<bool> const& mask)
{
    if (how.section != all_sections)
        return match_section (p, mask, Bulk_Options::of_section (how.section).keys_containing (how.name_filter));

    return match_section (p, mask, Bulk_Options::of_section (plain_selection))
           && (how.name_filter.isEmpty() || p.key.contains (how.name_filter));
}

std::vector<Parameter*> Parameters::rand_candidates (Rand_Args const& args, Rand_Options const& how,
                                                     std::vector<bool> const& mask)
{
    std::vector<Parameter*> candidates;

    for (auto const& [key, p] : params_by_index)
    {
        if (! rand_selects (*p, how, mask))
            continue;

        if (args.dials_only && ! is_dial (p->kind))
            continue;

        // About one parameter in ten is left alone.
        if (args.mode != 3)
            if (auto const draw = random().next_int (1000); draw < 50 || draw > 950)
                continue;

        // This test comes after the draw above, so an excluded parameter uses up a draw too. With
        // a seeded source, moving it would change the values later parameters get.
        if (p->rand_b && p->rand_a)
            candidates.push_back (p);
    }

    return candidates;
}

void Parameters::push_rand_undo (std::vector<Parameter*> const& candidates)
{
    Value_Store snapshot;

    // With no candidates the step holds all indexed parameters instead of being empty.
    if (candidates.empty())
        for (auto const& [key, p] : params_by_index)
            snapshot[p->key] = p->val;
    else
        for (auto* p : candidates)
            snapshot[p->key] = p->val;

    m_rand_undo.push_back (std::move (snapshot));

    // New steps go in at the back and undo_rand takes them from there, so the oldest is dropped at
    // the front.
    while (m_rand_undo.size() > max_rand_undo_steps)
        m_rand_undo.pop_front();
}

bool Parameters::undo_rand (bool send)
{
    if (m_rand_undo.empty())
        return false;

    for (auto const& [key, value] : m_rand_undo.back())
    {
        // Keys that no longer name a parameter are passed over, and a value that already matches
        // is not sent again.
        if (auto* p = get_param_ (key); p != nullptr && p->val != value)
        {
            if (send && midi_proc != nullptr)
                bulk_send (*p, value);
            else
                set_and_show (*p, value);
        }
    }

    // Removed only now: the loop reads the keys and values straight out of this step.
    m_rand_undo.pop_back();
    return true;
}

// raw tells rand_apply the units of the result: true for values in the device's range, which it
// may still have to convert, false for internal ones. Mode 0 is raw throughout, mode 1 only for
// parameters that are not bipolar, modes 2 and 3 never.
std::optional<int> Parameters::rand_value (Parameter& p, Rand_Args const& args, Rand_Sources const& sources, bool& raw)
{
    raw = false;

    switch (args.mode)
    {
        case 0:
            raw = true;
            return p.bipolar ? rand_absolute_bipolar (p, args) : rand_absolute (p, args);
        case 1:
            raw = ! p.bipolar;
            return rand_relative (p, args);
        case 2:
            return rand_between (p, args, sources);
        case 3:
            return rand_from_patch (p, args, sources);
        default:
            return std::nullopt;
    }
}

std::optional<int> Parameters::rand_absolute (Parameter const& p, Rand_Args const& args)
{
    auto const [lo, hi] = span_of (p);
    auto const clip = args.c == 1;
    auto n = random().next_int (juce::jmax (1, hi - lo + 1)) * args.a / 100.0;
    int v;

    // args.b leans the result towards one end. With a range of 0 to 127, a draw of 100 and args.a
    // at 50, n is 50: b at 0 gives 50, b at 30 gives 127 - 50 * 0.4 = 107, and b at -30 gives 20.
    if (args.b > 0)
        v = lo + hi - truncated (n * (70 - args.b) / 100.0);
    else if (args.b < 0)
        v = lo + truncated (n * (args.b + 70) / 100.0);
    else
        v = lo + truncated (n);

    // Unless clipped, an overshoot is folded back: 130 against a top of 127 becomes 124.
    if (v > hi)
        v = clip ? hi : 2 * hi - v;

    if (v < lo)
        v = clip ? lo : std::abs (v);

    return v;
}

std::optional<int> Parameters::rand_absolute_bipolar (Parameter const& p, Rand_Args const& args)
{
    auto const [lo, hi] = span_of (p);
    auto const b = args.b;
    // The sign of args.b picks the side; at 0 a coin toss does.
    auto const negative = b < 0 || (b == 0 && random().next_int (1000) >= 501);
    auto const span = negative ? std::abs (lo) : hi;
    auto const n = truncated (random().next_int (juce::jmax (1, span + 1)) * args.a / 100.0);
    auto const has_range = p.midi_min != -1 && p.midi_max != -1;
    // Without both MIDI ends the value is built around midi_offset: with an offset of 64 and n at
    // 20, b at 0 gives 44 or 84.
    auto const base = has_range ? 0 : p.midi_offset;
    int v;

    if (negative)
        v = b == 0 ? base - n : truncated (n * (140 - 2 * std::abs (b)) / 100.0);
    else
        v = b == 0 ? base + n : p.midi_offset + hi - truncated (n * (140 - 2 * b) / 100.0);

    if (! has_range)
        return v;

    // The equal-ends test must stay ahead of the division below.
    if (v < lo || v > hi || hi == lo)
        return 0;

    // Scales the internal range onto the MIDI one: -20 in -50 to 50, with MIDI ends 0 and 127,
    // gives 30 * 127 / 100, cut to 38.
    return p.midi_min + truncated ((double) (v - lo) * (p.midi_max - p.midi_min) / (double) (hi - lo));
}

std::optional<int> Parameters::rand_relative (Parameter const& p, Rand_Args const& args)
{
    auto const [lo, hi] = span_of (p);
    auto percentage = args.a;
    auto direction = args.c;

    // args.d is a chance in percent of a wilder step in either direction, over up to half the
    // range when negative and all of it when positive.
    if (args.d != 0 && random().next_int (100) < std::abs (args.d))
    {
        percentage = args.d < 0 ? 50 : 100;
        direction = 2;
    }

    // At least 1, so a draw of 0 still moves the value. With args.a at 25, a draw of 80 gives a
    // step of 20.
    auto step = juce::jmax (1, truncated (percentage / 100.0 * random().next_int (juce::jmax (1, hi - lo + 1))));

    if (direction == 1 || (direction == 2 && random().next_int (1000) >= 501))
        step = -step;

    auto v = (int) p.val + step;

    if (args.b == 1)
        return juce::jlimit (lo, hi, v);

    // The overshoot is mirrored at the end it passed: 120 + 20 against 127 gives 114, and a
    // bipolar -70 against -64 gives -58.
    if (v > hi)
        v = 2 * hi - v;
    else if (v < lo)
        v = p.bipolar ? 2 * lo - v : std::abs (v);

    return v;
}

std::optional<int> Parameters::rand_between (Parameter const& p, Rand_Args const& args, Rand_Sources const& sources)
{
    auto const e = sources.first->get_val0 (p.key, -1, "t");
    auto const f = sources.second->get_val0 (p.key, -1, "t");
    auto low = juce::jmin (e, f);
    auto const high = juce::jmax (e, f);
    auto span = high - low;

    // args.d is a chance in percent of skipping the widening below: a positive one draws from the
    // parameter's whole range, a negative one plainly between the two patches.
    if (args.d != 0 && random().next_int (100) < std::abs (args.d))
    {
        if (args.d > 0)
        {
            auto const [lo, hi] = span_of (p);
            low = lo;
            span = hi - lo;
        }

        if (span == 0)
            return std::nullopt;

        return low + random().next_int (span + 1);
    }

    // args.c stretches the span past one end. For patch values 40 and 60, 50 makes the span 30,
    // drawn down from 60 to 30; -50 draws up from 40 to 70. What leaves the parameter's range is
    // dropped by rand_apply.
    if (args.c != 0)
        span = truncated (span * (std::abs (args.c) + 100) / 100.0);

    // Where the patches agree there is nothing to draw between, and the parameter is left alone.
    if (span == 0)
        return std::nullopt;

    auto const t = random().next_int (span + 1);
    return args.c > 0 ? high - t : low + t;
}

std::optional<int> Parameters::rand_from_patch (Parameter const& p, Rand_Args const& args, Rand_Sources const& sources)
{
    auto& source = *sources.source;
    int const cur = p.val;
    auto v = cur;

    // args.b is the chance in percent of taking the patch's value. Otherwise v stays the current
    // value, which rand_apply then skips as no change.
    if (random().next_int (100) < args.b)
    {
        // A patch that has not been opened yet holds its values only in its image.
        if (! source.has_val (p.key) && p.sysex_type != SysexType::text)
            if (auto const read = image_value (source.sysex_buf, p))
                source.set_val (p.key, p.get_val_from_midi (*read), false);

        v = source.get_val0 (p.key, -1, "t");
    }

    if (args.c != 0 && random().next_int (100) < std::abs (args.c))
    {
        auto const [lo, hi] = span_of (p);
        // A negative args.c draws between the current value and the patch's, a positive one from
        // the whole range. If the patch's value was not taken, the negative case has equal ends
        // and changes nothing.
        auto const low = args.c < 0 ? juce::jmin (cur, v) : lo;
        auto const high = args.c < 0 ? juce::jmax (cur, v) : hi;

        if (high > low)
            v = low + random().next_int (high - low);
    }

    return v;
}

void Parameters::rand_apply (Parameter& p, int value, bool raw, Rand_Args const& args, Rand_Options const& how)
{
    auto v = value;

    // Values out of range are dropped, not clipped, so the drawing functions may overshoot and the
    // parameter then keeps its value.
    if (raw ? (v < 0 || v > p.raw_limit()) : (v < p.min || v > p.max))
        return;

    // Here the drawn value is a position in the table, and a position past its end gives 0.
    if (! p.value_table.empty())
        v = juce::isPositiveAndBelow (v, (int) p.value_table.size()) ? p.value_table[(size_t) v] : 0;

    // Only modes 1 and 3 skip a value the parameter already has; modes 0 and 2 set it again.
    auto const cur = (args.mode == 1 || args.mode == 3) ? (int) p.val : -1;

    if (v == cur)
        return;

    auto const code = to_code (p.sysex_type);

    if (raw && normalise_rand (&p, v) && code != 8 && code != 9)
    {
        auto internal = p.get_val_from_midi (v);

        // When the raw value has no internal counterpart the current value stands in, or the
        // minimum if there is none yet.
        if (internal == Parameter::no_value)
            internal = p.val != Parameter::no_value ? (int) p.val : p.min;

        v = (internal < p.min || internal > p.max) ? p.min : internal;
    }

    if (how.send && ! rand_as_sysex && midi_proc != nullptr)
    {
        // Set first: output_control is given only the parameter, not the value.
        p.set_val (v, Set::notify_dirty);
        midi_proc->follow_in_host (p);
        midi_proc->output_control (p);
        midi_proc->pause_after_bulk_value (p);
        // Stays set once one such value was sent, until the whole image goes out.
        m_image_behind = m_image_behind || p.image_only;
    }

    if (how.update)
        set_and_show (p, v);
}

// Makes no output_control call. When values travel as one image, the caller sends that image after
// its loop.
void Parameters::set_and_show (Parameter& p, int value)
{
    p.set_val (value, Set::notify_dirty);
    mark_awaiting (p);

    if (midi_proc != nullptr)
    {
        // Sent or not (a morph or randomise as one image, an undo), a plug-in's host hears it.
        midi_proc->follow_in_host (p);
        midi_proc->set_ui_needs_update (true);
    }

    p.dirty = true;
}

//==============================================================================
// Morph

bool Parameters::morph_eligible (Parameter& p, Preset const& first, Morph_Options const& how)
{
    // rand_a counts here as for randomise, but rand_b does not: a parameter taken out of randomise
    // still morphs. The offset only has meaning in an image of the matching type, and as only the
    // first image's type is compared, the second must be of the same type.
    return p.index != -1 && has_midi_mapping (p) && p.rand_a && p.morph_include && p.ui_section != -1
           && (! how.dials_only || is_dial (p.kind)) && p.sysex_part == first.sysex_buf.get_type()
           && match_section (p, morph_section_mask, Bulk_Options::of_section (plain_selection));
}

int Parameters::morph (Preset& first, Preset& second, Morph_Options const& how)
{
    int changed = 0;

    for (auto* p : params)
    {
        if (p == nullptr || ! morph_eligible (*p, first, how))
            continue;

        // A parameter whose bytes are not inside both images keeps its value.
        auto const a = image_value (first.sysex_buf, *p);
        auto const b = image_value (second.sysex_buf, *p);

        if (! a || ! b || (*a == *b && how.noise == 0))
            continue;

        auto const va = p->get_val_from_midi (*a);
        auto const vb = p->get_val_from_midi (*b);
        // Truncation would stop short of the second patch, so the end position takes its value
        // directly. From 10 to 20, position 64 gives 15 and position 126 gives 19; only 127 gives
        // 20.
        auto v = how.position >= 127.0f ? vb : va + truncated (how.position / 127.0 * (vb - va));

        // noise is a chance in percent: positive draws from the whole range, negative between the
        // two values. Parameters equal in both patches are never disturbed, which also keeps the
        // width of the negative draw above zero.
        if (how.noise != 0 && va != vb && random().next_int (100) < std::abs (how.noise))
        {
            if (how.noise > 0 && p->max != p->min)
                v = p->min + random().next_int (p->max - p->min);
            else if (how.noise < 0)
                v = juce::jmin (va, vb) + random().next_int (std::abs (vb - va));
        }

        // Compared with the present value, so while the position moves, only parameters that
        // actually step are sent and counted.
        if (v == p->val)
            continue;

        ++changed;

        if (how.send && ! morph_as_sysex && midi_proc != nullptr)
        {
            bulk_send (*p, v);
            mark_awaiting (*p);
            m_image_behind = m_image_behind || p->image_only;
        }
        else
        {
            set_and_show (*p, v);
        }
    }

    if (changed > 0 && midi_proc != nullptr)
        midi_proc->set_ui_needs_update (true);

    // After the loop, so that one image stands for the whole step; it goes out even when nothing
    // changed.
    if (how.send && morph_as_sysex)
        send_sysex_buf (true);

    return changed;
}

// To be called when a morph is finished, since morph itself only notes that the image is due. A
// randomise that sends in between settles the same flag, and this then returns false.
bool Parameters::end_morph()
{
    if (! m_image_behind)
        return false;

    m_image_behind = false;
    send_sysex_buf (true);
    return true;
}

//==============================================================================
// The user's choices

void Parameters::store_exclude_maps (Exclusion which) const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    if (app == nullptr)
        return;

    juce::StringArray excluded;

    for (auto const* p : params)
        if (p != nullptr && p->index != -1 && ! (which == Exclusion::randomise ? p->rand_b : p->morph_include))
            excluded.add (juce::String (p->index));

    // A mask of true, false, true is written as "1,0,1", in section order.
    auto const mask_text = [] (std::vector<bool> const& mask) {
        juce::StringArray bits;

        for (auto const bit : mask)
            bits.add (bit ? "1" : "0");

        return bits.joinIntoString (",");
    };

    // An empty list is stored too: otherwise parameters taken back in would stay out.
    auto& state = app->get_app_state();
    // Only the list asked for is written, while both section masks are stored on either call.
    state.set_setting (which == Exclusion::randomise ? "exclude_rand" : "exclude_morph", excluded.joinIntoString (","), true);
    state.set_setting ("rand_sections", mask_text (rand_section_mask), true);
    state.set_setting ("morph_sections", mask_text (morph_section_mask), true);
}

} // namespace kel_midi
