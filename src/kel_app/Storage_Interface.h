#pragma once

#include <juce_core/juce_core.h>

namespace kel_app
{

// An object that saves its state into, and reads it back from, an XML element.
class Storage_Interface
{
public:
    Storage_Interface() = default;
    Storage_Interface (Storage_Interface const&) = default;
    Storage_Interface& operator= (Storage_Interface const&) = default;
    virtual ~Storage_Interface() = default;

    virtual void restore (juce::XmlElement const& element) = 0;
    virtual void store (juce::XmlElement& element) = 0;
};

// Storage with a fixed name, which owners use as the tag or key of the stored state.
class Storage_Base : public Storage_Interface
{
public:
    explicit Storage_Base (juce::String storage_name) : m_storage_name (std::move (storage_name)) {}

    juce::String const& get_storage_name() const { return m_storage_name; }

private:
    juce::String m_storage_name;
};

// An object that saves its state into the application settings.
class Properties_Storage_Interface
{
public:
    Properties_Storage_Interface() = default;
    Properties_Storage_Interface (Properties_Storage_Interface const&) = default;
    Properties_Storage_Interface& operator= (Properties_Storage_Interface const&) = default;
    virtual ~Properties_Storage_Interface() = default;

    virtual void restore() = 0;
    virtual void store() const = 0;
};

} // namespace kel_app
