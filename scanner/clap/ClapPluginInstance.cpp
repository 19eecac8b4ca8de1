/*
 * Drives one created CLAP plug-in as a JUCE AudioPluginInstance. The constructor fills the
 * clap_host_t that the format passes to create_plugin. initialisePlugin then inits the plug-in and
 * fetches its extensions, and prepareToPlay builds per-port float buffers and activates it.
 * processBlock copies the JUCE buffer in, calls process with no events and copies the first output
 * port back. The destructor clears the shared alive flag first, so posted host callbacks do
 * nothing, and it releases the module only after the plug-in is destroyed.
 */
#include "clap/ClapPluginInstance.h"

namespace {
// Every block gets an empty input event list and an output list that accepts and drops each event;
// neither list reads its ctx.
uint32_t CLAP_ABI noEventsSize(const clap_input_events_t*)
{
    return 0;
}
const clap_event_header_t* CLAP_ABI noEventsGet(const clap_input_events_t*, uint32_t)
{
    return nullptr;
}
bool CLAP_ABI discardEvent(const clap_output_events_t*, const clap_event_header_t*)
{
    return true;
}

const clap_input_events_t emptyInputEvents{nullptr, noEventsSize, noEventsGet};
const clap_output_events_t discardOutputEvents{nullptr, discardEvent};

int64_t CLAP_ABI writeToMemory(const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
    auto* out = static_cast<juce::MemoryOutputStream*>(stream->ctx);
    // A null buffer with a non-zero size is refused with -1, and so is a size too large to be
    // reported back as an int64_t.
    if (buffer == nullptr && size > 0)
        return -1;
    if (size > (uint64_t)std::numeric_limits<int64_t>::max())
        return -1;
    // Reports the whole size on success and -1 when the memory stream refuses the write.
    return out->write(buffer, (size_t)size) ? (int64_t)size : -1;
}

int64_t CLAP_ABI readFromMemory(const clap_istream_t* stream, void* buffer, uint64_t size)
{
    auto* in = static_cast<juce::MemoryInputStream*>(stream->ctx);
    if (buffer == nullptr)
        return size == 0 ? 0 : -1;
    // JUCE's stream reads take an int: one call moves at most 2^31 - 1 bytes.
    const auto wanted = (int)juce::jmin<uint64_t>(size, (uint64_t)std::numeric_limits<int>::max());
    // Returns the count actually read, which is 0 at the end of the data. For example, a request
    // of 5000000000 bytes is cut to 2147483647.
    return in->read(buffer, wanted);
}
}  // namespace

// The main buses are fixed as stereo in and stereo out; plugin stays null until initialisePlugin
// succeeds.
ClapPluginInstance::ClapPluginInstance(std::shared_ptr<ClapModule> moduleToHold,
                                       const juce::PluginDescription& descriptionToCopy)
    : juce::AudioPluginInstance(BusesProperties()
                                    .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      module(std::move(moduleToHold)), description(descriptionToCopy), alive(std::make_shared<std::atomic<bool>>(true))
{
    host.clap_version = CLAP_VERSION;
    // host_data lets the static host callbacks find this instance, so the object must keep one
    // address while the plug-in lives.
    host.host_data = this;
    host.name = "Harmova";
    host.vendor = "Orvane";
    host.url = productUrl;
    host.version = "1.0";
    host.get_extension = hostGetExtension;
    host.request_restart = hostRequestRestart;
    host.request_process = hostRequestProcess;
    host.request_callback = hostRequestCallback;
}

namespace {
// The calls our instance makes without further checks; a plug-in lacking one of them
// cannot be driven.
bool hasRequiredFunctions(const clap_plugin_t& plugin)
{
    // get_extension is not required, because initialisePlugin checks it separately before each
    // use.
    return plugin.init != nullptr && plugin.destroy != nullptr && plugin.activate != nullptr &&
        plugin.deactivate != nullptr && plugin.start_processing != nullptr && plugin.stop_processing != nullptr &&
        plugin.process != nullptr;
}
}  // namespace

bool ClapPluginInstance::initialisePlugin(const clap_plugin_t* created)
{
    // Precondition: no plug-in is held yet. It is called once, right after create_plugin.
    jassert(plugin == nullptr);

    if (created == nullptr)
        return false;

    if (!hasRequiredFunctions(*created)) {
        // A refused plug-in is still destroyed when it offers destroy, since nothing else will
        // release it.
        if (created->destroy != nullptr)
            created->destroy(created);
        return false;
    }

    // Held from before init on, as the host callbacks it may make during init expect.
    plugin = created;
    // A failed init is followed by destroy, and plugin goes back to null so that the destructor
    // does not destroy it a second time.
    if (!plugin->init(plugin)) {
        plugin->destroy(plugin);
        plugin = nullptr;
        return false;
    }

    const auto extension = [this](const char* id) -> const void* {
        return plugin->get_extension != nullptr ? plugin->get_extension(plugin, id) : nullptr;
    };
    // Any of these may be null, and each user checks before calling through it.
    audioPortsExt = static_cast<const clap_plugin_audio_ports_t*>(extension(CLAP_EXT_AUDIO_PORTS));
    stateExt = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
    latencyExt = static_cast<const clap_plugin_latency_t*>(extension(CLAP_EXT_LATENCY));
    guiExt = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    return true;
}

void ClapPluginInstance::setResizeCallback(std::function<void(uint32_t width, uint32_t height)> callback)
{
    resizeCallback = std::move(callback);
}

void ClapPluginInstance::latencyChangedByPlugin()
{
    if (plugin == nullptr || latencyExt == nullptr || latencyExt->get == nullptr)
        return;
    // Clamped so that a latency above INT_MAX becomes 2147483647 rather than a negative int.
    setLatencySamples((int)juce::jmin<uint32_t>(latencyExt->get(plugin), (uint32_t)std::numeric_limits<int>::max()));
}

void ClapPluginInstance::resizeRequestedByPlugin(uint32_t width, uint32_t height)
{
    if (resizeCallback)
        resizeCallback(width, height);
}

ClapPluginInstance::~ClapPluginInstance()
{
    // First of all, so that callbacks already posted never reach a dying instance.
    alive->exchange(false);

    // Stopped and deactivated before destroy, because the plug-in must not be active when it is
    // destroyed.
    if (plugin != nullptr) {
        stopAndDeactivate();
        plugin->destroy(plugin);
        plugin = nullptr;
    }

    // The module goes only after the plug-in it made is gone; its release may run
    // deinit and dlclose.
    alive.reset();
    // Everything else the instance owns is cleared first, so that module.reset runs last.
    inputPorts = {};
    outputPorts = {};
    description = {};
    module.reset();
}

void ClapPluginInstance::stopAndDeactivate()
{
    if (!activated)
        return;
    // exchange clears the flag and returns its old value in one step, so stop_processing runs only
    // if processing had started.
    if (processing.exchange(false))
        plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    activated = false;
}

const juce::String ClapPluginInstance::getName() const
{
    return description.name;
}

bool ClapPluginInstance::buildPorts(PortSet& ports, bool isInput)
{
    // Cleared first so that no buffers from an earlier layout survive. On a limit breach the sets
    // are left partly built, and prepareToPlay empties them.
    ports.buffers.clear();
    ports.channelData.clear();
    ports.channelPointers.clear();

    std::vector<uint32_t> channelCounts;
    if (audioPortsExt != nullptr && audioPortsExt->count != nullptr && audioPortsExt->get != nullptr) {
        const auto count = audioPortsExt->count(plugin, isInput);
        // A plug-in claiming more ports than maxPortsPerDirection, or more channels than
        // maxChannelsPerPort, has its whole layout refused.
        if (count > maxPortsPerDirection)
            return false;
        for (uint32_t index = 0; index < count; ++index) {
            clap_audio_port_info_t info{};
            // A port whose info cannot be read counts as zero channels but is kept, so the port
            // indexes stay aligned with the plug-in's.
            const auto channels = audioPortsExt->get(plugin, index, isInput, &info) ? info.channel_count : 0u;
            if (channels > maxChannelsPerPort)
                return false;
            channelCounts.push_back(channels);
        }
    } else {
        // Without a usable audio-ports extension, one stereo port is assumed.
        channelCounts.push_back(2);
    }

    const auto frames = (size_t)maxFrames;
    ports.buffers.resize(channelCounts.size());
    ports.channelData.resize(channelCounts.size());
    ports.channelPointers.resize(channelCounts.size());
    for (size_t port = 0; port < channelCounts.size(); ++port) {
        const auto channels = channelCounts[port];
        auto& data = ports.channelData[port];
        auto& pointers = ports.channelPointers[port];
        // Each port holds one block of channels × maxFrames floats. For example, 2 channels at 512
        // frames give 1024 floats, with channel 1 starting at offset 512.
        data.assign((size_t)channels * frames, 0.0f);
        for (uint32_t c = 0; c < channels; ++c)
            pointers.push_back(data.data() + (size_t)c * frames);

        auto& buffer = ports.buffers[port];
        // data32 points into this port's pointer vector, and those pointers point into its data
        // vector; neither changes until the next buildPorts.
        buffer.data32 = pointers.empty() ? nullptr : pointers.data();
        buffer.data64 = nullptr;
        buffer.channel_count = channels;
        buffer.latency = 0;
        buffer.constant_mask = 0;
    }
    return true;
}

void ClapPluginInstance::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (plugin == nullptr)
        return;

    stopAndDeactivate();

    // Kept at one frame or more, so that a zero or negative block size still gives buffers and a
    // valid frame range.
    maxFrames = juce::jmax(1, maximumExpectedSamplesPerBlock);

    // A port layout beyond our limits is not trusted: the instance stays deactivated
    // and passes blocks through.
    const bool portsUsable = buildPorts(inputPorts, true) && buildPorts(outputPorts, false);
    if (!portsUsable) {
        inputPorts = {};
        outputPorts = {};
        return;
    }

    // activate gets 1 as the minimum and maxFrames as the maximum frame count. On failure
    // activated stays false, and processBlock leaves every buffer untouched.
    if (!plugin->activate(plugin, sampleRate, 1, (uint32_t)maxFrames))
        return;

    activated = true;
    if (latencyExt != nullptr && latencyExt->get != nullptr)
        setLatencySamples(
            (int)juce::jmin<uint32_t>(latencyExt->get(plugin), (uint32_t)std::numeric_limits<int>::max()));
}

void ClapPluginInstance::releaseResources()
{
    if (plugin != nullptr)
        stopAndDeactivate();
}

void ClapPluginInstance::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // A block longer than maxFrames would not fit the port buffers, so it passes through
    // unchanged.
    if (plugin == nullptr || n <= 0 || !activated || n > maxFrames)
        return;

    // start_processing is called on the first block after activation. If it fails, this block
    // passes through and the next block tries again.
    if (!processing.load()) {
        if (!plugin->start_processing(plugin))
            return;
        processing.store(true);
    }

    for (size_t port = 0; port < inputPorts.buffers.size(); ++port) {
        auto& portBuffer = inputPorts.buffers[port];
        for (uint32_t c = 0; c < portBuffer.channel_count; ++c) {
            float* destination = portBuffer.data32[c];
            // Only the first input port receives the JUCE buffer; other input ports get silence.
            // The source index is clamped, so a mono JUCE buffer fills both channels of a stereo
            // port from channel 0.
            if (port == 0 && numChannels > 0)
                juce::FloatVectorOperations::copy(destination,
                                                  buffer.getReadPointer(juce::jmin((int)c, numChannels - 1)), n);
            else
                juce::FloatVectorOperations::clear(destination, n);
        }
        portBuffer.constant_mask = 0;
    }

    // Outputs are zeroed first, so a plug-in that writes nothing yields silence rather than the
    // previous block.
    for (auto& portBuffer : outputPorts.buffers) {
        for (uint32_t c = 0; c < portBuffer.channel_count; ++c)
            juce::FloatVectorOperations::clear(portBuffer.data32[c], n);
        portBuffer.constant_mask = 0;
    }

    clap_process_t process{};
    // -1 tells the plug-in that no steady time is available.
    process.steady_time = -1;
    process.frames_count = (uint32_t)n;
    process.transport = nullptr;
    process.audio_inputs = inputPorts.buffers.empty() ? nullptr : inputPorts.buffers.data();
    process.audio_inputs_count = (uint32_t)inputPorts.buffers.size();
    process.audio_outputs = outputPorts.buffers.empty() ? nullptr : outputPorts.buffers.data();
    process.audio_outputs_count = (uint32_t)outputPorts.buffers.size();
    process.in_events = &emptyInputEvents;
    process.out_events = &discardOutputEvents;

    if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR)
        return;  // the buffer still holds its input

    if (outputPorts.buffers.empty() || outputPorts.buffers[0].channel_count == 0)
        return;

    const auto& out = outputPorts.buffers[0];
    // Each JUCE channel takes the matching output channel, or the last one when there are fewer.
    // For example, a mono output port fills both channels of a stereo buffer.
    for (int i = 0; i < numChannels; ++i)
        buffer.copyFrom(i, 0, out.data32[juce::jmin((uint32_t)i, out.channel_count - 1)], n);
}

double ClapPluginInstance::getTailLengthSeconds() const
{
    return 0.0;
}
bool ClapPluginInstance::acceptsMidi() const
{
    return false;
}
bool ClapPluginInstance::producesMidi() const
{
    return false;
}
juce::AudioProcessorEditor* ClapPluginInstance::createEditor()
{
    return nullptr;
}
bool ClapPluginInstance::hasEditor() const
{
    return false;
}
int ClapPluginInstance::getNumPrograms()
{
    return 1;
}
int ClapPluginInstance::getCurrentProgram()
{
    return 0;
}
void ClapPluginInstance::setCurrentProgram(int)
{}
const juce::String ClapPluginInstance::getProgramName(int)
{
    return {};
}
void ClapPluginInstance::changeProgramName(int, const juce::String&)
{}

void ClapPluginInstance::getStateInformation(juce::MemoryBlock& destData)
{
    // Without a state extension nothing is written, and destData keeps whatever it held before.
    if (plugin == nullptr || stateExt == nullptr || stateExt->save == nullptr)
        return;

    // Replaces the block's content; on close the block holds exactly what was written.
    juce::MemoryOutputStream memory(destData, false);
    const clap_ostream_t stream{&memory, writeToMemory};
    // save's result is not checked, so whatever was written before a failure stays in destData.
    stateExt->save(plugin, &stream);
}

void ClapPluginInstance::setStateInformation(const void* data, int sizeInBytes)
{
    // An empty or null block is never handed to the plug-in's load.
    if (plugin == nullptr || sizeInBytes <= 0 || data == nullptr || stateExt == nullptr || stateExt->load == nullptr)
        return;

    juce::MemoryInputStream memory(data, (size_t)sizeInBytes, false);
    const clap_istream_t stream{&memory, readFromMemory};
    stateExt->load(plugin, &stream);
}

bool ClapPluginInstance::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();
    // Accepts stereo output with either stereo input or no input, which also covers instruments
    // described with zero input channels.
    return output == juce::AudioChannelSet::stereo() && (input == juce::AudioChannelSet::stereo() || input.size() == 0);
}

void ClapPluginInstance::fillInPluginDescription(juce::PluginDescription& target) const
{
    // Returns the description the format built at scan time, copied whole.
    target = description;
}
