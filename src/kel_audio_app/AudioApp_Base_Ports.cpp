#include "kel_audio_app/AudioApp_Base.h"

namespace kel_audio_app
{

bool AudioApp_Base::open_initial_midi (bool, bool, bool, bool)
{
    return false;
}

} // namespace kel_audio_app
