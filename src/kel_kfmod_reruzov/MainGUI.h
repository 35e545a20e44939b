#pragma once

#include "kel_gui/MainGUI_Base.h"

namespace kel_kf::Reruzov
{

// The Reruzov's main window.
class MainGUI : public kel_gui::MainGUI_Base
{
public:
    using kel_gui::MainGUI_Base::MainGUI_Base;
};

} // namespace kel_kf::Reruzov
