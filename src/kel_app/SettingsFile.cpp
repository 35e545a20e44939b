#include "kel_app/SettingsFile.h"
#include "kel_app/JucePrivate.h"
#include "kel_app/SafeFile.h"
#include "kel_app/TextSet.h"
#include "kel_app/XmlText.h"

#include <cstring>
#include <deque>
#include <string>

namespace kel_app
{

namespace
{
    // What JUCE's writer puts at the end of every line and before an attribute it wraps.
    constexpr char const* new_line = "\r\n";
    constexpr int wrap_after = 60;   // bytes of attributes on a line before the next is wrapped

    // <VALUE name="..." val="..."/> on its own line, the value wrapped onto the next as JUCE
    // wraps it when the name's attribute is longer than wrap_after.
    void append_value (std::string& out, juce::String const& name, juce::String const& value)
    {
        out += new_line;
        out += "  <VALUE name=\"";
        auto const name_start = out.size() - std::strlen (" name=\"");
        append_escaped_xml (out, name, Xml_Escape::attribute);
        out += '"';

        if (out.size() - name_start > (size_t) wrap_after)
        {
            out += new_line;
            out += "        ";   // under the first attribute: two, "<VALUE" and one
        }

        out += " val=\"";
        append_escaped_xml (out, value, Xml_Escape::attribute);
        out += "\"/>";
    }

    std::string properties_bytes (juce::StringPairArray const& values)
    {
        std::string out;
        out.reserve ((size_t) values.size() * 48);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        out += new_line;
        out += new_line;

        if (values.size() == 0)
        {
            out += "<PROPERTIES/>";
            out += new_line;
            return out;
        }

        out += "<PROPERTIES>";

        for (int i = 0; i < values.size(); ++i)
            append_value (out, values.getAllKeys()[i], values.getAllValues()[i]);

        out += new_line;
        out += "</PROPERTIES>";
        out += new_line;
        return out;
    }

    // PropertiesFile reads its file in its constructor, with JUCE's reader: a Settings_File is
    // made on no file, so that nothing is read, and then given its own. StringPairArray's set
    // looks the key up among all it holds. Both are reached through their private members
    // (JucePrivate.h says why each is needed).
    using juce_private::file_of;
    using juce_private::ignores_case_of;
    using juce_private::keys_of;
    using juce_private::loaded_of;
    using juce_private::values_of;

    // Sets values as StringPairArray::set does (a key it holds, under its rule for case, takes
    // the new value in its place; a new one is appended), each in a time that does not grow with
    // the count. Ignoring case, set compares the keys' characters in upper case, and so does
    // this.
    //
    // Threads: whoever may change the array.
    class Pair_Appender
    {
    public:
        explicit Pair_Appender (juce::StringPairArray& pairs) : m_pairs (pairs)
        {
            auto const& keys = keys_of (m_pairs);

            for (int i = 0; i < keys.size(); ++i)
                if (add (keys[i]).second)
                    m_index.push_back (i);
        }

        void set (juce::String const& key, juce::String const& value)
        {
            if (auto const [number, added] = add (key); ! added)
            {
                values_of (m_pairs).getReference (m_index[number]) = value;
                return;
            }

            m_index.push_back (keys_of (m_pairs).size());
            keys_of (m_pairs).add (key);
            values_of (m_pairs).add (value);
        }

    private:
        // The key's number, and whether it is new.
        std::pair<size_t, bool> add (juce::String const& key)
        {
            auto const& text = m_normalised.emplace_back (ignores_case_of (m_pairs) ? key.toUpperCase() : key);
            auto const added = m_keys.add (view (text));

            if (! added.second)
                m_normalised.pop_back();

            return added;
        }

        // A string's bytes stay where they are while it lives, whichever object holds it.
        static std::string_view view (juce::String const& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

        juce::StringPairArray& m_pairs;
        std::deque<juce::String> m_normalised;   // the keys' texts in m_keys, by number
        Text_Set m_keys;
        std::vector<int> m_index;                // by number: the key's place in the array
    };

    // As JUCE reads it: no file reads as empty; a file that cannot be read leaves it invalid.
    bool read_into (juce::File const& file, juce::StringPairArray& values)
    {
        if (! file.exists())
            return true;

        juce::MemoryBlock bytes;

        if (read_small_file (file, (juce::int64) max_xml_bytes, bytes).failed())
            return false;

        return read_properties (bytes.getData(), bytes.getSize(), values).wasOk();
    }
}

juce::String properties_text (juce::StringPairArray const& values)
{
    auto const bytes = properties_bytes (values);
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

juce::Result read_properties (void const* data, size_t size, juce::StringPairArray& values_out)
{
    std::unique_ptr<juce::XmlElement> root;

    if (auto const parsed = parse_xml (data, size, root); parsed.failed())
        return parsed;

    if (! root->getTagName().equalsIgnoreCase ("PROPERTIES"))
        return juce::Result::fail ("the root element is <" + root->getTagName() + ">, not <PROPERTIES>");

    Pair_Appender pairs (values_out);

    for (auto const* entry : root->getChildIterator())
    {
        auto const name = entry->getStringAttribute ("name");

        if (! entry->getTagName().equalsIgnoreCase ("VALUE") || name.isEmpty())
            continue;

        auto const* element = entry->getFirstChildElement();
        pairs.set (name, element != nullptr ? single_line_xml (*element) : entry->getStringAttribute ("val"));
    }

    return juce::Result::ok();
}

juce::Result write_properties_file (juce::PropertiesFile& file)
{
    juce::ScopedLock const lock (file.getLock());
    auto const bytes = properties_bytes (file.getAllProperties());
    auto const written = write_file_atomically (file.getFile(), bytes.data(), bytes.size());

    if (written.wasOk())
        file.setNeedsToBeSaved (false);

    return written;
}

juce::Result save_properties_if_needed (juce::PropertiesFile& file)
{
    juce::ScopedLock const lock (file.getLock());
    return file.needsToBeSaved() ? write_properties_file (file) : juce::Result::ok();
}

//==============================================================================

class Settings_File::Delayed_Save : public juce::Timer
{
public:
    explicit Delayed_Save (Settings_File& file) : m_file (file) {}

    void timerCallback() override
    {
        stopTimer();
        save_properties_if_needed (m_file);
    }

private:
    Settings_File& m_file;
};

namespace
{
    // The options JUCE keeps: it never saves, and starts no timer of its own.
    juce::PropertiesFile::Options never_saved_by_juce (juce::PropertiesFile::Options options)
    {
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

Settings_File::Settings_File (Options const& options)
    : juce::PropertiesFile (juce::File(), never_saved_by_juce (options)),
      m_delayed_save (std::make_unique<Delayed_Save> (*this)),
      m_delay_ms (options.millisecondsBeforeSaving)
{
    auto const file = options.getDefaultFile();
    juce::ScopedLock const lock (getLock());
    file_of (*this) = file;
    loaded_of (*this) = read_into (file, getAllProperties());

    if (! isValidFile())
        getAllProperties().clear();
}

Settings_File::~Settings_File()
{
    m_delayed_save->stopTimer();
    save_properties_if_needed (*this);
}

void Settings_File::propertyChanged()
{
    juce::PropertiesFile::propertyChanged();   // marks the file changed and tells its listeners

    if (m_delay_ms > 0)
        m_delayed_save->startTimer (m_delay_ms);
    else if (m_delay_ms == 0)
        save_properties_if_needed (*this);
}

} // namespace kel_app
