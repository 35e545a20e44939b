/*
 * Drives one row of a route table through the app: it opens the row's pages, runs its action, then
 * checks the window, the files under the session's home and, for a row that stores, the window
 * again after a restart. Files are compared by snapshots taken on both sides of the action: a hash
 * for each file, and the parsed content of each slot file. Whatever differs must be named by the
 * row's may_change. The steps pass the current layout along in f.last, which check_window
 * refreshes before the row's own checks read it.
 */
#include "screen/ScreenRoutes.h"

#include <algorithm>

namespace kf_screen
{

namespace
{
    // The settings the app writes on its own clock a few seconds after it starts, whatever the
    // musician does: a row that runs past that moment would otherwise see them as its change.
    juce::StringArray const written_on_the_apps_clock { "current_patch" };

    // A settings file's bytes without the lines of the settings written on the app's clock.
    juce::MemoryBlock comparable_bytes (juce::File const& file)
    {
        // Both snapshots go through this filter, so a rewrite that touches nothing but a filtered
        // setting hashes the same before and after. Files of other kinds keep their exact bytes.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);

        if (! file.hasFileExtension ("properties"))
            return bytes;

        juce::StringArray kept;

        for (auto const& line : juce::StringArray::fromLines (bytes.toString()))
            if (std::none_of (written_on_the_apps_clock.begin(), written_on_the_apps_clock.end(),
                              [&] (juce::String const& key) { return line.contains ("name=\"" + key + "\""); }))
                kept.add (line);

        // The lines are joined with a plain newline whatever ended them in the file, so a change
        // of line endings alone does not count in a settings file.
        auto const text = kept.joinIntoString ("\n");
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // FNV-1a over the file's bytes: equal bytes, equal hash; a changed byte shows.
    juce::uint64 hash_of (juce::File const& file)
    {
        auto const bytes = comparable_bytes (file);
        juce::uint64 hash = 14695981039346656037ull;

        // The cast to an unsigned byte matters: a plain char of 0x80 or more may be negative, and
        // widening it would flip the hash's upper bits as well. The multiplication wraps at 64
        // bits by design, and an empty file keeps the starting value.
        for (size_t i = 0; i < bytes.getSize(); ++i)
            hash = (hash ^ (juce::uint8) bytes[i]) * 1099511628211ull;

        return hash;
    }

    // The probe's layout file is written at every look; the log at every step.
    bool is_app_file (juce::File const& home, juce::File const& f)
    {
        // Only the layout file directly in the home is passed over. The leading dot is tested on
        // the file's own name, not on its folders, so the settings file under ".config" still
        // counts.
        return f != home.getChildFile ("layout.txt") && ! f.hasFileExtension ("log")
               && ! f.getFileName().startsWithChar ('.') && ! f.getFileName().containsIgnoreCase (".tmp");
    }

    bool matches_any (juce::String const& path, Texts const& patterns)
    {
        for (auto const& p : patterns)
            if (path == p || path.matchesWildcard (p, false))
                return true;

        return false;
    }

    // Two items whose texts lie over each other: both show text, neither holds the other, and
    // they share more than a sliver (a shared border is no overlap).
    bool texts_overlap (Item const& a, Item const& b)
    {
        // With bounds side by side in one row, x 0 to 50 and x 48 to 90 share 2 pixels and pass;
        // from x 47 they share 3 and count, if they also share more than 2 in height. Equal bounds
        // contain each other, so they are no overlap.
        auto const common = a.bounds.getIntersection (b.bounds);
        return common.getWidth() > 2 && common.getHeight() > 2 && ! a.bounds.contains (b.bounds)
               && ! b.bounds.contains (a.bounds);
    }

    bool shows_text (Item const& i)
    {
        return i.text.trim().isNotEmpty() && (i.kind.contains ("Label") || i.kind.contains ("Button"))
               && ! i.kind.contains ("PopupMenu");
    }

    // The lines of a text file that one side has and the other not, for a report.
    juce::String line_changes (juce::String const& before, juce::String const& after)
    {
        // Lines are looked up anywhere on the other side, not matched by position. A line that
        // only moved, or that occurs a different number of times, is therefore not reported, and
        // the report can be empty although the file's hash changed.
        auto const a = juce::StringArray::fromLines (before), b = juce::StringArray::fromLines (after);
        juce::String report;

        for (auto const& line : a)
            if (! b.contains (line))
                report << "\n  - " << line.substring (0, 160);

        for (auto const& line : b)
            if (! a.contains (line))
                report << "\n  + " << line.substring (0, 160);

        return report;
    }

    // The texts of the app's smaller files, to tell what changed in one.
    std::map<juce::String, juce::String> texts_of (Fixture& f)
    {
        std::map<juce::String, juce::String> texts;
        auto const home = f.session.home();

        // Files of 256 KiB and more are left out to keep the snapshot small. drive_route then
        // takes the text before as empty, so a change in such a file is reported with its present
        // lines as added, as for a new file.
        for (auto const& file : home.findChildFiles (juce::File::findFiles, true, "*"))
            if (is_app_file (home, file) && file.getSize() < 256 * 1024)
                texts[file.getRelativePathFrom (home)] = file.loadFileAsString();

        return texts;
    }

    // "Patch_<digits>.xml" in the slot folder: a slot's file (not a save's temporary file).
    bool is_slot_path (juce::String const& path)
    {
        // For "Patch_12.xml" the digits are "12". "Patch_12_temp.xml" leaves "12_temp" and
        // "Patch_.xml" leaves nothing, so both are refused. Rebuilding the path from the folder
        // and the bare name also refuses a file in a subfolder.
        auto const name = path.fromLastOccurrenceOf ("/", false, false);
        auto const digits = name.fromFirstOccurrenceOf ("Patch_", false, false).upToLastOccurrenceOf (".xml", false, false);
        return path == juce::String (slot_folder_path) + "/" + name && name.startsWith ("Patch_") && name.endsWith (".xml")
               && digits.isNotEmpty() && digits.containsOnly ("0123456789");
    }

    // The files a wildcard must not cover: a row names each of them it changes.
    bool is_watched (juce::String const& path)
    {
        return is_slot_path (path) || path == favourites_path || path == sessions_path || path.endsWith (".properties")
               || path.endsWith (".settings");
    }

    bool has_wildcard (juce::String const& pattern) { return pattern.containsAnyOf ("*?"); }

    // Flattens an element into one map entry per attribute and per element's text, so two files
    // can be compared key by key whatever the order of their attributes. The root adds no name to
    // the path: its own attribute is "@name", one of its Patch child is "Patch@index", and one
    // deeper is "Patch/Parameters@Filter_Cutoff".
    void read_element (juce::XmlElement const& e, juce::String const& path, Slot_Content& content)
    {
        for (int i = 0; i < e.getNumAttributes(); ++i)
            content[path + "@" + e.getAttributeName (i)] = e.getAttributeValue (i);

        std::map<juce::String, int> seen;

        for (auto const* child : e.getChildIterator())
        {
            if (child->isTextElement())
            {
                // Text split up by child elements is gathered under one key, in document order.
                content[path + "#text"] += child->getText();
                continue;
            }

            // Counts siblings by tag: the first keeps the bare tag and the next ones become
            // "Tag[1]", "Tag[2]". Without the number, repeated elements would overwrite each
            // other's entries. The count starts afresh in each parent.
            auto const n = seen[child->getTagName()]++;
            auto const name = child->getTagName() + (n > 0 ? "[" + juce::String (n) + "]" : juce::String());
            read_element (*child, path.isEmpty() ? name : path + "/" + name, content);
        }
    }

    Slot_Content slot_content (juce::File const& file)
    {
        Slot_Content content;
        auto const root = juce::parseXML (file.loadFileAsString());

        // A file that does not parse gets one entry with its size rather than an empty map, so a
        // slot that turns unreadable shows up as a difference.
        if (root == nullptr)
            content["(unreadable)"] = juce::String (file.getSize()) + " bytes";
        else
            read_element (*root, {}, content);

        return content;
    }

    // Each entry that differs between two readings of a slot file: what it held and what it holds,
    // "(none)" on the side that lacks it.
    std::map<juce::String, std::pair<juce::String, juce::String>> differences (Slot_Content const& before, Slot_Content const& after)
    {
        std::map<juce::String, std::pair<juce::String, juce::String>> found;

        // The first pass finds entries that are new or hold another value; only the second can
        // find those that went, since they have no key in the later reading.
        for (auto const& [key, value] : after)
            if (auto const was = before.find (key); was == before.end() || was->second != value)
                found[key] = { was == before.end() ? juce::String ("(none)") : was->second, value };

        for (auto const& [key, value] : before)
            if (after.count (key) == 0)
                found[key] = { value, "(none)" };

        return found;
    }

    // What differs between two readings of a slot file, for a report: a few entries at most.
    juce::String content_changes (Slot_Content const& before, Slot_Content const& after)
    {
        juce::StringArray lines;

        for (auto const& [key, values] : differences (before, after))
            if (lines.size() < 8)
                lines.add ("    " + key + ": \"" + values.first.substring (0, 60) + "\" -> \"" + values.second.substring (0, 60) + "\"");

        return lines.joinIntoString ("\n");
    }

    // Leaves the settled layout in f.last, which drive_route hands to the row's checks right
    // after. Faults are reported without stopping, so the row's own check still runs and adds its
    // findings.
    void check_window (Fixture& f, Route const& route, juce::String const& when)
    {
        SCOPED_TRACE (when.toStdString());
        f.last = f.session.settled();
        auto const faults = text_faults (f.last, route.cut_known);
        EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
    }
}

juce::String file_safe (juce::String const& name)
{
    juce::String safe;
    auto gap = false;

    for (auto const c : name)
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            // The underscore is written only when the next kept character arrives. A run of other
            // characters thus becomes one underscore, and none stands at either end: " Load: Bank
            // 1!" gives "Load_Bank_1". Letters beyond ASCII count as a gap, and a name with
            // nothing left becomes "unnamed".
            if (gap && safe.isNotEmpty())
                safe << '_';

            safe << juce::String::charToString (c);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }

    return safe.isEmpty() ? juce::String ("unnamed") : safe;
}

Files app_files (Fixture& f)
{
    Files files;
    auto const home = f.session.home();

    // Walks the whole tree and keys each file by its path from the home, the form in which the
    // rows' may_change patterns are written.
    for (auto const& file : home.findChildFiles (juce::File::findFiles, true, "*"))
        if (is_app_file (home, file))
            files[file.getRelativePathFrom (home)] = hash_of (file);

    return files;
}

juce::String slot_path (int n)
{
    // Slots count from 1 and their files from 0: slot 1 is Patch_0.xml and slot 64 is
    // Patch_63.xml.
    return juce::String (slot_folder_path) + "/Patch_" + juce::String (n - 1) + ".xml";
}

Texts every_slot_path()
{
    Texts paths;

    for (int n = 1; n <= 64; ++n)
        paths.push_back (slot_path (n));

    return paths;
}

Bank bank_record (Fixture& f)
{
    Bank bank;
    auto const home = f.session.home();

    // The search pattern is looser than a slot's name, so is_slot_path decides. Subfolders are not
    // searched, and a folder that does not exist gives an empty bank.
    for (auto const& file : home.getChildFile (slot_folder_path).findChildFiles (juce::File::findFiles, false, "Patch_*.xml"))
        if (auto const path = file.getRelativePathFrom (home); is_slot_path (path))
            bank.slots[path] = slot_content (file);

    return bank;
}

// Compares what the slots hold, not their bytes: a file written anew with the same content is no
// difference here, while changed_files still sees its bytes change. Slots matched by may_change
// are left out altogether.
juce::StringArray bank_differences (Bank const& before, Bank const& after, Texts const& may_change)
{
    juce::StringArray lines;

    for (auto const& [path, content] : after.slots)
        if (! matches_any (path, may_change))
        {
            if (auto const was = before.slots.find (path); was == before.slots.end())
                lines.add (path + " appeared");
            else if (was->second != content)
                lines.add (path + " holds another patch:\n" + content_changes (was->second, content));
        }

    for (auto const& [path, content] : before.slots)
        if (after.slots.count (path) == 0 && ! matches_any (path, may_change))
            lines.add (path + " went");

    return lines;
}

// What slot n's file holds now, for the entries that changed; one that went reads "(none)".
Slot_Content slot_changes (Bank const& before, Bank const& after, int n)
{
    auto const path = slot_path (n);
    auto const was = before.slots.find (path), is = after.slots.find (path);
    // Stands in for a file that is not there, so that its coming or going is itself an entry. A
    // slot file that appears gives all its entries plus "(no slot file)" as "(none)"; one that
    // went gives its old keys as "(none)" plus "(no slot file)" as an empty text. With no file on
    // either side nothing changed.
    Slot_Content const none { { "(no slot file)", "" } };
    auto const& a = was == before.slots.end() ? none : was->second;
    auto const& b = is == after.slots.end() ? none : is->second;
    Slot_Content changes;

    for (auto const& [key, values] : differences (a, b))
        changes[key] = values.second;

    return changes;
}

std::function<void (Bank const&, Bank const&)> slots_changed_to (std::map<int, Slot_Content> expected)
{
    // The map is captured by value because the returned check runs long after the argument is
    // gone. The comparison is exact: an entry changed beyond the expected ones fails, and an empty
    // map for a slot says that it must not change. Slots absent from the map are not looked at
    // here.
    return [expected] (Bank const& before, Bank const& after) {
        for (auto const& [n, changes] : expected)
        {
            SCOPED_TRACE ("slot " + juce::String (n).toStdString() + "'s file");
            EXPECT_EQ (slot_changes (before, after, n), changes);
        }
    };
}

void expect_slot_holds (Bank const& after, int n, Bank const& before, int m)
{
    auto const is = after.slots.find (slot_path (n)), was = before.slots.find (slot_path (m));
    ASSERT_TRUE (is != after.slots.end() && was != before.slots.end()) << "slot files " << n << " and " << m;
    // Each file names its own slot.
    auto moved = was->second;
    // Only the index may differ between the two files. If slot 3 takes what slot 1 held, the
    // copy's "0" becomes "2" before the comparison.
    moved["Patch@index"] = juce::String (n - 1);
    EXPECT_EQ (is->second, moved) << "slot " << n << "'s file holds what slot " << m << "'s held:\n"
                                  << content_changes (moved, is->second);
}

juce::StringArray wildcards_over_watched_files (Texts const& may_change, Files const& files)
{
    // A pattern is reported for covering a watched file even when that file did not change, so a
    // row is caught before a wide pattern can hide a change. Exact names pass, watched or not.
    juce::StringArray lines;

    for (auto const& pattern : may_change)
        if (has_wildcard (pattern))
            for (auto const& [path, hash] : files)
                if (is_watched (path) && path.matchesWildcard (pattern, false))
                    lines.add ("\"" + pattern + "\" covers " + path + ": name the file");

    return lines;
}

juce::StringArray changed_files (Files const& before, Files const& after)
{
    // A file that is new, changed or gone is listed by its path; a renamed one shows twice, under
    // its old and its new path.
    juce::StringArray changed;

    for (auto const& [path, hash] : after)
        if (auto const was = before.find (path); was == before.end() || was->second != hash)
            changed.add (path);

    for (auto const& [path, hash] : before)
        if (after.count (path) == 0)
            changed.add (path);

    return changed;
}

juce::StringArray text_faults (Layout const& layout, Texts const& cut_known)
{
    juce::StringArray faults;
    auto const windows = layout.windows();

    // A missing window is itself a fault; an empty list would read as a window in good order.
    if (windows.empty())
        return { "no window shows" };

    // Only texts lying wholly inside the first window are judged; one partly scrolled or clipped
    // out of its bounds is not.
    auto const main = windows.front();
    auto const texts = layout.find_all ([&] (Item const& i) {
        return i.window == main.window && shows_text (i) && main.bounds.contains (i.bounds);
    });

    // A known cut is excused by its whole text, exactly as shown. The exception covers cuts only,
    // not overlaps.
    for (auto const& t : texts)
        if (t.has_flag ("cut") && std::find (cut_known.begin(), cut_known.end(), t.text) == cut_known.end())
            faults.add ("cut: \"" + t.text + "\" (" + t.kind + " " + t.name + " at " + t.bounds.toString() + ")");

    // Texts over each other among siblings (a text inside a panel over another panel is drawn
    // over it on purpose; a text beside a text in one row is not).
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = a + 1; b < texts.size(); ++b)
        {
            // Siblings are items whose first ancestor has the same index. Starting b after a
            // visits each pair once, so an overlap is reported once.
            auto const pa = layout.ancestors (texts[a]), pb = layout.ancestors (texts[b]);
            auto const siblings = ! pa.empty() && ! pb.empty() && pa.front().index == pb.front().index;

            if (siblings && texts_overlap (texts[a], texts[b]))
                faults.add ("overlap: \"" + texts[a].text + "\" " + texts[a].bounds.toString() + " and \""
                            + texts[b].text + "\" " + texts[b].bounds.toString());
        }

    return faults;
}

// The section is the first ancestor of its title label, or null when the title does not show. The
// pointer leads into the given layout and is good only as long as that layout is.
Item const* section_of (Layout const& l, juce::String const& title)
{
    auto const* label = l.with_name ("Section:" + title, "MyLabel");

    if (label == nullptr)
        return nullptr;

    auto const chain = l.ancestors (*label);
    // The chain is a local, so a pointer into it would dangle on return; the item is looked up
    // again in the layout by its index.
    return chain.empty() ? nullptr : l.find ([&] (Item const& i) { return i.index == chain.front().index; });
}

std::map<juce::String, juce::String> dials_of (Layout const& l, juce::String const& title)
{
    // Empty when the section does not show, which callers such as keep_dials test for. Dials are
    // keyed by name alone, so of two with the same name the later one's text stays.
    std::map<juce::String, juce::String> dials;

    if (auto const* section = section_of (l, title))
        for (auto const& i : l.descendants (*section))
            if (i.kind.contains ("MySlider"))
                dials[i.name] = i.text;

    return dials;
}

void section_menu (Fixture& f, juce::String const& title, juce::StringArray const& path)
{
    // The section's own Opt, beside its title: a section inside it (a macro's "Dest A") has an
    // Opt of its own, and the order of the two among the section's children is the order they
    // were last brought to the front in.
    auto const opt_of = [&] (Layout const& l) -> Item const* {
        auto const* section = section_of (l, title);

        if (section == nullptr)
            return nullptr;

        auto const index = section->index;
        return l.find ([&l, index] (Item const& i) {
            if (! i.kind.contains ("Button") || i.text != "Opt")
                return false;
            // Being somewhere inside the section is not enough: the button's first ancestor must
            // be the section itself.
            auto const chain = l.ancestors (i);
            return ! chain.empty() && chain.front().index == index;
        });
    };

    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return opt_of (l) != nullptr; })) << "no Opt in " << title;
    // Looked up anew in f.last, since a pointer found during the wait belongs to the layout the
    // wait passed in.
    f.session.click (opt_of (f.last)->centre());
    f.pick (path);
}

void perform_pages_on (Fixture& f)
{
    f.press ("Full");
    f.select ("Settings");
    // The click flips the toggle without reading it first, so this is for a session where Perform
    // is still off; the wait then confirms that it came on.
    f.click_named ("Perform", "ToggleButton");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* t = l.with_name ("Perform", "ToggleButton");
                                                return t != nullptr && t->has_flag ("on"); }));
}

void open_page (Fixture& f, juce::String const& page)
{
    f.select (page);
    // The selector's button shows on, or the page took the window with a bar of its own (the
    // performance and user pages, whose "Back" returns).
    ASSERT_TRUE (f.wait ([&] (Layout const& l) {
        // A missing selector button is not yet a failure: the page may have replaced the selector,
        // and then a "Back" button is the proof that it opened. When the button is there, it alone
        // decides.
        auto const* b = l.with_text_within (page, "Button", "Selector");
        return b == nullptr ? l.with_text_within ("Back", "Button", "") != nullptr || l.with_text ("Back", "Button") != nullptr
                            : b->has_flag ("on");
    })) << "the selector's " << page << " does not show on";
    f.last = f.session.settled();
}

namespace
{
    std::unique_ptr<juce::Image>& picture_slot()
    {
        // One picture for the whole process, outside the fixture, so the steps of a row can share
        // it, across its restart too.
        static std::unique_ptr<juce::Image> picture;
        return picture;
    }

    // Forgets the row's picture when the row ends, whichever way it ends.
    struct Forget_Picture
    {
        ~Forget_Picture() { picture_slot().reset(); }
    };
}

// Creates an empty image on first use. The reference holds until the row ends, when Forget_Picture
// frees the image, so no step may keep it longer.
juce::Image& kept_picture()
{
    if (picture_slot() == nullptr)
        picture_slot() = std::make_unique<juce::Image>();

    return *picture_slot();
}

void drive_route (Fixture& f, Route const& route)
{
    // Declared first so that it also runs on the early returns below: a failed ASSERT and a skip
    // both leave the function by returning.
    Forget_Picture const forget;

    if (route.left_out.isNotEmpty())
        GTEST_SKIP() << "left out: " << route.left_out;

    ASSERT_TRUE ((bool) route.act) << "a driven row acts";
    ASSERT_TRUE ((bool) route.check) << "a driven row checks the window after";

    if (route.before)
        route.before (f);

    // A fatal failure inside a row's step returns from that step only, not from here. Without this
    // test, and its like after setup, act and check, the row would go on from a broken state.
    ASSERT_FALSE (::testing::Test::HasFatalFailure());

    for (auto const& page : route.through)
        ASSERT_NO_FATAL_FAILURE (open_page (f, page));

    ASSERT_NO_FATAL_FAILURE (open_page (f, route.page));
    check_window (f, route, "the page opened");

    if (route.setup)
        route.setup (f);

    ASSERT_FALSE (::testing::Test::HasFatalFailure()) << "the steps before the action";
    // Taken after setup and just before the action, so files that setup writes are not held
    // against the row.
    auto const before = app_files (f);
    auto const texts_before = texts_of (f);
    auto const bank_before = bank_record (f);

    route.act (f);
    ASSERT_FALSE (::testing::Test::HasFatalFailure()) << "the action";

    f.last = f.session.settled();
    // Saved before the checks, so that the state is kept under the row's name even when one of
    // them fails.
    f.session.save ("route_" + file_safe (route.name));
    check_window (f, route, "after the action");
    route.check (f, f.last);
    ASSERT_FALSE (::testing::Test::HasFatalFailure());

    // Read after the row's check, so whatever the app writes while that check runs counts as the
    // row's change as well.
    auto const after = app_files (f);
    auto const changed = changed_files (before, after);

    auto const bank_after = bank_record (f);

    if (route.check_files)
        route.check_files (before, after);

    if (route.check_bank)
        route.check_bank (bank_before, bank_after);

    // Every changed path must match may_change; the failure shows the lines that differ, taken
    // from the texts read before the action and the file as it is now.
    for (auto const& path : changed)
        EXPECT_TRUE (matches_any (path, route.may_change))
            << path << " changed, which the row does not name:"
            << line_changes (texts_before.count (path) ? texts_before.at (path) : juce::String(),
                             f.session.home().getChildFile (path).loadFileAsString());

    auto const other_slots = bank_differences (bank_before, bank_after, route.may_change);
    EXPECT_TRUE (other_slots.isEmpty()) << "slots the row does not name:\n" << other_slots.joinIntoString ("\n");
    // Both listings are tested because a file the action creates is only in the later one and a
    // file it removes only in the earlier. Files present in both give the same line twice, hence
    // the removal of duplicates.
    auto wide = wildcards_over_watched_files (route.may_change, before);
    wide.addArray (wildcards_over_watched_files (route.may_change, after));
    wide.removeDuplicates (false);
    EXPECT_TRUE (wide.isEmpty()) << wide.joinIntoString ("\n");

    if (route.stores == Stores::nothing)
        return;

    // A row that claims to store must prove it: the app is started again and the same pages are
    // opened in the same order, so the check sees what was read back and not what was still in
    // memory.
    ASSERT_TRUE ((bool) route.check_after_restart) << "a row that stores checks the window after a restart";
    ASSERT_NO_FATAL_FAILURE (f.restart());

    for (auto const& page : route.through)
        ASSERT_NO_FATAL_FAILURE (open_page (f, page));

    ASSERT_NO_FATAL_FAILURE (open_page (f, route.page));
    f.session.save ("route_" + file_safe (route.name) + "_restarted");
    check_window (f, route, "after the restart");
    route.check_after_restart (f, f.last);
}

TEST_P (RouteTest, Drives)
{
    drive_route (*this, GetParam());
}

namespace
{
    // Free functions, because the fixtures below need their options for the base constructor,
    // before any member of their own exists.
    Options with_reruzov()
    {
        Options options;
        options.device = Device_Model::reruzov;
        return options;
    }

    // Builds on the device's options, so a row with a control surface has the emulated device too.
    Options with_controller()
    {
        auto options = with_reruzov();
        options.control_surface = true;
        return options;
    }
}

// Rows of this suite run through the same drive_route; only the options differ from RouteTest's.
DeviceRouteTest::DeviceRouteTest() : Fixture (with_reruzov()) {}

TEST_P (DeviceRouteTest, Drives)
{
    drive_route (*this, GetParam());
}

SurfaceRouteTest::SurfaceRouteTest() : Fixture (with_controller()) {}

TEST_P (SurfaceRouteTest, Drives)
{
    drive_route (*this, GetParam());
}

} // namespace kf_screen
