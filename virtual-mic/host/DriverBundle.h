// A driver bundle loaded the way the audio server loads one: the bundle's
// Info.plist names the factory registered for the audio-server plug-in type,
// the library is opened with dlopen, the factory is asked for that type and the
// driver interface is asked for through queryInterface. The driver's code is
// never linked. Main thread only. The driver lives in its library's static
// storage, so one process holds one loaded bundle, and the library stays loaded
// until the process ends.
#pragma once

#include <CoreAudio/AudioServerPlugIn.h>

#include <memory>
#include <string>

class DriverBundle {
public:
    using Factory = void* (*)(CFAllocatorRef, CFUUIDRef);

    // Loads the bundle folder (bundleDir/Contents/Info.plist, then the library
    // it names under Contents/MacOS). On failure answers null and sets `error`
    // to one line naming the file and what was wrong with it.
    static std::unique_ptr<DriverBundle> load(const std::string& bundleDir, std::string& error);

    const std::string& factoryName() const { return factoryName_; }
    Factory factory() const { return factory_; }
    AudioServerPlugInDriverRef driver() const { return driver_; }
    AudioServerPlugInDriverInterface& api() const { return **driver_; }
    // The reference handed to initialize. The driver keeps it and never calls it.
    AudioServerPlugInHostRef hostRef() const;

    // The audio server's start-up: initialize, then createDevice. Answers the
    // device's object ID, kAudioObjectUnknown when either call fails.
    AudioObjectID startUp();

private:
    DriverBundle() = default;

    std::string factoryName_;
    Factory factory_ = nullptr;
    AudioServerPlugInDriverRef driver_ = nullptr;
};
