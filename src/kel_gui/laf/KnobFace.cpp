#include "kel_gui/laf/KnobFace.h"
#include "kel_app/XmlText.h"

namespace kel_gui
{

// The document is written in its view box's units (width and height 1213 rather than 100%), so
// the drawable keeps those units and the look scales it to each knob.
juce::String KnobFace::svg_text()
{
    return R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg width="1213" height="1213" viewBox="0 0 1213 1213" version="1.1" xmlns="http://www.w3.org/2000/svg"
     style="fill-rule:evenodd;clip-rule:evenodd;stroke-linecap:round;stroke-linejoin:round;stroke-miterlimit:1.5;">
  <defs>
    <linearGradient id="face_light" gradientUnits="userSpaceOnUse" spreadMethod="pad"
                    x1="604.10" y1="585.67" x2="599.45" y2="102.24">
      <stop offset="0" style="stop-color:rgb(46,46,46);stop-opacity:1"/>
      <stop offset="1" style="stop-color:rgb(107,107,107);stop-opacity:1"/>
    </linearGradient>
  </defs>
  <circle cx="606.15" cy="606.15" r="606.15"/>
  <circle cx="606.15" cy="606.15" r="558.66" style="fill:url(#face_light);"/>
  <path d="M 47.49 602.49 A 558.66 558.66 0 0 1 1164.81 602.49 A 558.62 543.67 0 0 0 47.58 612.49 Z"
        style="fill:rgb(141,141,141);stroke:rgb(10,0,0);stroke-width:1px;"/>
</svg>
)svg";
}

std::unique_ptr<juce::Drawable> KnobFace::parse (juce::String const& text)
{
    std::unique_ptr<juce::XmlElement> xml;

    if (kel_app::parse_xml (text, xml).failed() || ! xml->getTagName().equalsIgnoreCase ("svg"))
        return nullptr;

    return juce::Drawable::createFromSVG (*xml);
}

} // namespace kel_gui
