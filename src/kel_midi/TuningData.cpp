#include "kel_midi/TuningData.h"
#include "kel_app/AppState.h"
#include "kel_app/SettingsText.h"
#include "kel_midi/FixedMessages.h"

namespace kel_midi::TuningData
{

namespace
{
    // A stored number as a C library conversion reads it: "12x" is 12, "x" is 0.
    int number (juce::String const& text)
    {
        return kel_app::SettingsText::leading_int (text).value_or (0);
    }
}

TuningTable::TuningTable (kel_app::AppState* state, int number)
    : app_state (state), index (number)
{
    clear();
}

void TuningTable::clear()
{
    for (int i = 0; i < num_notes; ++i)
        entries[(size_t) i] = { i, i, 0 };
}

bool TuningTable::is_identity() const
{
    for (int i = 0; i < num_notes; ++i)
        if (entries[(size_t) i].target_note != i || entries[(size_t) i].fine > 0)
            return false;

    return true;
}

juce::String TuningTable::get_storage_data (bool with_name) const
{
    juce::String text;

    // A ";" would end the name early and read the rest of it as notes.
    if (with_name)
        text << name.removeCharacters (";") << ";";

    for (int i = 0; i < num_notes; ++i)
    {
        auto const& e = entries[(size_t) i];

        if (e.target_note != i || e.fine > 0)
            text << i << ":" << e.target_note << ":" << e.fine << ";";
    }

    return text;
}

void TuningTable::parse_storage_data (juce::String const& text, bool has_name)
{
    if (text.isEmpty())
        return;

    auto const tokens = kel_app::SettingsText::split_keep_empty (text, ';');

    for (int t = 0; t < tokens.size(); ++t)
    {
        if (t == 0 && has_name)
        {
            name = tokens[0];
            continue;
        }

        if (tokens[t].isEmpty())
            continue;

        auto const pieces = kel_app::SettingsText::split_keep_empty (tokens[t], ':');
        auto const note = kel_app::SettingsText::leading_int (pieces[0]);

        // Only notes 0..127 are ever written; anything else, or a number past 32 bits, names no entry.
        if (! note || ! juce::isPositiveAndBelow (*note, num_notes))
            continue;

        entries[(size_t) *note].target_note = juce::jlimit (0, num_notes - 1, number (pieces[1]));
        entries[(size_t) *note].fine = juce::jlimit (0, max_fine, number (pieces[2]));
    }
}

void TuningTable::restore()
{
    if (app_state == nullptr || ! app_state->has_setting (settings_key()))
        return;

    clear();
    parse_storage_data (app_state->get_setting (settings_key(), juce::String()), true);
}

void TuningTable::store() const
{
    if (app_state != nullptr)
        app_state->set_setting (settings_key(), get_storage_data (true), true);
}

void TuningTable::store (juce::XmlElement& element) const
{
    element.setAttribute ("tuning", get_storage_data (false));
}

std::vector<juce::uint8> TuningTable::create_sysex_buf() const
{
    // Every byte inside a sysex message stays below 0x80: a character outside ASCII is sent as a
    // space, a target outside the notes as the nearest note.
    std::vector<juce::uint8> body ((size_t) name_bytes, ' ');

    for (int i = 0; i < juce::jmin (name_bytes, name.length()); ++i)
        body[(size_t) i] = name[i] < 0x80 ? (juce::uint8) name[i] : (juce::uint8) ' ';

    for (auto const& e : entries)
    {
        body.push_back ((juce::uint8) juce::jlimit (0, num_notes - 1, e.target_note));
        body.push_back ((juce::uint8) ((e.fine & 0xff) >> 1));
        body.push_back ((juce::uint8) ((e.fine & 1) != 0 ? 64 : 0));
    }

    body.push_back (0);
    body.push_back (0xf7);
    return body;
}

std::vector<juce::uint8> TuningTable::create_dump (int program) const
{
    if (! juce::isPositiveAndBelow ((juce::int64) program + 1, (juce::int64) 0x80))
        return {};

    // The shared header stays as it is: each dump takes its own copy.
    auto dump = UPLOAD_TUNING;
    dump[5] = (juce::uint8) (program + 1);
    auto const body = create_sysex_buf();
    dump.insert (dump.end(), body.begin(), body.end());
    return dump;
}

} // namespace kel_midi::TuningData
