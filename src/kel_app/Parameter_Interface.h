#pragma once

#include <juce_core/juce_core.h>

namespace kel_app
{

// What the application core needs to know of one device parameter.
class Parameter_Interface
{
public:
    Parameter_Interface() = default;
    Parameter_Interface (Parameter_Interface const&) = default;
    Parameter_Interface& operator= (Parameter_Interface const&) = default;
    virtual ~Parameter_Interface() = default;

    virtual juce::String get_name() const = 0;
    virtual int get_ui_section() const = 0;
    virtual bool is_update_from_midi() const = 0;
    virtual bool is_update_from_host() const = 0;
};

} // namespace kel_app
