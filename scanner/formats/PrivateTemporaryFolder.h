// A folder of this program's own in the temporary folder, for files a library insists on
// putting there. The folder is named "<prefix><random>" and locked (flock) for as long as
// the object lives; the lock goes with the process, however it ends. Creating one first
// removes the folders of that prefix that no process holds any more: those of runs that
// were killed or crashed. Nothing else in the temporary folder is touched. Message thread.
#pragma once

#include <juce_core/juce_core.h>

class PrivateTemporaryFolder {
public:
    explicit PrivateTemporaryFolder(const juce::String& prefix);
    ~PrivateTemporaryFolder();

    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    // The folder; an empty File when it could not be made.
    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
    int lockDescriptor = -1;
};
