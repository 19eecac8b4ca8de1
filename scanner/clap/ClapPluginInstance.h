// A created and initialised CLAP plug-in behind JUCE's hosted-processor interface:
// one stereo input and one stereo output bus, audio only. Constructed, prepared,
// released, saved, loaded and destroyed on the message thread; processBlock runs on
// the audio thread and never allocates. Host callbacks of the plug-in may come from
// any thread; what they post to the message thread is guarded by `alive`.
#pragma once

#include "clap/ClapModule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ClapPluginInstance : public juce::AudioPluginInstance {
public:
    // The address the host structure gives plug-ins as our web page.
    static constexpr const char* productUrl = "https://harmova.orvane.com";

    // Largest port layout we accept from a plug-in; anything beyond it is taken as a
    // broken audio-ports extension and the plug-in is not activated.
    static constexpr uint32_t maxPortsPerDirection = 64;
    static constexpr uint32_t maxChannelsPerPort = 64;

    ClapPluginInstance(std::shared_ptr<ClapModule> module, const juce::PluginDescription& description);
    ~ClapPluginInstance() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void fillInPluginDescription(juce::PluginDescription& description) const override;

    // Host callbacks handed to the plug-in (defined in ClapHostCallbacks.cpp). They
    // reach the instance only through host->host_data.
    static const void* CLAP_ABI hostGetExtension(const clap_host_t* host, const char* id);
    static void CLAP_ABI hostRequestRestart(const clap_host_t* host);
    static void CLAP_ABI hostRequestProcess(const clap_host_t* host);
    static void CLAP_ABI hostRequestCallback(const clap_host_t* host);

    // The liveness guard that posted host callbacks hold on to.
    std::shared_ptr<std::atomic<bool>> aliveFlag() const { return alive; }

    // The host structure to hand the factory's create_plugin; its host_data is this.
    const clap_host_t* clapHost() const { return &host; }

    // Takes over a plug-in the factory just created with clapHost(): runs its init and
    // asks for the extensions we use. False, with the plug-in destroyed again and the
    // instance left without one, when it is null, lacks a function we call without
    // checking, or its init fails.
    bool initialisePlugin(const clap_plugin_t* created);

    // The plug-in's extensions as asked for at creation; null when not offered.
    const clap_plugin_audio_ports_t* audioPortsExtension() const { return audioPortsExt; }
    const clap_plugin_state_t* stateExtension() const { return stateExt; }
    const clap_plugin_latency_t* latencyExtension() const { return latencyExt; }
    const clap_plugin_gui_t* guiExtension() const { return guiExt; }

    // Called with the size a plug-in's editor asks for, on the message thread.
    void setResizeCallback(std::function<void(uint32_t width, uint32_t height)> callback);

    // The latency extension's "changed": reads the plug-in's latency again and reports it.
    void latencyChangedByPlugin();

    // A resize the plug-in asked for, run on the message thread while the instance lives.
    void resizeRequestedByPlugin(uint32_t width, uint32_t height);

    struct PortSet {
        std::vector<clap_audio_buffer_t> buffers;
        std::vector<std::vector<float>> channelData;
        std::vector<std::vector<float*>> channelPointers;
    };

private:
    bool buildPorts(PortSet& ports, bool isInput);
    void stopAndDeactivate();

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* guiExt = nullptr;
    std::function<void(uint32_t width, uint32_t height)> resizeCallback;
    std::shared_ptr<ClapModule> module;
    juce::PluginDescription description;
    clap_host_t host{};
    const clap_plugin_audio_ports_t* audioPortsExt = nullptr;
    const clap_plugin_state_t* stateExt = nullptr;
    const clap_plugin_latency_t* latencyExt = nullptr;

    PortSet inputPorts;
    PortSet outputPorts;
    int32_t maxFrames = 0;
    bool activated = false;
    std::atomic<bool> processing{false};
    std::shared_ptr<std::atomic<bool>> alive;

    friend struct ClapPluginInstanceInspector;  // tests read the port sets
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClapPluginInstance)
};
