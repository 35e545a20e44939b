#pragma once

// The one version of the framework this code is written against. Two places reach past its public
// interface: kel_app/JucePrivate.h (private members of its classes) and WaitingXEvents.cpp (three
// headers of its modules' native/ folders: the message loop's file descriptors, Xlib as JUCE loads
// it, and JUCE's X window system; its test includes the last). Each includes this header before
// what it reaches, and CMakeLists.txt asks for the same version. A new version means reading
// those members and headers again before the version here is moved.

#include <juce_core/juce_core.h>

static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "JucePrivate.h and WaitingXEvents.cpp reach JUCE 7.0.5's private members and internal "
               "headers: read them again in the new version");
