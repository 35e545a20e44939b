#pragma once

// Every private member of the framework this code reaches, and the one place that does. The
// readers and writers of XML and settings (XmlText.cpp, SettingsFile.cpp) need them to keep their
// time in proportion to what they read; each access below says why no public call serves.
//
// The members are reached through explicit instantiations: the arguments of an explicit
// instantiation are exempt from access checks, and the friend function each one defines hands
// the member out. This holds the framework's layout to the one version it was written against:
// the build asks for JUCE 7.0.5 exactly (CMakeLists.txt), and so does platform/JuceVersion.h,
// included below. A new version means reading each member again in its headers before the
// version there is moved.
//
// Everything is in an unnamed namespace: each unit that includes this header has its own
// instantiations, so no two units define the same one.
//
// Threads: as the members' owners; the string pool's array only under the pool's lock.

#include "platform/JuceVersion.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace kel_app::juce_private
{

namespace
{
    // XmlElement::attributes, the element's list of attributes. setAttribute, the one public way
    // to add one, walks the list for one of the same name (n * n / 2 steps for n attributes), and
    // getAttributeName (i) walks i nodes; the reader appends and the writer walks the list itself.
    auto& attribute_list_of (juce::XmlElement& element);

    // StringPool::strings, the sorted array of every identifier's text. getPooledString inserts
    // one name at a time, moving every name above it; a document of many new names is merged
    // into the array in one pass instead.
    auto& strings_of (juce::StringPool& pool);

    // StringPool::lock, which guards that array; the pool offers no way to hold it while the
    // array is merged.
    auto& lock_of (juce::StringPool& pool);

    // Identifier::name, the pooled text an identifier holds. Identifier's constructor searches
    // the pool again for a text the merge has just placed, and may start the pool's clean-up,
    // which moves every name above each one it drops.
    auto& name_of (juce::Identifier& identifier);

    // PropertiesFile::file. The constructor is the one way to give it its file, and it reads the
    // file there with the framework's reader; a settings file is made on no file and given its
    // own afterwards.
    juce::File& file_of (juce::PropertiesFile& file);

    // PropertiesFile::loadedOk, which isValidFile reports; nothing public sets it once the file
    // is read by the settings reader instead.
    bool& loaded_of (juce::PropertiesFile& file);

    // StringPairArray::keys and ::values. set looks the key up among all the array holds, and
    // addMap sorts every key into a tree: both grow faster than the count. Values are set into
    // the arrays with an index of their own.
    juce::StringArray& keys_of (juce::StringPairArray& pairs);
    juce::StringArray& values_of (juce::StringPairArray& pairs);

    // StringPairArray::ignoreCase, which set follows to compare keys; nothing public reports it.
    bool& ignores_case_of (juce::StringPairArray& pairs);

    template <auto list>
    struct Attribute_List_Access
    {
        friend auto& attribute_list_of (juce::XmlElement& element) { return element.*list; }
    };

    template struct Attribute_List_Access<&juce::XmlElement::attributes>;

    template <auto strings, auto lock, auto name>
    struct Pool_Access
    {
        friend auto& strings_of (juce::StringPool& pool) { return pool.*strings; }
        friend auto& lock_of (juce::StringPool& pool) { return pool.*lock; }
        friend auto& name_of (juce::Identifier& identifier) { return identifier.*name; }
    };

    template struct Pool_Access<&juce::StringPool::strings, &juce::StringPool::lock, &juce::Identifier::name>;

    template <auto file_member, auto loaded_member>
    struct Properties_File_Access
    {
        friend juce::File& file_of (juce::PropertiesFile& file) { return file.*file_member; }
        friend bool& loaded_of (juce::PropertiesFile& file) { return file.*loaded_member; }
    };

    template struct Properties_File_Access<&juce::PropertiesFile::file, &juce::PropertiesFile::loadedOk>;

    template <auto keys, auto values, auto ignores_case>
    struct Pair_Array_Access
    {
        friend juce::StringArray& keys_of (juce::StringPairArray& pairs) { return pairs.*keys; }
        friend juce::StringArray& values_of (juce::StringPairArray& pairs) { return pairs.*values; }
        friend bool& ignores_case_of (juce::StringPairArray& pairs) { return pairs.*ignores_case; }
    };

    template struct Pair_Array_Access<&juce::StringPairArray::keys, &juce::StringPairArray::values,
                                      &juce::StringPairArray::ignoreCase>;
} // namespace

} // namespace kel_app::juce_private
