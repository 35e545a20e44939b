#pragma once

// The patch files the file rows of the route table write for the app to load and read back after
// the app saved them: sysex dumps of patch images made here, split into their messages again, and
// XML patches and banks parsed. A patch is compared by what the rows set in it and can tell
// apart: its name and synth 1's Filter Cutoff and Res, as the image's bytes and the files'
// values carry them.
//
// Threads: the test's thread only.

#include "screen/ScreenFixture.h"
#include "support/device/EmulatedDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace kf_screen::patch_files
{

using Bytes = kf_test::EmulatedDevice::Bytes;

constexpr int bank_slots = 64;      // the Reruzov's bank
constexpr int cutoff_byte = 64;     // synth 1's Filter Cutoff in a patch image
constexpr int res_byte = 66;        // synth 1's Filter Res
constexpr int default_cutoff = 127;
constexpr int default_res = 0;

// What a row tells patches apart by.
struct Patch_Facts
{
    juce::String name;
    int cutoff = default_cutoff;
    int res = default_res;

    bool operator== (Patch_Facts const& o) const { return name == o.name && cutoff == o.cutoff && res == o.res; }
    bool operator!= (Patch_Facts const& o) const { return ! (*this == o); }
};

inline void PrintTo (Patch_Facts const& p, std::ostream* os)
{
    *os << "\"" << p.name << "\" Cutoff " << p.cutoff << " Res " << p.res;
}

// Slot n's patch (from 1) of the bank the rows write: named, and with a Cutoff and Res of its own.
inline Patch_Facts known_patch (int n)
{
    return { "Known " + juce::String (n), 20 + n, 90 - n };
}

// The whole image of a patch with these facts, the rest as the device's initial patch, whose
// bipolar values of a narrow range (Pre-Glide, Octave, the oscillators' Semi, Pre and Post FX)
// sit at their centre, 64: a 0 there lies outside their range, and the app sends the nearest
// value the device takes instead.
inline Bytes image_of (Patch_Facts const& p)
{
    auto image = kf_test::EmulatedDevice::patch_image (p.name, p.cutoff);
    image[(size_t) res_byte] = (juce::uint8) p.res;

    for (auto const centred : { 34, 35, 44, 53, 58, 59 })
        image[(size_t) centred] = 64;

    return image;
}

// The device's store of a slot (from 0), as a bank file holds one message a slot:
// header, 01, slot, 00, the image, F7.
inline Bytes slot_dump (int slot, Bytes const& image)
{
    auto bytes = kf_test::EmulatedDevice::header (kf_test::EmulatedDevice::Mode::reruzov);
    bytes.insert (bytes.end(), { 0x01, (juce::uint8) slot, 0x00 });
    bytes.insert (bytes.end(), image.begin(), image.end());
    bytes.push_back (0xF7);
    return bytes;
}

inline bool write_bytes (juce::File const& file, Bytes const& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

// The file's sysex messages, each from its F0 to its F7; bytes outside a message are a message
// of their own (so that a row sees them).
inline std::vector<Bytes> sysex_messages (juce::File const& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    auto const* data = static_cast<juce::uint8 const*> (block.getData());
    std::vector<Bytes> messages;
    Bytes current;

    for (size_t i = 0; i < block.getSize(); ++i)
    {
        if (data[i] == 0xF0 && ! current.empty())
            messages.push_back (std::exchange (current, {}));

        current.push_back (data[i]);

        if (data[i] == 0xF7)
            messages.push_back (std::exchange (current, {}));
    }

    if (! current.empty())
        messages.push_back (current);

    return messages;
}

// A message's head as the device reads it: the header and the three bytes after it.
inline Bytes head_of (Bytes const& message)
{
    auto const size = kf_test::EmulatedDevice::header (kf_test::EmulatedDevice::Mode::reruzov).size() + 3;
    return Bytes (message.begin(), message.begin() + (std::ptrdiff_t) juce::jmin (size, message.size()));
}

// The head of a message that replaces the edit buffer of part 0 (a single patch file), or that
// stores slot (from 0: a bank file).
inline Bytes edit_head()
{
    return head_of (kf_test::EmulatedDevice::patch_dump (kf_test::EmulatedDevice::Mode::reruzov, 0, {}));
}

inline Bytes store_head (int slot)
{
    return head_of (slot_dump (slot, {}));
}

// The image a message carries: the bytes between its head and its F7; empty when the message is
// not one whole patch.
inline Bytes image_in (Bytes const& message)
{
    auto const head = head_of (message).size();

    if (message.size() != head + kf_test::EmulatedDevice::patch_size + 1 || message.back() != 0xF7)
        return {};

    return Bytes (message.begin() + (std::ptrdiff_t) head, message.end() - 1);
}

// The bytes where two images differ, as "byte: one -> other" lines; empty when they are equal.
inline juce::String image_differences (Bytes const& one, Bytes const& other)
{
    juce::String lines;

    if (one.size() != other.size())
        lines << "sizes " << (int) one.size() << " -> " << (int) other.size() << "\n";

    for (size_t i = 0; i < juce::jmin (one.size(), other.size()); ++i)
        if (one[i] != other[i])
            lines << "byte " << (int) i << ": " << (int) one[i] << " -> " << (int) other[i] << "\n";

    return lines;
}

inline Patch_Facts facts_of_image (Bytes const& image)
{
    if (image.size() < (size_t) kf_test::EmulatedDevice::patch_size)
        return { "(no image)", -1, -1 };

    juce::String name;

    for (int i = 0; i < 16; ++i)
        name << juce::String::charToString ((juce::juce_wchar) image[(size_t) i]);

    return { name.trimEnd(), image[(size_t) cutoff_byte], image[(size_t) res_byte] };
}

// A Patch element of a slot, bank or settings file: its name, and the values it stores (a value
// at its default is not stored).
inline Patch_Facts facts_of_patch (juce::XmlElement const& patch)
{
    Patch_Facts facts;
    facts.name = patch.getStringAttribute ("name");

    if (auto const* values = patch.getChildByName ("Parameters"))
    {
        facts.cutoff = values->getIntAttribute ("Filter_Cutoff", default_cutoff);
        facts.res = values->getIntAttribute ("Filter_Res", default_res);
    }

    return facts;
}

inline std::unique_ptr<juce::XmlElement> parse (juce::File const& file)
{
    return juce::parseXML (file.loadFileAsString());
}

// Slot n's file's patch (from 1); a name saying why when it holds none.
inline Patch_Facts slot_patch (Fixture const& f, int n)
{
    auto const root = parse (f.slot_file (n));
    auto const* patch = root != nullptr ? root->getChildByName ("Patch") : nullptr;
    return patch != nullptr ? facts_of_patch (*patch) : Patch_Facts { "(no slot file " + juce::String (n) + ")", -1, -1 };
}

// Every slot's file's patch, by slot from 1.
inline std::map<int, Patch_Facts> bank_on_disk (Fixture const& f)
{
    std::map<int, Patch_Facts> bank;

    for (int n = 1; n <= bank_slots; ++n)
        bank[n] = slot_patch (f, n);

    return bank;
}

// Every slot file of the bank, as a row names the files it may change.
inline std::vector<juce::String> every_slot_file()
{
    std::vector<juce::String> paths;

    for (int slot = 0; slot < bank_slots; ++slot)
        paths.push_back ("*/patches/Patch_" + juce::String (slot) + ".xml");

    return paths;
}

// The bank is the test's known one, slot by slot, in its files.
inline void expect_known_bank (Fixture const& f)
{
    auto const bank = bank_on_disk (f);

    for (int n = 1; n <= bank_slots; ++n)
    {
        SCOPED_TRACE ("slot " + juce::String (n).toStdString());
        EXPECT_EQ (bank.at (n), known_patch (n));
    }
}

} // namespace kf_screen::patch_files
