#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

namespace kf_test
{

// One entry of a layout table beside the number it must hold. Pixels, shares and fonts all fit
// a double exactly, so a float entry is written as the same float literal the table has.
struct Metrics_Entry
{
    const char* name;
    double value;
    double expected;
};

// Every entry holds its number: a changed entry fails here by name, even where the layout tests
// read the table and so move with it.
inline void expect_entries (std::initializer_list<Metrics_Entry> entries)
{
    for (auto const& entry : entries)
    {
        SCOPED_TRACE (entry.name);
        EXPECT_EQ (entry.value, entry.expected);
    }
}

} // namespace kf_test
