#pragma once

#include "kel_audio_app/AudioProcessor_Base.h"
#include "platform/Platform.h"

namespace kel_kf::Reruzov
{

// The processor of the Reruzov editor.
class AudioProcessor : public kel_audio_app::AudioProcessor_Base
{
public:
    explicit AudioProcessor (std::unique_ptr<kel_platform::Platform> platform = kel_platform::Platform::create_desktop());
};

} // namespace kel_kf::Reruzov
