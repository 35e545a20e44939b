#pragma once

// What the motion editor asks of its owner, without the editor itself: the window derives from
// it, and Motion.h names it as its own Listener.

namespace kel_app { class Preset_Interface; }

namespace kel_gui
{

// What the editor asks of its owner; every operation has an empty default body, so a receiver
// overrides only what it handles. Message thread.
class MotionListener
{
public:
    virtual ~MotionListener() = default;
    virtual void send_motion() {}
    virtual void load_motion (kel_app::Preset_Interface const& /*patch*/) {}
    virtual void save_motion (kel_app::Preset_Interface& /*patch*/) {}
};

} // namespace kel_gui
