// Save Bank onto a disk that fills up mid-write, on a real screen: a small tmpfs in the home folder
// holds bank1.xml from an earlier save and is filled but for a few hundred bytes. The save over it
// is refused, the alert names the file and the cause, and bank1.xml keeps every byte it had.

#include "screen/ScreenFixture.h"
#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenRoutes.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace
{

using kf_screen::Fixture;
using kf_screen::Layout;
namespace steps = kf_screen::library_steps;

// A tmpfs of its own at folder while it lives.
class Small_Disk
{
public:
    Small_Disk (juce::File folder, int kilobytes) : m_folder (std::move (folder))
    {
        m_folder.createDirectory();
        auto const options = "size=" + std::to_string (kilobytes) + "k";
        m_mounted = ::mount ("tmpfs", m_folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
    }

    ~Small_Disk()
    {
        if (m_mounted)
            ::umount2 (m_folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool mounted() const { return m_mounted; }

    // Fills the disk with a file of its own until only about left bytes are free.
    bool fill_but (juce::int64 left) const
    {
        struct statvfs fs {};

        if (::statvfs (m_folder.getFullPathName().toRawUTF8(), &fs) != 0)
            return false;

        auto const free_bytes = (juce::int64) fs.f_bavail * (juce::int64) fs.f_frsize;
        juce::MemoryBlock filler ((size_t) juce::jmax<juce::int64> (0, free_bytes - left), true);
        return m_folder.getChildFile ("filler.bin").replaceWithData (filler.getData(), filler.getSize());
    }

private:
    juce::File m_folder;
    bool m_mounted = false;
};

class ScreenFullDiskTest : public Fixture {};

TEST_F (ScreenFullDiskTest, SaveBankOntoAFullDiskSaysWhyAndKeepsTheBank)
{
    Small_Disk const disk (session.home().getChildFile ("Full Disk"), 64);
    ASSERT_TRUE (disk.mounted()) << "a tmpfs could not be mounted (the screen tests run as root)";

    auto const bank = session.home().getChildFile ("Full Disk/bank1.xml");
    juce::String earlier;

    for (int i = 0; earlier.length() < 6942; ++i)
        earlier << "<Patch index=\"" << i << "\" name=\"Earlier " << i << "\"/>\n";

    ASSERT_TRUE (bank.replaceWithText (earlier));
    juce::MemoryBlock earlier_bytes;
    ASSERT_TRUE (bank.loadFileAsData (earlier_bytes));
    ASSERT_TRUE (disk.fill_but (512));

    steps::full (*this);
    kf_screen::open_page (*this, "Faves");
    steps::bar_click (*this, "Save Bank");
    // A whole path typed takes the chooser into its folder with the name kept: Return saves.
    ASSERT_TRUE (wait ([] (Layout const& l) { return steps::chooser_shows (l, "Save Bank"); }));
    last = session.settled();
    auto const dialog = *last.with_name ("Save Bank", "FileChooserDialogBox");

    for (auto const& i : last.descendants (dialog))
        if (i.kind.contains ("TextEditor"))
            session.click (i.centre());

    ASSERT_TRUE (type_into_field (bank.getFullPathName()));
    session.key ("Return");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return steps::chooser_shows (l, "Save Bank") && l.with_text ("bank1.xml", "TextEditor") != nullptr; }));
    session.key ("Return");

    // The chooser asks before it replaces a file.
    ASSERT_TRUE (wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("already"); })) << steps::dialog_text (last);
    steps::dialog_button (*this, "Overwrite", false);

    ASSERT_TRUE (wait ([] (Layout const& l) { return steps::dialog_text (l).startsWith ("Cannot open for writing"); }))
        << "the failure is said: " << steps::dialog_text (last);
    EXPECT_TRUE (steps::dialog_text (last).contains (bank.getFullPathName())) << steps::dialog_text (last);
    EXPECT_TRUE (steps::dialog_text (last).contains ("No space left on device")) << steps::dialog_text (last);
    EXPECT_FALSE (steps::dialog_text (last).contains ("successfully"));
    session.settled();
    session.stable_capture();
    session.save ("full_disk_save_bank_alert");
    steps::dialog_button (*this, "OK", false);

    juce::MemoryBlock after;
    ASSERT_TRUE (bank.loadFileAsData (after));
    EXPECT_TRUE (after == earlier_bytes) << "the earlier bank, byte for byte";
    EXPECT_TRUE (bank.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*_temp*").isEmpty());
}

} // namespace
