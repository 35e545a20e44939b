#pragma once

namespace kel_app { class AudioApp_Interface; }
namespace kel_midi { class MIDIProcessor; }
namespace kel_platform { class Dialogs; }

namespace kel_gui
{

// The dialog service a view shows its alerts, questions and prompts through: the hub's platform
// (a hub made on its own, as the tests make one, carries its own), else the application's. The
// application's hub carries the application's platform, so both routes give one service. The
// hub is the application's when none is given. Null when neither has one.
//
// Threads: the message thread.
kel_platform::Dialogs* dialogs_of (kel_app::AudioApp_Interface* app, kel_midi::MIDIProcessor const* hub = nullptr);

} // namespace kel_gui
