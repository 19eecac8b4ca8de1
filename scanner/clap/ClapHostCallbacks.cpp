// The functions a hosted plug-in calls back into us through its clap_host_t. They may
// run on any thread; work that must happen on the message thread is posted there and
// runs only while the instance is still alive.
#include "clap/ClapPluginInstance.h"

#include <cstring>

namespace {
// Recovers the instance from host_data, which ClapPluginInstance's constructor sets to itself. A
// null host gives null, and every caller then does nothing.
ClapPluginInstance* instanceOf(const clap_host_t* host)
{
    return host != nullptr ? static_cast<ClapPluginInstance*>(host->host_data) : nullptr;
}

bool CLAP_ABI isMainThread(const clap_host_t*)
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

bool CLAP_ABI isAudioThread(const clap_host_t*)
{
    // Anything that is not the message thread counts as an audio thread.
    return !juce::MessageManager::existsAndIsCurrentThread();
}

// Only warnings and more severe messages reach the log; lower severities and null messages are
// dropped.
void CLAP_ABI writeLog(const clap_host_t*, clap_log_severity severity, const char* message)
{
    if (severity < CLAP_LOG_WARNING || message == nullptr)
        return;
    juce::Logger::writeToLog("[Harmova] CLAP: " + juce::String::fromUTF8(message));
}

// The state, parameter, port and resize-hint notices are accepted and ignored.
void CLAP_ABI markDirty(const clap_host_t*)
{}

void CLAP_ABI latencyChanged(const clap_host_t* host)
{
    if (auto* instance = instanceOf(host))
        instance->latencyChangedByPlugin();
}

void CLAP_ABI paramsRescan(const clap_host_t*, clap_param_rescan_flags)
{}
void CLAP_ABI paramsClear(const clap_host_t*, clap_id, clap_param_clear_flags)
{}
void CLAP_ABI paramsRequestFlush(const clap_host_t*)
{}

bool CLAP_ABI portsIsRescanFlagSupported(const clap_host_t*, uint32_t)
{
    return false;
}
void CLAP_ABI portsRescan(const clap_host_t*, uint32_t)
{}

void CLAP_ABI guiResizeHintsChanged(const clap_host_t*)
{}

// Answers true at once; the resize itself runs later on the message thread, and only if the
// instance's alive flag is still set then.
bool CLAP_ABI guiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height)
{
    auto* instance = instanceOf(host);
    if (instance == nullptr)
        return true;
    // The alive flag is captured as its own shared pointer, so reading it stays valid even after
    // the instance has been destroyed.
    juce::MessageManager::callAsync([instance, alive = instance->aliveFlag(), width, height] {
        if (alive->load())
            instance->resizeRequestedByPlugin(width, height);
    });
    return true;
}

// Requests to show or hide the plug-in's window are refused.
bool CLAP_ABI guiRequestShow(const clap_host_t*)
{
    return false;
}
bool CLAP_ABI guiRequestHide(const clap_host_t*)
{
    return false;
}
void CLAP_ABI guiClosed(const clap_host_t*, bool)
{}
}  // namespace

// The tables are function-local statics, so the pointers handed out stay valid for the rest of the
// program. An unknown or null id gives null, which tells the plug-in the extension is absent.
const void* CLAP_ABI ClapPluginInstance::hostGetExtension(const clap_host_t*, const char* id)
{
    static const clap_host_thread_check_t threadCheck{isMainThread, isAudioThread};
    static const clap_host_log_t log{writeLog};
    static const clap_host_state_t state{markDirty};
    static const clap_host_latency_t latency{latencyChanged};
    static const clap_host_params_t params{paramsRescan, paramsClear, paramsRequestFlush};
    static const clap_host_audio_ports_t ports{portsIsRescanFlagSupported, portsRescan};
    static const clap_host_gui_t gui{guiResizeHintsChanged, guiRequestResize, guiRequestShow, guiRequestHide,
                                     guiClosed};

    if (id == nullptr)
        return nullptr;

    const std::pair<const char*, const void*> tables[]{
        {CLAP_EXT_THREAD_CHECK, &threadCheck},
        {CLAP_EXT_LOG, &log},
        {CLAP_EXT_STATE, &state},
        {CLAP_EXT_LATENCY, &latency},
        {CLAP_EXT_PARAMS, &params},
        {CLAP_EXT_AUDIO_PORTS, &ports},
        {CLAP_EXT_GUI, &gui},
    };
    // Ids are compared as whole C strings, byte by byte, so a prefix or a different case does not
    // match.
    for (const auto& [name, table] : tables)
        if (std::strcmp(id, name) == 0)
            return table;
    return nullptr;
}

void CLAP_ABI ClapPluginInstance::hostRequestRestart(const clap_host_t*)
{}

void CLAP_ABI ClapPluginInstance::hostRequestProcess(const clap_host_t*)
{}

void CLAP_ABI ClapPluginInstance::hostRequestCallback(const clap_host_t* host)
{
    auto* instance = instanceOf(host);
    if (instance == nullptr)
        return;
    // One post per request, so several requests give as many on_main_thread calls.
    juce::MessageManager::callAsync([instance, alive = instance->aliveFlag()] {
        // The plugin pointer is checked as well as the flag, since it is null before a successful
        // init; on_main_thread may itself be left null by a plug-in.
        if (alive->load() && instance->plugin != nullptr && instance->plugin->on_main_thread != nullptr)
            instance->plugin->on_main_thread(instance->plugin);
    });
}
