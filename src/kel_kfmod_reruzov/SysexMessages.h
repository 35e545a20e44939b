#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace kel_kf::Reruzov
{

// The device's sysex commands and reply patterns, after the header. FF marks a byte filled in
// per message (commands) or any byte (patterns). They are never changed: a message is built from
// a copy with its bytes filled in.
using Sysex_Vector = std::vector<juce::uint8>;

extern Sysex_Vector const FETCH_CURRENT_PATCH;            // 40 part
extern Sysex_Vector const SEND_PATCH;                     // 00 part 00, image
extern Sysex_Vector const UPLOAD_PATCH;                   // 01 slot 00, image
extern Sysex_Vector const UPLOAD_ZEZOZI_PATCH;            // 01 slot/128 00 slot%128 00, image
extern Sysex_Vector const ZEZOZI_PACKS;                   // 03 40 before a bulk fetch, 03 41 after
extern Sysex_Vector const FETCH_ZEZOZI_PATCH;             // a bank of eight patches: project, bank
extern Sysex_Vector const FETCH_ZEZOZI_SETTINGS;
extern Sysex_Vector const CHECK_ZEZOZI_SD;
extern Sysex_Vector const ZEZOZI_SETTINGS;
extern Sysex_Vector const ZEZOZI_BULK_RESPONSE_DATA;
extern Sysex_Vector const ZEZOZI_BULK_RESPONSE_MSG;
extern Sysex_Vector const ZEZOZI_BULK_RESPONSE_COMPLETE;
extern Sysex_Vector const ZEZOZI_BULK_RESPONSE_EMPTY;

// The product byte that ends the header.
constexpr juce::uint8 product_reruzov = 0x60;
constexpr juce::uint8 product_zezozi = 0x64;

// A copy of the vector with the bytes at the given positions replaced.
Sysex_Vector fill (Sysex_Vector const& vector, std::initializer_list<std::pair<int, int>> bytes);

// Whether the bytes (without F0) start with the pattern: FF matches any byte, FE ends the
// comparison with a match. Bytes shorter than the pattern do not match.
bool matches_prefix (Sysex_Vector const& pattern, juce::uint8 const* data, int length);

} // namespace kel_kf::Reruzov
