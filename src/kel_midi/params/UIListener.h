#pragma once

namespace kel_midi
{

class Parameter;

// The panel side of value updates: told on the message thread when a parameter it follows
// takes a new value.
class UIListener
{
public:
    virtual ~UIListener() = default;
    virtual void parameter_updated (Parameter const& parameter, int value) = 0;
};

// Whether a listener hears the value the parameter holds as it registers.
enum class First_Value { delivered, skipped };

// Which of the values set on other threads a view hears.
enum class Queued_Values
{
    every_value,    // each one, in the order they were set
    latest_value    // only the newest of those set before it is shown
};

// A value update for a panel, queued from another thread and delivered on the message thread.
struct ParameterUpdate
{
    UIListener* listener = nullptr;
    Parameter* parameter = nullptr;
    int value = 0;
};

} // namespace kel_midi
