#pragma once

#include "kel_app/Skin.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kel_gui
{

// The application's image skin, drawn in code: knob film strips and fader parts. The build's
// skin generator writes these images as the PNG files the skin loader reads from the assets
// sub-folder skin_painter::folder; tests and benchmarks take them from make_painted_skin without
// files.
//
// Threads: any thread. Every function draws into new images of its own and shares no state.
namespace skin_painter
{
    constexpr char const* folder = "Zuvazared/";
    constexpr int frames = 128;

    // One knob frame: the knob in the top square, a shadow in the part below (the look and
    // feel draws a frame 1.2 times as high as wide). 50 x 60 keeps the strip (60 x 128 = 7680
    // pixels high) within kel_app::Skin::max_image_side.
    constexpr int knob_frame_width = 50;
    constexpr int knob_frame_height = 60;

    enum class Knob_Face
    {
        unipolar,   // the value ring runs from the start of the travel
        bipolar     // the value ring runs from the middle; frame 64 is the middle
    };

    enum class Fader_Axis
    {
        vertical,
        horizontal
    };

    // The knob's position 0..1 along its travel in frame (0..127) of the strip: frame / 127 for
    // a unipolar strip; a bipolar strip puts frame 64 at exactly 0.5.
    float knob_position (int frame, Knob_Face face);

    // A film strip of 128 frames of frame_size stacked top to bottom; frame i shows the
    // pointer at knob_position (i). A frame size of 0 or less gives a null image.
    juce::Image paint_knob_strip (juce::Point<int> frame_size, Knob_Face face);

    // Fader parts; the look and feel stretches each over the track or the cap's place.
    juce::Image paint_fader_back (Fader_Axis axis);   // the groove
    juce::Image paint_fader_slot (Fader_Axis axis);   // the line along the groove's middle
    juce::Image paint_fader_fill (Fader_Axis axis);   // the value fill, brightest at the top / right
    juce::Image paint_fader_cap (Fader_Axis axis);    // the cap, its grip line across the travel
    juce::Image paint_vu_scale();                     // ticks either side of a vertical track

    // A skin file: its name in the skin folder and its image.
    struct Painted_File
    {
        juce::String name;
        juce::Image image;
    };

    // Every file of the image skin, drawn.
    std::vector<Painted_File> paint_skin_files();

    // The image skin with the painted images in memory: number id, knob style -1, folder
    // "Zuvazared/", no assets root (it loads nothing), and the knob and slider sets filled as the
    // skin loader fills them from the files (the disabled images dimmed copies).
    kel_app::Skin make_painted_skin (int id);
}

using skin_painter::make_painted_skin;

} // namespace kel_gui
