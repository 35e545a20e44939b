// The bootloader link as the application builds it: only the touch layouts have one. Runs in
// the tablet process (gui_tablet); the desktop side is in bootloader_test.cpp.

#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_midi/Device_Bootloader.h"
#include "kel_midi/FixedMessages.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

using BootloaderTabletTest = kf_test::ReruzovOnDeviceTest;

TEST_F (BootloaderTabletTest, TheTabletControllerBuildsTheLinkAndItReachesTheBootloader)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    start_and_fetch (EmulatedDevice::Mode::reruzov);
    auto* app = dynamic_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    ASSERT_NE (app, nullptr);
    auto* link = app->get_bootloader();
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (m_hub->bootloader.load(), link);

    // The application's own link, with its own waits, reaches the device's bootloader.
    m_dialogs->threaded_tasks = true;
    auto const block = EmulatedDevice::transfer_block (3);
    auto result = std::make_shared<std::optional<bool>>();
    link->send_file (new juce::MemoryBlock (block.data(), block.size()), false, [result] (bool ok) { *result = ok; });
    EXPECT_TRUE (kf_test::pump_until ([result] { return result->has_value(); }, 20000));
    m_dialogs->join_tasks();
    kf_test::pump_pending();

    EXPECT_EQ (*result, std::optional<bool> (true));
    EXPECT_EQ (device_got(), (std::vector<Bytes> { Bytes (kel_midi::ENTER_BOOTLOAD), block }));
    EXPECT_EQ (link->get_last_ack(), 3);
}

} // namespace
