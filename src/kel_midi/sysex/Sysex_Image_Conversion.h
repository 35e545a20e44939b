#pragma once

namespace kel_midi
{

// Whether an image given to the conversions starts with the message header.
enum class Sysex_Framing { bare, with_header };

// How an image is converted into the editor's parameters or back.
struct Sysex_Image_Conversion
{
    Sysex_Framing framing = Sysex_Framing::bare;
    bool changed_only = false;   // only parameters whose value differs from the stored one
    bool notify_all = false;     // loading: every value read counts and refreshes, changed or not

    Sysex_Image_Conversion& framed (Sysex_Framing f) { framing = f; return *this; }
    Sysex_Image_Conversion& changed_values_only (bool on = true) { changed_only = on; return *this; }
    Sysex_Image_Conversion& notifying_all (bool on = true) { notify_all = on; return *this; }
};

} // namespace kel_midi
