/*
 * Loads a VST3 bundle's shared library with dlopen and plays the part of a DAW towards it through
 * the bare Steinberg interfaces. The constructor brings up factory, component, controller and
 * processor in that order; the first process() call activates them through start(), and the
 * destructor undoes it all in reverse. Parameter values live in two places under one mutex:
 * values, the host's own copy, and pending, the changes waiting for the processor. set_parameter()
 * and performEdit() write both, process() hands pending to the next block and stores what the
 * block reports in values, and read_back() refreshes values from the controller.
 */
#include "RawVst3.h"

// Must be defined before the JUCE headers come in: it limits juce_VST3Headers.h to the SDK's
// declarations, so the SDK's sources are not compiled again here.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

#include <cstring>

namespace kf_vst3_host
{

using namespace Steinberg;

namespace
{
    constexpr int k_samples = 512;
    constexpr double k_sample_rate = 44100.0;

    // The host's helper objects live as long as the instance that uses them: no counting.
    template <typename Interface>
    struct Unowned : Interface
    {
        // Answers only for the one interface and FUnknown; any other request gets a null pointer
        // along with the error code.
        tresult PLUGIN_API queryInterface (TUID const iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                *obj = this;
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        // The constant count means release() never deletes, which suits objects that live on the
        // stack or as members.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    };

    // Offsets within the block are not kept: addPoint drops them and getPoint reports 0. Points
    // added at samples 0 and 256 both read back at 0, and only their order tells which value is
    // the later one.
    struct Queue final : Unowned<Vst::IParamValueQueue>
    {
        explicit Queue (Vst::ParamID param) : id (param) {}

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= (int32) points.size())
                return kResultFalse;

            offset = 0;
            value = points[(size_t) index];
            return kResultTrue;
        }

        tresult PLUGIN_API addPoint (int32, Vst::ParamValue value, int32& index) override
        {
            index = (int32) points.size();
            points.push_back (value);
            return kResultTrue;
        }

        Vst::ParamID id;
        std::vector<double> points;
    };

    struct Changes final : Unowned<Vst::IParameterChanges>
    {
        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
        }

        // Gives one queue per parameter, as the interface expects: adding ids 7, 9 and 7 yields
        // indexes 0, 1 and 0. The queues are held by pointer, so a queue handed out earlier stays
        // valid when the vector grows.
        Vst::IParamValueQueue* PLUGIN_API addParameterData (Vst::ParamID const& id, int32& index) override
        {
            for (size_t i = 0; i < queues.size(); ++i)
                if (queues[i]->id == id)
                {
                    index = (int32) i;
                    return queues[i].get();
                }

            index = (int32) queues.size();
            queues.push_back (std::make_unique<Queue> (id));
            return queues.back().get();
        }

        // The last value each queue holds, by parameter.
        template <typename Visit>
        void for_each_last (Visit&& visit) const
        {
            // A queue can exist without points, when it was added but never written to; back() on
            // it would be undefined.
            for (auto const& q : queues)
                if (! q->points.empty())
                    visit (q->id, q->points.back());
        }

        std::vector<std::unique_ptr<Queue>> queues;
    };

    struct Events final : Unowned<Vst::IEventList>
    {
        int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

        tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
        {
            if (index < 0 || index >= (int32) events.size())
                return kResultFalse;

            e = events[(size_t) index];
            return kResultTrue;
        }

        tresult PLUGIN_API addEvent (Vst::Event& e) override
        {
            events.push_back (e);
            return kResultTrue;
        }

        std::vector<Vst::Event> events;
    };

    // The DAW itself, as the plug-in sees it: a name, and no objects made for the plug-in.
    struct Host final : Unowned<Vst::IHostApplication>
    {
        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            // Writes only the terminator, so the plug-in reads an empty name.
            name[0] = 0;
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    juce::String title_of (Vst::ParameterInfo const& info)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType const*> (info.title)));
    }

    juce::MemoryBlock bytes_of (MemoryStream const& stream)
    {
        // Copies the bytes, so the block outlives the stream it came from.
        return juce::MemoryBlock (stream.getData(), (size_t) stream.getSize());
    }
}

//==============================================================================
struct RawVst3::Module
{
    // The order matters: the factory's code lies in the library, so it is released first, then the
    // module's exit function runs, and only then is the library unloaded. Null members are
    // skipped, which covers a load that stopped early.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();

        if (handle != nullptr)
        {
            if (auto* exit = reinterpret_cast<bool (*)()> (::dlsym (handle, "ModuleExit")))
                exit();

            ::dlclose (handle);
        }
    }

    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};

// The component handler is the DAW's side of the controller: every edit and restart the
// plug-in reports lands in the host's copy of the values, and edits go on to the processor.
struct RawVst3::Objects final : Unowned<Vst::IComponentHandler>
{
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        // The lock covers both the copy and the queue, so process() cannot take the change for a
        // block before values holds it.
        std::lock_guard<std::mutex> const lock (values_lock);
        values[id] = value;
        queue (id, value);
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // Only changed parameter values matter to this host; other restart flags are acknowledged
        // without action. read_back() takes values_lock itself, so it must not be held here.
        if ((flags & Vst::kParamValuesChanged) != 0)
            read_back();

        return kResultOk;
    }

    // The caller must hold values_lock. Setting 0.2 and then 0.7 for one id before the next block
    // leaves one queue with two points, in that order.
    void queue (Vst::ParamID id, double value)
    {
        int32 index = 0;
        pending.addParameterData (id, index)->addPoint (0, value, index);
    }

    void read_back()
    {
        // The controller is asked before the lock is taken: if it reported an edit from inside the
        // call, performEdit() would wait for the same non-recursive mutex for ever.
        std::map<Vst::ParamID, double> now;

        for (auto id : ids)
            now[id] = controller->getParamNormalized (id);

        std::lock_guard<std::mutex> const lock (values_lock);

        for (auto const& [id, value] : now)
            values[id] = value;
    }

    // Declared before the interface pointers so that it is destroyed after them: the plug-in was
    // given its address in initialize().
    Host host;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IConnectionPoint> component_point;
    IPtr<Vst::IConnectionPoint> controller_point;

    // In the controller's order; read_back() asks for exactly these.
    std::vector<Vst::ParamID> ids;
    std::map<juce::String, Vst::ParamID> by_title;
    // Channel count of each audio output bus, filled by start() and used by process() to lay out
    // its buffers.
    std::vector<int32> bus_channels;
    bool active = false;

    mutable std::mutex values_lock;   // edits arrive on the plug-in's own threads
    std::map<Vst::ParamID, double> values;
    // Guarded by values_lock as well.
    Changes pending;
};

//==============================================================================
namespace
{
    juce::File library_in (juce::File const& bundle)
    {
        auto const found = bundle.getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");
        return found.isEmpty() ? juce::File() : found.getFirst();
    }

    template <typename Interface>
    IPtr<Interface> create (IPluginFactory& factory, TUID const cid)
    {
        // Starts as null so that a factory that makes nothing leaves a null pointer, which the
        // constructor tests for.
        Interface* raw = nullptr;
        factory.createInstance (cid, Interface::iid, reinterpret_cast<void**> (&raw));
        // The new object arrives with one reference already counted; owned() takes that over
        // instead of adding a second, which would keep the object alive for ever.
        return owned (raw);
    }
}

// Each early return sets m_failure and leaves the later pointers null, which the destructor allows
// for. Other methods do not check: after a failure, process(), save(), load_state(),
// set_parameter() and reported() may dereference null.
RawVst3::RawVst3 (juce::File const& bundle)
    : m_module (std::make_unique<Module>()),
      m_objects (std::make_unique<Objects>())
{
    auto const library = library_in (bundle);
    // RTLD_NOW makes an unresolved symbol fail here and not in some later call; RTLD_LOCAL keeps
    // the plug-in's symbols from resolving those of other libraries.
    m_module->handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (m_module->handle == nullptr)
    {
        m_failure = "cannot open " + library.getFullPathName();
        return;
    }

    auto* entry = reinterpret_cast<bool (*) (void*)> (::dlsym (m_module->handle, "ModuleEntry"));
    auto* get_factory = reinterpret_cast<IPluginFactory* (*)()> (::dlsym (m_module->handle, "GetPluginFactory"));

    // Evaluated left to right: the factory is asked for only after the module's entry function has
    // run and returned true.
    if (entry == nullptr || get_factory == nullptr || ! entry (m_module->handle)
        || (m_module->factory = get_factory()) == nullptr)
    {
        m_failure = "the library has no plug-in factory";
        return;
    }

    auto& o = *m_objects;
    // Takes the first audio effect class that yields a component; classes of other categories,
    // such as edit controllers, are passed over.
    for (int32 i = 0; i < m_module->factory->countClasses() && o.component == nullptr; ++i)
    {
        PClassInfo info;

        if (m_module->factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            o.component = create<Vst::IComponent> (*m_module->factory, info.cid);
    }

    TUID controller_cid;

    if (o.component == nullptr || o.component->initialize (&o.host) != kResultOk
        || o.component->getControllerClassId (controller_cid) != kResultOk)
    {
        m_failure = "no component";
        return;
    }

    o.controller = create<Vst::IEditController> (*m_module->factory, controller_cid);

    if (o.controller == nullptr || o.controller->initialize (&o.host) != kResultOk)
    {
        m_failure = "no edit controller";
        return;
    }

    // Connection points are optional, so either query may give null; with both present, each side
    // is told of the other so that messages can go both ways.
    o.component_point = FUnknownPtr<Vst::IConnectionPoint> (o.component);
    o.controller_point = FUnknownPtr<Vst::IConnectionPoint> (o.controller);

    if (o.component_point != nullptr && o.controller_point != nullptr)
    {
        o.component_point->connect (o.controller_point);
        o.controller_point->connect (o.component_point);
    }

    // Set before the state is handed over, so edits the controller reports in response already
    // arrive. A restart at this point reads nothing back, since ids is still empty.
    o.controller->setComponentHandler (&o);

    // The controller starts from the component's state, as every host synchronises them.
    MemoryStream start;
    o.component->getState (&start);
    // Writing left the position at the end; without the rewind the controller would read an empty
    // state.
    start.seek (0, IBStream::kIBSeekSet, nullptr);
    o.controller->setComponentState (&start);

    for (int32 i = 0; i < o.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (o.controller->getParameterInfo (i, info) != kResultOk)
            continue;

        o.ids.push_back (info.id);
        // emplace keeps the first entry, so when two parameters share a title, find() gives the
        // one listed earlier.
        o.by_title.emplace (title_of (info), info.id);
    }

    // From here on shown() has a value for every id listed.
    o.read_back();

    o.processor = FUnknownPtr<Vst::IAudioProcessor> (o.component);

    if (o.processor == nullptr)
    {
        m_failure = "no audio processor";
        return;
    }

}

// Processing starts with the first block, after whatever the DAW restored: a DAW loads a
// project's plug-ins before it starts its engine.
void RawVst3::start()
{
    auto& o = *m_objects;

    // A second pass would also append the bus channel counts again.
    if (o.active)
        return;

    // VST3 fixes the order: setup and bus activation while the component is inactive, then
    // setActive, then setProcessing.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, k_samples, k_sample_rate };
    o.processor->setupProcessing (setup);

    for (int32 i = 0; i < o.component->getBusCount (Vst::kAudio, Vst::kOutput); ++i)
    {
        Vst::BusInfo info {};
        o.component->getBusInfo (Vst::kAudio, Vst::kOutput, i, info);
        o.component->activateBus (Vst::kAudio, Vst::kOutput, i, true);
        o.bus_channels.push_back (info.channelCount);
    }

    if (o.component->getBusCount (Vst::kEvent, Vst::kInput) > 0)
        o.component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

    o.component->setActive (true);
    o.processor->setProcessing (true);
    o.active = true;
}

RawVst3::~RawVst3()
{
    auto& o = *m_objects;
    // Lets work the plug-in has already posted run while the handler and the host objects still
    // exist.
    settle();

    if (o.active)
    {
        o.processor->setProcessing (false);
        o.component->setActive (false);
    }

    if (o.component_point != nullptr && o.controller_point != nullptr)
    {
        o.component_point->disconnect (o.controller_point);
        o.controller_point->disconnect (o.component_point);
    }

    if (o.controller != nullptr)
    {
        // Detached first, so the controller stops reporting to an object that is about to go.
        o.controller->setComponentHandler (nullptr);
        o.controller->terminate();
    }

    if (o.component != nullptr)
        o.component->terminate();

    // The objects go before the module: releasing their pointers runs code inside the library,
    // which must still be loaded.
    m_objects.reset();
    m_module.reset();
}

juce::String RawVst3::failure() const { return m_failure; }

juce::int64 RawVst3::find (juce::String const& title) const
{
    auto const it = m_objects->by_title.find (title);
    // The wider signed type keeps -1 apart from every 32-bit id, 4294967295 included.
    return it != m_objects->by_title.end() ? (juce::int64) it->second : -1;
}

void RawVst3::set_parameter (juce::uint32 id, double value)
{
    auto& o = *m_objects;
    {
        std::lock_guard<std::mutex> const lock (o.values_lock);
        o.values[id] = value;
        o.queue (id, value);
    }
    // Called after the lock is released, because a controller that answers with performEdit()
    // would otherwise deadlock on values_lock.
    o.controller->setParamNormalized (id, value);
}

double RawVst3::shown (juce::uint32 id) const
{
    std::lock_guard<std::mutex> const lock (m_objects->values_lock);
    auto const it = m_objects->values.find (id);
    // Normalised values lie between 0 and 1, so -1 cannot be mistaken for one.
    return it != m_objects->values.end() ? it->second : -1.0;
}

double RawVst3::reported (juce::uint32 id) const
{
    return m_objects->controller->getParamNormalized (id);
}

bool RawVst3::process (int blocks)
{
    // Must come first: it fills bus_channels, from which the buffers below are sized.
    start();
    auto& o = *m_objects;
    std::vector<std::vector<float>> samples;
    std::vector<std::vector<float*>> pointers (o.bus_channels.size());
    std::vector<Vst::AudioBusBuffers> buses (o.bus_channels.size());

    for (size_t b = 0; b < o.bus_channels.size(); ++b)
        for (int32 ch = 0; ch < o.bus_channels[b]; ++ch)
            samples.emplace_back ((size_t) k_samples, 0.0f);

    // samples is one flat list across the buses. With buses of 2 and 1 channels, bus 0 gets
    // entries 0 and 1 and bus 1 gets entry 2.
    for (size_t b = 0, next = 0; b < o.bus_channels.size(); ++b)
    {
        for (int32 ch = 0; ch < o.bus_channels[b]; ++ch)
            pointers[b].push_back (samples[next++].data());

        buses[b].numChannels = o.bus_channels[b];
        buses[b].silenceFlags = 0;
        buses[b].channelBuffers32 = pointers[b].data();
    }

    Vst::ProcessContext context {};
    context.state = Vst::ProcessContext::kTempoValid;
    context.sampleRate = k_sample_rate;
    context.tempo = 120.0;

    // Stays true when no block is run or the plug-in has no output channels.
    bool silent = true;

    for (int block = 0; block < blocks; ++block)
    {
        // Refilled with a non-zero value before each block, so a processor that leaves its outputs
        // unwritten does not pass as silent.
        for (auto& channel : samples)
            std::fill (channel.begin(), channel.end(), 0.5f);

        Changes in, out;
        Events events, emitted;
        {
            std::lock_guard<std::mutex> const lock (o.values_lock);
            // The swap empties pending, so each change reaches the processor once. The lock is not
            // held during processing; edits arriving meanwhile wait for the next block.
            std::swap (in.queues, o.pending.queues);
        }

        // Block 0 counts too: 250 blocks send notes at 0, 100 and 200. The count restarts with
        // each call, and no note-off is sent.
        if (block % 100 == 0)
        {
            Vst::Event note {};
            note.type = Vst::Event::kNoteOnEvent;
            note.noteOn.pitch = 60;
            note.noteOn.velocity = 0.8f;
            events.events.push_back (note);
        }

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = k_samples;
        data.numOutputs = (int32) buses.size();
        data.outputs = buses.data();
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &out;
        data.inputEvents = &events;
        data.outputEvents = &emitted;
        data.processContext = &context;
        o.processor->process (data);

        // What the plug-in reports from its processing reaches the host's copy too.
        out.for_each_last ([&o] (Vst::ParamID id, double value)
        {
            // Only the host's copy is updated; queueing the value would send the processor its own
            // report back.
            std::lock_guard<std::mutex> const lock (o.values_lock);
            o.values[id] = value;
        });

        for (auto const& channel : samples)
            for (auto s : channel)
                silent = silent && s == 0.0f;
    }

    return silent;
}

RawVst3::Project RawVst3::save() const
{
    auto& o = *m_objects;
    Project project;
    MemoryStream component, controller;
    o.component->getState (&component);
    o.controller->getState (&controller);
    project.component = bytes_of (component);
    project.controller = bytes_of (controller);

    // Taken only after both getState calls, so an edit reported from within them can still get the
    // lock.
    std::lock_guard<std::mutex> const lock (o.values_lock);

    for (auto const& [id, value] : o.values)
        project.values[id] = value;

    return project;
}

void RawVst3::load_state (Project const& project)
{
    auto& o = *m_objects;
    // These streams read the project's memory in place; the cast is there because the constructor
    // takes a non-const pointer.
    MemoryStream component (const_cast<void*> (project.component.getData()), (TSize) project.component.getSize());
    MemoryStream controller (const_cast<void*> (project.controller.getData()), (TSize) project.controller.getSize());

    o.component->setState (&component);
    // The component has read the stream to some point, and the controller needs the same bytes
    // from the beginning.
    component.seek (0, IBStream::kIBSeekSet, nullptr);
    o.controller->setComponentState (&component);
    o.controller->setState (&controller);
    // Brings the host's copy in line with the loaded state. Nothing is queued, as the processor
    // side got its values through setState.
    o.read_back();
}

juce::MemoryBlock RawVst3::component_state() const
{
    MemoryStream stream;
    m_objects->component->getState (&stream);
    return bytes_of (stream);
}

void RawVst3::settle() const
{
    // The bytes are thrown away; the call matters for the wait. The check is needed because the
    // destructor also settles after a failed construction.
    if (m_objects->component != nullptr)
        component_state();
}

} // namespace kf_vst3_host
