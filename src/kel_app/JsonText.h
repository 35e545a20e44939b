#pragma once

#include <juce_core/juce_core.h>
#include <map>

namespace kel_app
{

// Reads JSON text from outside (the update server's answers): one object, and the members at its
// top. The reader never recurses: nesting is counted, and a text nested deeper than
// max_json_depth is refused, as is anything that is not JSON (text after the object, a trailing
// comma, a control character inside a string, a lone surrogate escape). A number with more than
// max_json_digits digits in a row, or an exponent of more than four digits, is refused too: no
// answer holds one; so is an object with more than max_json_members members at its top (an answer
// has a handful). Time is linear in the text's length.
constexpr int max_json_depth = 64;
constexpr int max_json_digits = 18;
constexpr int max_json_members = 1024;

struct Json_Member
{
    enum class Kind { string, number, boolean, null, array, object };

    Kind kind = Kind::null;
    juce::String text;     // a string's characters
    double number = 0;     // a number's value; 1 or 0 for true or false
};

// The object's members by name (of a name given twice, the last); the values of arrays and
// objects inside are checked but only their kind is kept. A failure names its cause and byte.
juce::Result read_json_object (juce::String const& text, std::map<juce::String, Json_Member>& members_out);

} // namespace kel_app
