// Entry points of the browser database's readers: its saved entries ("browserdb.xml"), its
// search folders ("db_paths") and the patch files a scan reads from a search folder; and the
// patch files the audition file browser lists and plays.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "kel_app/XmlText.h"

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_gui/presets/FileBrowserComponent.h"
#include "support/platform/FakeDialogs.h"

namespace kf_fuzz
{

namespace
{
    kel_audio_app::AudioApp_Base& controller()
    {
        return *dynamic_cast<kel_audio_app::AudioApp_Base*> (app (App::Mode::reruzov).processor->get_app());
    }

    // A database with a user field whose params name slots inside and outside the entries' lists.
    std::unique_ptr<kel_audio_app::BrowserDB> make_db()
    {
        auto db = std::make_unique<kel_audio_app::BrowserDB> (controller(), "fuzzdb", "fuzzdb");
        db->add_custom_field ({ "Mood", 3, 0, { { "a", 0, {} }, { "b", 15, {} }, { "c", 40, {} } }, {} });
        return db;
    }

    // What the browser asks of a database: every filter, the packs and the entries' own text.
    void query (kel_audio_app::BrowserDB& db)
    {
        db.get_packs (true);
        db.get_filtered_presets (-1, -1, -1, -3, -1, {}, {});
        db.get_filtered_presets (-1, 3, 2, -2, 0, "a", { { "Mood", 2 } });
        db.get_filtered_presets (-1, -1, -1, -1, 1, {}, { { "Mood", 1 }, { "Missing", 4 } });
        db.entries_text();
        db.paths_text();
    }
}

int browser_db_file (uint8_t const* data, size_t size)
{
    for (auto const custom : { kel_app::BrowserDB_Interface::Custom::none,
                               kel_app::BrowserDB_Interface::Custom::category | kel_app::BrowserDB_Interface::Custom::genre })
    {
        auto db = make_db();
        db->set_custom (custom);
        db->read_entries_text (juce::MemoryBlock (data, size));
        query (*db);
    }

    return 0;
}

int browser_db_paths (uint8_t const* data, size_t size)
{
    // The settings file hands over text that its check let through: strict UTF-8, no zero bytes.
    auto const* chars = reinterpret_cast<char const*> (data);
    auto const length = (int) juce::jmin (size, (size_t) 1 << 20);

    if (kel_app::check_utf8 (chars, (size_t) length).failed())
        return 0;

    auto db = make_db();
    db->read_paths_text (juce::String::fromUTF8 (chars, length));
    query (*db);
    return 0;
}

int browser_scan_file (uint8_t const* data, size_t size)
{
    // The same bytes as a sysex file and as an XML file of a search folder.
    auto const folder = scratch_folder ("browser_scan");
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("input.syx").replaceWithData (data, size);
    folder.getChildFile ("input.xml").replaceWithData (data, size);

    auto db = make_db();
    db->read_paths_text ("<Paths><Paths path_0=\"" + folder.getFullPathName() + "\"/></Paths>");
    db->scan_now();
    query (*db);
    pump();
    return 0;
}

int audition_file (uint8_t const* data, size_t size)
{
    auto& a = app (App::Mode::reruzov);
    auto const folder = scratch_folder ("audition");
    folder.deleteRecursively();
    folder.createDirectory();

    // A browser bound as the patch browser binds its own; its scan judges the files too.
    kel_gui::FileBrowserComponent browser (folder);
    browser.bind (a.hub, a.bank, nullptr);

    // The bytes as an XML file, as a sysex file, and cut or padded to one dump so that the sysex
    // file passes the size rule and is read.
    juce::MemoryBlock sized (data, size);
    sized.setSize ((size_t) juce::jmax ((juce::int64) 0, browser.get_filter().syx_size), true);
    folder.getChildFile ("input.xml").replaceWithData (data, size);
    folder.getChildFile ("input.syx").replaceWithData (data, size);
    folder.getChildFile ("sized.syx").replaceWithData (sized.getData(), sized.getSize());

    for (auto const* name : { "input.xml", "input.syx", "sized.syx" })
    {
        auto const file = folder.getChildFile (name);
        browser.isFileSuitable (file);
        browser.audition (file);
    }

    // The alerts go to the application's fake dialogs, which would keep every one of them.
    if (auto* dialogs = dynamic_cast<kf_test::FakeDialogs*> (a.processor->get_app()->get_platform_layers().dialogs.get()))
    {
        dialogs->dismiss_all();
        dialogs->clear();
    }

    pump();
    return 0;
}

} // namespace kf_fuzz
