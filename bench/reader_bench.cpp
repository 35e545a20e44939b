// Readers of outside input take time in proportion to what they read: a hostile input twice as
// large costs twice as much, never four times. Every reader (the settings file as a start reads
// it, the whole-state file, patch and bank files, the browser database, a plug-in state, the
// update answer, OSC) reads inputs of n, 2n and 4n hostile items of each kind (entities,
// attribute names, entries, nesting), and the table at the end gives the ratio of each doubling.
// Goals: every ratio at most 2.3, the largest input read in under a second; the run exits 1
// when one is missed. Two stand-ins of known growth are judged with them: a linear one must meet
// the goals and a quadratic one must miss them, or the run exits 1 as well.
//
// --quick (or KF_BENCH_QUICK=1) reads every case once, a sixteenth of its largest size (4n), and
// sets no goals: a check that every case still runs, which exits 1 only when one does not (a
// whole-state load costs a tenth of a second whatever its size, in a Debug build).

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"
#include "kel_app/AppState.h"
#include "kel_app/App_Base.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/UpdateCheck.h"
#include "kel_app/XmlText.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Paths.h"
#include "support/device/StateOnlyApp.h"
#include "support/device/TestHub.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace
{

bool quick_run = false;

//==============================================================================
// Hostile texts.

enum class Item
{
    entities,     // one value of n character entities
    attributes,   // one element of n attribute names never read before
    entries,      // n entries of the kind the reader reads (values, settings, patches ...)
    nesting       // n elements, each inside the one before
};

char const* name_of (Item item)
{
    switch (item)
    {
        case Item::entities: return "entities";
        case Item::attributes: return "attributes";
        case Item::entries: return "entries";
        case Item::nesting: return "nesting";
    }

    return "?";
}

std::string entities (int count)
{
    std::string text;
    text.reserve ((size_t) count * 6);

    for (int i = 0; i < count; ++i)
        text += (i % 3 == 0) ? "&amp;" : (i % 3 == 1) ? "&#233;" : "&lt;";

    return text;
}

// count attributes whose names no text has used before (each call has its own prefix), in a
// shuffled order.
std::string new_attribute_names (int count)
{
    static int call = 0;
    char prefix[16];
    std::snprintf (prefix, sizeof (prefix), " r%06d_", call++);
    std::string text;

    for (int i = 0; i < count; ++i)
        text += prefix + std::to_string ((int) (((long long) i * 7919) % count)) + "=\"" + std::to_string (i) + "\"";

    return text;
}

std::string nested (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "<n>";

    for (int i = 0; i < count; ++i)
        text += "</n>";

    return text;
}

// A document the program wrote, made hostile: the items go into its root element (attributes
// and an entity-laden value on its start tag, entries as copies of its first child, nesting as
// its first child).
struct Seed_Document
{
    std::string head;    // up to the root's start tag's end, "/>" or ">" excluded
    std::string child;   // the root's first child, on one line (empty when it has none)
    std::string body;    // the root's content and end tag
    std::string tag;

    explicit Seed_Document (juce::String const& text)
    {
        std::unique_ptr<juce::XmlElement> root;

        if (kel_app::parse_xml (text, root).failed())
        {
            std::fprintf (stderr, "a seed does not read\n");
            std::exit (2);
        }

        tag = root->getTagName().toStdString();
        std::string const all = text.toStdString();
        auto const start = all.find ("<" + tag);
        auto const end = all.find ('>', start);
        auto const empty = all[end - 1] == '/';
        head = all.substr (0, empty ? end - 1 : end);
        body = empty ? "></" + tag + ">" : all.substr (end);

        if (auto const* first = root->getFirstChildElement(); first != nullptr && ! first->isTextElement())
            child = first->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    }

    // The first child n times, each a little different where it has a "name" attribute.
    std::string with (Item item, int count) const
    {
        switch (item)
        {
            case Item::entities: return head + " kf_hostile=\"" + entities (count) + "\"" + body;
            case Item::attributes: return head + new_attribute_names (count) + body;
            case Item::nesting: return head + ">" + nested (count) + body.substr (1);
            case Item::entries: break;
        }

        std::string copies;
        auto const named = child.find ("name=\"");

        for (int i = 0; i < count; ++i)
            copies += named == std::string::npos ? child : child.substr (0, named + 6) + "h" + std::to_string (i) + "_" + child.substr (named + 6);

        return head + ">" + copies + body.substr (1);
    }
};

//==============================================================================
// The readers.

kf_fuzz::App& reruzov() { return kf_fuzz::app (kf_fuzz::App::Mode::reruzov); }

juce::File scratch (char const* name) { return kf_fuzz::scratch_folder ("bench").getChildFile (name); }

void write (juce::File const& file, std::string const& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (text.data(), text.size());
}

// The settings file as every start reads it: checked, read, attached to the application's state
// and every value read; a change is then saved.
juce::PropertiesFile::Options settings_options()
{
    return kel_app::App_Base::make_properties_options ("Bench-Reruzov", ".properties", kel_platform::XdgPaths());
}

std::string settings_text (Item item, int count)
{
    std::string const head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                             "  <VALUE name=\"skin\" val=\"1\"/>\r\n";
    std::string const tail = "</PROPERTIES>\r\n";

    switch (item)
    {
        case Item::entities: return head + "  <VALUE name=\"layout_names\" val=\"" + entities (count) + "\"/>\r\n" + tail;
        case Item::attributes: return head + "  <VALUE name=\"many\"" + new_attribute_names (count) + " val=\"2\"/>\r\n" + tail;
        case Item::nesting: return head + "  <VALUE name=\"deep\">" + nested (count) + "</VALUE>\r\n" + tail;
        case Item::entries: break;
    }

    std::string text = head;

    for (int i = 0; i < count; ++i)
        text += "  <VALUE name=\"setting_" + std::to_string ((int) (((long long) i * 7919) % count)) + "\" val=\"&#233;t&#233; "
                + std::to_string (i) + "\"/>\r\n";

    return text + tail;
}

void read_settings_file (std::string const& text)
{
    auto const options = settings_options();
    write (options.getDefaultFile(), text);

    if (! kel_app::keep_aside_if_unreadable (options.getDefaultFile()).safe_to_read)
        return;

    kel_app::Settings_File file (options);
    kel_app::AppState state ("Bench-Reruzov", "Reruzov", "Reruzov");

    if (! state.load_settings (&file))
        return;

    // Every value, as the start's readers take them (a lookup by key is a search of all keys).
    juce::ScopedLock const lock (file.getLock());
    auto const& all = file.getAllProperties();

    for (int i = 0; i < all.size(); ++i)
        benchmark::DoNotOptimize (all.getAllValues()[i].length());

    state.set_setting ("bench_saved", 1, true);
}

// A whole-state file as "Load All" reads it, settings included, into the Reruzov application.
std::string whole_state_seed()
{
    static std::string seed = []
    {
        auto& controller = *reruzov().processor->get_app();
        controller.get_app_state().set_setting ("bench_seed", 1);
        auto const file = scratch ("seed_state.xml");
        kel_midi::FileIO::save_all (file.getFullPathName(), controller, true);
        return file.loadFileAsString().toStdString();
    }();
    return seed;
}

std::string whole_state_text (Item item, int count)
{
    if (item != Item::entries)
        return Seed_Document (whole_state_seed()).with (item, count);

    // count settings in its Properties.
    auto text = whole_state_seed();
    auto const at = text.find ("<Properties>");

    if (at == std::string::npos)
    {
        std::fprintf (stderr, "the whole state holds no settings\n");
        std::exit (2);
    }

    std::string properties;

    for (int i = 0; i < count; ++i)
        properties += "<Property name=\"state_" + std::to_string ((int) (((long long) i * 7919) % count)) + "\" val=\""
                      + std::to_string (i) + "\"/>";

    return text.insert (at + std::strlen ("<Properties>"), properties);
}

void load_whole_state (std::string const& text)
{
    auto const file = scratch ("whole_state.xml");
    write (file, text);
    kel_midi::FileIO::load_all (file.getFullPathName(), *reruzov().processor->get_app(), true);
    kf_fuzz::pump();
}

// The settings page's "Load All": a whole-state file of count settings read, settings and all,
// into the application, and the whole state saved again after it, as the page does. Each text is
// made (untimed) after the application's settings were put back as they were, without the
// settings the whole-state texts carry ("state_..."), so that every load meets the same settings,
// whatever the loads before it (of this case and of the others) added.
std::string load_all_text (Item item, int count)
{
    auto& controller = *reruzov().processor->get_app();
    auto* settings = controller.get_app_state().get_settings_file();

    if (settings == nullptr)
    {
        std::fprintf (stderr, "the application has no settings file\n");
        std::exit (2);
    }

    auto const text = whole_state_text (item, count);
    static juce::StringPairArray const before = [settings] {
        juce::ScopedLock const lock (settings->getLock());
        auto const& all = settings->getAllProperties();
        juce::StringPairArray own (false);

        for (int i = 0; i < all.size(); ++i)
            if (! all.getAllKeys()[i].startsWith ("state_"))
                own.set (all.getAllKeys()[i], all.getAllValues()[i]);

        return own;
    }();

    juce::ScopedLock const lock (settings->getLock());
    settings->getAllProperties() = before;
    settings->setNeedsToBeSaved (true);
    return text;
}

void load_all (std::string const& text)
{
    auto const file = scratch ("load_all.xml");
    write (file, text);
    auto* controller = reruzov().processor->get_app();
    kel_midi::FileIO::load_all (file.getFullPathName(), *controller, true, false, [controller] (bool loaded) {
        if (loaded)
            controller->do_auto_save_new (-1, kel_app::AudioApp_Interface::Auto_Save::whole_state_when_disabled);
    });
    kf_fuzz::pump();
}

std::string patch_seed()
{
    static std::string seed = []
    {
        auto* patch = dynamic_cast<kel_midi::Preset*> (reruzov().bank->get_temp_preset (0));
        return kel_midi::FileIO::make_single (*patch)->toString().toStdString();
    }();
    return seed;
}

std::string bank_seed()
{
    static std::string seed = []
    {
        auto const file = scratch ("seed_bank.xml");
        kel_midi::FileIO::save_bank_file (file, *reruzov().bank, 0, 4, false);
        return file.loadFileAsString().toStdString();
    }();
    return seed;
}

std::string plugin_state_seed()
{
    static std::string seed = []
    {
        auto& plugin = kf_fuzz::app (kf_fuzz::App::Mode::vst3);
        kf_fuzz::Plugin_Flags const flags;
        juce::MemoryBlock state;
        plugin.processor->getStateInformation (state);
        return state.toString().toStdString();
    }();
    return seed;
}

std::string browser_seed()
{
    static std::string seed = []
    {
        auto& controller = *dynamic_cast<kel_audio_app::AudioApp_Base*> (reruzov().processor->get_app());
        kel_audio_app::BrowserDB db (controller, "benchdb", "benchdb");
        auto const folder = scratch ("library");
        folder.createDirectory();
        db.add_path (folder.getFullPathName());
        db.store_entry (nullptr, { 0, folder.getChildFile ("Lead.xml"), "Lead", -1, juce::String::repeatedString ("0a", 32) });
        db.set_rating (juce::String::repeatedString ("0a", 32), 3, false);
        return db.entries_text().toStdString();
    }();
    return seed;
}

std::string update_answer_text (Item item, int count)
{
    switch (item)
    {
        case Item::entities:
        {
            std::string text = "{\"version\": 1433, \"str_version\": \"";

            for (int i = 0; i < count; ++i)
                text += (i % 2 == 0) ? "\\u00e9" : "\\n";

            return text + "\"}";
        }
        case Item::attributes:
        case Item::entries:
        {
            std::string text = "{\"version\": 1433";

            for (int i = 0; i < count; ++i)
                text += ", \"k" + std::to_string ((int) (((long long) i * 7919) % count)) + "\": [" + std::to_string (i) + ", \"x\"]";

            return text + "}";
        }
        case Item::nesting:
        {
            std::string text = "{\"version\": 1433, \"deep\": ";
            text += std::string ((size_t) count, '[');
            return text + std::string ((size_t) count, ']') + "}";
        }
    }

    return {};
}

// An OSC packet of count arguments (entries), or count messages in one bundle (attributes: many
// addresses), or bundles count deep (nesting); entities are long strings.
std::string osc_padded (std::string text)
{
    text += '\0';

    while (text.size() % 4 != 0)
        text += '\0';

    return text;
}

std::string osc_int (int value)
{
    std::string bytes (4, '\0');

    for (int i = 0; i < 4; ++i)
        bytes[(size_t) i] = (char) ((juce::uint32) value >> (24 - 8 * i));

    return bytes;
}

std::string osc_message (std::string const& address, int arguments)
{
    std::string tags = ",";
    std::string values;

    for (int i = 0; i < arguments; ++i)
    {
        tags += 'i';
        values += osc_int (i);
    }

    return osc_padded (address) + osc_padded (tags) + values;
}

std::string osc_bundle (std::vector<std::string> const& elements)
{
    std::string bundle = osc_padded ("#bundle") + std::string (7, '\0') + '\1';

    for (auto const& element : elements)
        bundle += osc_int ((int) element.size()) + element;

    return bundle;
}

std::string osc_text (Item item, int count)
{
    switch (item)
    {
        case Item::entries: return osc_message ("/xy1/x", count);
        case Item::attributes:
        {
            std::vector<std::string> messages;

            for (int i = 0; i < count; ++i)
                messages.push_back (osc_message ("/m" + std::to_string (i), 1));

            return osc_bundle (messages);
        }
        case Item::nesting:
        {
            // Each bundle's head (its tag, time and the size of what it holds), outermost first,
            // then the message: made in one pass, not by copying the packet at every depth.
            auto const packet = osc_message ("/xy1/x", 1);
            std::vector<std::string> heads;
            auto size = packet.size();

            for (int i = 0; i < count; ++i)
            {
                heads.push_back (osc_padded ("#bundle") + std::string (7, '\0') + '\1' + osc_int ((int) size));
                size += heads.back().size();
            }

            std::string text;
            text.reserve (size);

            for (auto head = heads.rbegin(); head != heads.rend(); ++head)
                text += *head;

            return text + packet;
        }
        case Item::entities:
        {
            std::string const address = "/" + std::string ((size_t) count, 'a');
            return osc_padded (address) + osc_padded (",s") + osc_padded (std::string ((size_t) count, 'b'));
        }
    }

    return {};
}

void entry (kf_fuzz::Entry_Point point, std::string const& text)
{
    point (reinterpret_cast<uint8_t const*> (text.data()), text.size());
}

//==============================================================================
// The table of cases.

// What a case times, made (untimed) for one size: a read of a text made for it, or a save.
using Timed = std::function<void()>;
using Prepare = std::function<Timed (Item, int)>;

// The ratios must tell a reader whose time grows with its input from one whose time grows with
// its square: two stand-ins of known growth (below) are measured and judged as the readers are,
// and the run fails when the linear one misses the goal or the quadratic one meets it.
enum class Growth
{
    linear,      // every reader: the goal applies
    quadratic    // the quadratic stand-in: the goal must be missed
};

struct Reader_Case
{
    std::string reader;
    Item item;
    int n;
    Prepare prepare;
    Growth growth = Growth::linear;
};

std::string name_of (Reader_Case const& c) { return c.reader + "/" + name_of (c.item); }

Prepare reading (std::function<std::string (Item, int)> make, std::function<void (std::string const&)> read)
{
    return [make = std::move (make), read = std::move (read)] (Item item, int count) -> Timed {
        return [text = make (item, count), read] { read (text); };
    };
}

// The reader every XML text from outside goes through, alone.
std::string element_seed() { return "<a><b name=\"x\" val=\"1\"/></a>"; }

void parse_only (std::string const& text)
{
    std::unique_ptr<juce::XmlElement> root;

    if (kel_app::parse_xml (text.data(), text.size(), root).wasOk())
        benchmark::DoNotOptimize (root->getNumAttributes());
}

// The framework's clean-up of its identifiers after a document of n new names was read and let go
// (it runs every half minute, on the next identifier made).
std::string names_seed() { return element_seed(); }

void read_and_clean_up (std::string const& text)
{
    parse_only (text);
    juce::StringPool::getGlobalPool().garbageCollect();
}

// The stand-ins of known growth read count lines of names: the linear one keeps each line, the
// quadratic one looks for each line among those it kept (a check for duplicates by search, as a
// reader that should have hashed them would do).
std::string names_text (Item, int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "name_" + std::to_string ((int) (((long long) i * 7919) % count)) + "\n";

    return text;
}

std::vector<std::string_view> lines_of (std::string const& text)
{
    std::vector<std::string_view> lines;

    for (size_t start = 0, end = 0; start < text.size(); start = end + 1)
    {
        end = text.find ('\n', start);
        lines.push_back (std::string_view (text).substr (start, end - start));
    }

    return lines;
}

void linear_stand_in (std::string const& text)
{
    std::vector<std::string> kept;

    for (auto const line : lines_of (text))
        kept.emplace_back (line);

    benchmark::DoNotOptimize (kept.data());
}

void quadratic_stand_in (std::string const& text)
{
    std::vector<std::string_view> kept;

    for (auto const line : lines_of (text))
        if (std::find (kept.begin(), kept.end(), line) == kept.end())
            kept.push_back (line);

    benchmark::DoNotOptimize (kept.data());
}

std::function<std::string (Item, int)> from_seed (std::string (*seed)())
{
    return [seed] (Item item, int count) { return Seed_Document (seed()).with (item, count); };
}

// The settings as a whole state carries them, saved after a change: a writer, in the table for
// its ratio. The file of count settings is read untimed; the change and the save are timed.
Timed save_settings (Item item, int count)
{
    struct Loaded
    {
        kel_app::Settings_File file { settings_options() };
        kel_app::AppState state { "Bench-Reruzov", "Reruzov", "Reruzov" };
    };

    write (settings_options().getDefaultFile(), settings_text (item, count));
    auto loaded = std::make_shared<Loaded>();
    loaded->state.load_settings (&loaded->file);
    return [loaded] {
        static int changes = 0;
        loaded->state.set_setting ("changed", ++changes);
        kel_app::save_properties_if_needed (loaded->file);
    };
}

std::vector<Reader_Case> reader_cases()
{
    std::vector<Reader_Case> cases;
    auto const add = [&] (std::string const& reader, std::vector<std::pair<Item, int>> const& sizes, Prepare const& prepare,
                          Growth growth = Growth::linear) {
        for (auto const& [item, n] : sizes)
            cases.push_back ({ reader, item, n, prepare, growth });
    };
    auto const all_xml = [] (int entries, int entities) {
        return std::vector<std::pair<Item, int>> { { Item::entities, entities }, { Item::attributes, 16384 },
                                                   { Item::entries, entries }, { Item::nesting, 16384 } };
    };
    auto const entry_of = [] (kf_fuzz::Entry_Point point) { return [point] (std::string const& t) { entry (point, t); }; };

    add ("stand_in_linear", { { Item::entries, 16384 } }, reading (names_text, linear_stand_in));
    add ("stand_in_quadratic", { { Item::entries, 1024 } }, reading (names_text, quadratic_stand_in), Growth::quadratic);
    add ("xml_reader", all_xml (16384, 65536), reading (from_seed (element_seed), parse_only));
    add ("xml_reader_clean_up", { { Item::attributes, 16384 } }, reading (from_seed (names_seed), read_and_clean_up));
    add ("settings_file", all_xml (16384, 65536), reading (settings_text, read_settings_file));
    add ("settings_save", { { Item::entries, 8192 } }, save_settings);
    add ("whole_state", all_xml (8192, 65536), reading (whole_state_text, load_whole_state));
    add ("load_all", { { Item::entries, 5120 } }, reading (load_all_text, load_all));
    add ("patch_file", all_xml (2048, 65536), reading (from_seed (patch_seed), entry_of (kf_fuzz::single_patch_file)));
    add ("patch_xml", all_xml (2048, 65536), reading (from_seed (patch_seed), entry_of (kf_fuzz::patch_xml)));
    add ("bank_file", all_xml (512, 65536), reading (from_seed (bank_seed), entry_of (kf_fuzz::bank_file)));
    add ("browser_db", all_xml (4096, 65536), reading (from_seed (browser_seed), entry_of (kf_fuzz::browser_db_file)));
    add ("plugin_state", all_xml (2048, 65536), reading (from_seed (plugin_state_seed), entry_of (kf_fuzz::plugin_state)));
    add ("update_answer", { { Item::entities, 65536 }, { Item::entries, 16384 }, { Item::nesting, 65536 } },
         reading (update_answer_text, entry_of (kf_fuzz::update_answer)));
    // A datagram holds at most 64 KB.
    add ("osc", { { Item::entities, 4096 }, { Item::attributes, 512 }, { Item::entries, 2048 }, { Item::nesting, 512 } },
         reading (osc_text, entry_of (kf_fuzz::osc_packet)));
    return cases;
}

//==============================================================================
// The measure.

constexpr double goal_ratio = 2.3;
constexpr double goal_seconds = 1.0;

// The value below which a share of the values lies (0.5: the median), between the two nearest.
double quantile_of (std::vector<double> values, double share)
{
    std::sort (values.begin(), values.end());
    auto const at = share * (double) (values.size() - 1);
    auto const below = (size_t) at;
    auto const above = std::min (below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - (double) below);
}

double median_of (std::vector<double> values) { return quantile_of (std::move (values), 0.5); }

// Where the share quantile of what sorted values were drawn from lies, 99 times in 100, from the
// binomial law: it lies above the k+1-th smallest value unless at most k values fell below it.
// The low end is minus infinity while too few values were drawn to tell.
struct Bounds
{
    double low;
    double high;
};

Bounds quantile_bounds (std::vector<double> const& sorted, double share)
{
    auto const count = sorted.size();
    std::vector<double> chance (count + 1);   // that exactly k values fall below the quantile
    chance[0] = std::pow (1.0 - share, (double) count);

    for (size_t k = 0; k < count; ++k)
        chance[k + 1] = chance[k] * (double) (count - k) / (double) (k + 1) * share / (1.0 - share);

    constexpr double each_side = 0.005;
    auto const no_low = chance[0] > each_side;
    size_t low = 0;

    for (auto at_most = chance[0]; low + 1 < count && at_most + chance[low + 1] <= each_side; at_most += chance[low])
        ++low;

    size_t high = count - 1;

    for (auto at_least = chance[count]; high > low && at_least + chance[high] <= each_side; --high)
        at_least += chance[high];

    return { no_low ? -std::numeric_limits<double>::infinity() : sorted[low], sorted[high] };
}

// Every timed read of a case, in rounds. A size's time is the median of its reads.
//
// A doubling's ratio is taken from the rounds' own ratios: a round reads the sizes one after the
// other, so a load that comes and goes on the machine falls on both reads of a ratio alike. What
// other programs do to the machine's shared caches and memory does not fall alike, though: the
// larger read holds more of them and for longer, and on a machine busy with other builds the
// rounds' ratios rise by a tenth and more (their median crossed 2.3 for readers whose quiet ratio
// is 2.1). The ratio judged is the lower quartile of the rounds' ratios, the rounds the machine
// let be: past the one or two rounds where the smaller read was the one disturbed, and far below
// the 4 of a reader that grows with the square of its input.
constexpr double judged_share = 0.25;

struct Case_Times
{
    std::vector<int> counts;                   // n, 2n, 4n
    std::vector<std::vector<double>> seconds;  // by count, one a round

    double median (size_t size) const { return median_of (seconds[size]); }

    // Each round's time of this size over the size before it.
    std::vector<double> ratios (size_t size) const
    {
        std::vector<double> each;

        for (size_t round = 0; round < seconds[size].size(); ++round)
            each.push_back (seconds[size][round] / seconds[size - 1][round]);

        return each;
    }

    double ratio (size_t size) const { return quantile_of (ratios (size), judged_share); }

    // Whether the rounds read so far tell the verdict, 99 times in 100: a doubling's ratio lies
    // above the goal, or every one lies at or below it.
    bool decided() const
    {
        auto all_below = true;

        for (size_t size = 1; size < counts.size(); ++size)
        {
            auto each = ratios (size);
            std::sort (each.begin(), each.end());
            auto const bounds = quantile_bounds (each, judged_share);

            if (bounds.low > goal_ratio)
                return true;

            all_below = all_below && bounds.high <= goal_ratio;
        }

        return all_below;
    }
};

// The sizes of a case are read in rounds, n, 2n and 4n and then back. One round is read first,
// untimed (what a first read alone pays: pages the heap takes, caches filled). A full run reads at
// least nine timed rounds, then more until every ratio is known to lie on one side of the goal,
// for at most five seconds of reads or 301 rounds; a ratio still undecided then is judged as it
// stands. What is read is made between the reads, untimed, so that every read of attribute names
// meets names never read before.
struct Rounds
{
    int least = 9;
    int most = 301;
    double enough_seconds = 5.0;
    bool warm_up = true;
};

Case_Times measure (Reader_Case const& c, int n)
{
    auto const rounds = quick_run ? Rounds { 1, 1, 0.0, false } : Rounds {};
    auto counts = quick_run ? std::vector<int> { 4 * n } : std::vector<int> { n, 2 * n, 4 * n };
    auto const sizes = counts.size();
    Case_Times times { std::move (counts), std::vector<std::vector<double>> (sizes) };
    auto total = 0.0;

    if (rounds.warm_up)
        for (auto const count : times.counts)
            c.prepare (c.item, count)();

    for (int round = 0; round < rounds.most; ++round)
    {
        if (round >= rounds.least && (total >= rounds.enough_seconds || times.decided()))
            break;

        for (size_t k = 0; k < sizes; ++k)
        {
            auto const size = round % 2 == 0 ? k : sizes - 1 - k;
            auto const timed = c.prepare (c.item, times.counts[size]);
            auto const start = std::chrono::steady_clock::now();
            timed();
            auto const seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            times.seconds[size].push_back (seconds);
            total += seconds;
        }
    }

    return times;
}

// A case's three sizes are measured together when the first is run, and each reports its own
// median, and its ratio to the size before it.
void run_case (benchmark::State& s, Reader_Case const& c, int n)
{
    static std::map<Reader_Case const*, Case_Times> measured;
    auto const count = (int) s.range (0);
    auto found = measured.find (&c);

    for (auto _ : s)
    {
        if (found == measured.end())
            found = measured.emplace (&c, measure (c, n)).first;

        auto const& times = found->second;
        auto const at = (size_t) (std::find (times.counts.begin(), times.counts.end(), count) - times.counts.begin());
        s.SetIterationTime (times.median (at));

        if (at > 0)
            s.counters["ratio"] = times.ratio (at);
    }

    s.counters["items"] = count;

    if (found != measured.end())
        s.counters["rounds"] = (double) found->second.seconds.front().size();
}

//==============================================================================
// The ratios.

class Ratio_Reporter : public benchmark::ConsoleReporter
{
public:
    explicit Ratio_Reporter (std::map<std::string, Growth> growths)
        : m_growths (std::move (growths))
    {
    }

    void ReportRuns (std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (auto const& run : runs)
        {
            if (run.error_occurred || run.iterations == 0)
            {
                m_failed.push_back (run.benchmark_name());
                continue;
            }

            auto const ratio = run.counters.find ("ratio");
            m_sizes[run.run_name.function_name].push_back ({ std::stoi (run.run_name.args),
                                                            run.real_accumulated_time / (double) run.iterations,
                                                            ratio != run.counters.end() ? ratio->second.value : 0.0 });
        }
    }

    // Prints the table; false when a goal is missed (a reader) or met (the quadratic stand-in), or
    // a case did not run.
    bool print_ratios (bool with_goals) const
    {
        auto met = m_failed.empty();

        std::printf ("\n%-34s %12s %12s %12s %8s %8s  %s\n", "reader/items", "n", "2n", "4n", "2n/n", "4n/2n", "goals");

        for (auto const& [name, sizes] : m_sizes)
        {
            if (sizes.size() != 3)
                continue;

            auto const ok = sizes[1].ratio <= goal_ratio && sizes[2].ratio <= goal_ratio && sizes[2].seconds < goal_seconds;
            auto const quadratic = m_growths.count (name) != 0 && m_growths.at (name) == Growth::quadratic;
            auto const as_it_must = quadratic ? ! ok : ok;
            auto const* verdict = ! with_goals ? "-"
                                  : quadratic ? (ok ? "MET: the ratios do not tell it from a linear reader" : "missed, as it must")
                                              : (ok ? "met" : "MISSED");
            std::printf ("%-34s %9.2f ms %9.2f ms %9.2f ms %8.2f %8.2f  %s (4n = %d)\n", name.c_str(), sizes[0].seconds * 1e3,
                         sizes[1].seconds * 1e3, sizes[2].seconds * 1e3, sizes[1].ratio, sizes[2].ratio, verdict, sizes[2].count);
            met = met && (as_it_must || ! with_goals);
        }

        for (auto const& name : m_failed)
            std::printf ("%s did not run\n", name.c_str());

        return met;
    }

private:
    struct Size
    {
        int count;
        double seconds;   // the median read
        double ratio;     // to the size before it (none for the first)
    };

    std::map<std::string, Growth> m_growths;
    std::map<std::string, std::vector<Size>> m_sizes;
    std::vector<std::string> m_failed;
};

} // namespace

int main (int argc, char** argv)
{
    std::vector<char*> args;

    for (int i = 0; i < argc; ++i)
        if (std::strcmp (argv[i], "--quick") == 0)
            quick_run = true;
        else
            args.push_back (argv[i]);

    if (auto const* env = std::getenv ("KF_BENCH_QUICK"); env != nullptr && std::strcmp (env, "0") != 0)
        quick_run = true;

    // The files read and the settings saved are kept in memory where the machine has a tmpfs:
    // the settings are synced to the disk at every save, and what a sync waits for is the disk's
    // time, not the program's.
    if (std::getenv ("TMPDIR") == nullptr && access ("/dev/shm", W_OK) == 0)
        setenv ("TMPDIR", "/dev/shm", 0);

    // The reads of a case share one heap, which the allocator hands back to the kernel or keeps
    // by thresholds that move with the sizes of the blocks freed: one size's reads found their
    // memory kept and the next size's took every page from the kernel again, and the kernel's
    // page work (which grows faster than the pages) went into the ratios. Every size here reads
    // with the memory of the reads before it kept.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 256 * 1024 * 1024);

    kf_fuzz::ensure_juce();
    kf_fuzz::home();
    auto const scale = quick_run ? 16 : 1;
    static auto const cases = reader_cases();
    std::map<std::string, Growth> growths;

    for (auto const& c : cases)
    {
        auto const n = std::max (1, c.n / scale);
        auto* registered = benchmark::RegisterBenchmark (name_of (c).c_str(), [&c, n] (benchmark::State& s) { run_case (s, c, n); });
        growths[name_of (c)] = c.growth;

        if (! quick_run)
            registered->Arg (n)->Arg (2 * n);

        registered->Arg (4 * n)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
    }

    auto count = (int) args.size();
    benchmark::Initialize (&count, args.data());

    if (benchmark::ReportUnrecognizedArguments (count, args.data()))
        return 1;

    Ratio_Reporter reporter (std::move (growths));
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    auto const met = reporter.print_ratios (! quick_run);
    kf_fuzz::release_apps();
    return met ? 0 : 1;
}
