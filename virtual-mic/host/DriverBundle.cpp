/*
 * Loads a driver bundle by following its Info.plist from the plug-in type key to a factory ID and
 * from that ID to the factory function's name. It then opens the library, resolves and calls that
 * function, and asks the returned object for the driver interface. Each failed step answers null
 * with a one-line error. startUp then runs Initialize and CreateDevice in that order.
 */
#include "DriverBundle.h"

#include "PropertyList.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The plug-in type the audio server registers factories for, as Info.plist spells it.
constexpr char kPlugInTypeKey[] = "443ABAB8-E7B3-491A-B985-BEB9187030DB";

// Any address serves as the host reference.
const char kHostToken = 0;

bool isFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder also counts; a failed stat counts as no
    // folder.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::unique_ptr<DriverBundle> DriverBundle::load(const std::string& bundleDir, std::string& error)
{
    if (!isFolder(bundleDir)) {
        error = bundleDir + ": no such bundle folder";
        return nullptr;
    }
    const std::string plistPath = bundleDir + "/Contents/Info.plist";
    const auto plist = readPropertyList(plistPath);
    // Every later lookup uses find on this value, so the top level must be a dictionary.
    if (!plist || plist->kind != PlistValue::Kind::Dict) {
        error = plistPath + ": missing or not a property list";
        return nullptr;
    }
    const PlistValue* executable = plist->find("CFBundleExecutable");
    if (!executable || executable->text.empty()) {
        error = plistPath + ": names no CFBundleExecutable";
        return nullptr;
    }
    const PlistValue* types = plist->find("CFPlugInTypes");
    const PlistValue* factoryIDs = types ? types->find(kPlugInTypeKey) : nullptr;
    if (!factoryIDs || factoryIDs->kind != PlistValue::Kind::Array || factoryIDs->array.empty()) {
        error = plistPath + ": CFPlugInTypes registers no factory for the audio-server plug-in type " + kPlugInTypeKey;
        return nullptr;
    }
    // Only the first factory ID listed for the type is used; any others are ignored.
    const std::string& factoryID = factoryIDs->array.front().text;
    const PlistValue* factories = plist->find("CFPlugInFactories");
    const PlistValue* function = factories ? factories->find(factoryID) : nullptr;
    if (!function || function->text.empty()) {
        error = plistPath + ": CFPlugInFactories names no function for factory " + factoryID;
        return nullptr;
    }

    // The constructor is private, so the object is built with new here and not with make_unique.
    std::unique_ptr<DriverBundle> bundle(new DriverBundle);
    bundle->factoryName_ = function->text;
    const std::string libraryPath = bundleDir + "/Contents/MacOS/" + executable->text;
    // Never closed: the driver's static storage must outlive every call into it.
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror may answer null, hence the fallback text.
        const char* reason = dlerror();
        error = libraryPath + ": cannot be loaded (" + (reason ? reason : "unknown reason") + ")";
        return nullptr;
    }
    // The symbol is looked up by the name stored on the line above.
    bundle->factory_ = reinterpret_cast<Factory>(dlsym(library, bundle->factoryName_.c_str()));
    if (bundle->factory_ == nullptr) {
        error = libraryPath + ": exports no factory function " + bundle->factoryName_;
        // The library stays loaded after this failure as well, since nothing closes it.
        return nullptr;
    }
    // The factory gets the plug-in type UUID and answers its IUnknown-style object, or null when
    // it does not serve that type.
    void* unknown = bundle->factory_(kCFAllocatorDefault, kAudioServerPlugInTypeUUID);
    if (unknown == nullptr) {
        error = libraryPath + ": factory " + bundle->factoryName_ + " refused the audio-server plug-in type";
        return nullptr;
    }
    // Every interface of the plug-in model begins with the IUnknown slots.
    auto* table = *static_cast<AudioServerPlugInDriverInterface**>(unknown);
    LPVOID driverInterface = nullptr;
    const HRESULT result =
        table->QueryInterface(unknown, CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID), &driverInterface);
    if (result != S_OK || driverInterface == nullptr) {
        error = libraryPath + ": the driver does not hand out the driver interface";
        return nullptr;
    }
    // The interface pointer is the driver reference itself; api() dereferences it twice to reach
    // the function table.
    bundle->driver_ = static_cast<AudioServerPlugInDriverRef>(driverInterface);
    return bundle;
}

AudioServerPlugInHostRef DriverBundle::hostRef() const
{
    // Only the address matters; the token's value is never read.
    return reinterpret_cast<AudioServerPlugInHostRef>(&kHostToken);
}

AudioObjectID DriverBundle::startUp()
{
    // Initialize must succeed before CreateDevice is called.
    if (api().Initialize(driver_, hostRef()) != kAudioHardwareNoError)
        return kAudioObjectUnknown;
    AudioObjectID device = kAudioObjectUnknown;
    // No description and no client info are passed, and device stays kAudioObjectUnknown on
    // failure.
    if (api().CreateDevice(driver_, nullptr, nullptr, &device) != kAudioHardwareNoError)
        return kAudioObjectUnknown;
    return device;
}
