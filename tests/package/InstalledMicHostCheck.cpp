// installed-mic-host-check <host program>
//
// Starts the given (installed) mic host with no arguments against a private
// PipeWire, so the host has to find the driver bundle relative to where it
// is installed, and waits until the microphone it publishes from that bundle
// is a PipeWire node. Exit status 0 when it is, 77 when the machine has no
// PipeWire to start, 1 otherwise (with the host's own messages).

#include "fixtures/virtual-mic/ChildProcess.h"
#include "fixtures/virtual-mic/PrivatePipeWire.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using namespace std::chrono_literals;
    if (argc != 2) {
        std::fprintf(stderr, "usage: installed-mic-host-check <host program>\n");
        return 2;
    }
    if (!PrivatePipeWire::installed()) {
        std::fprintf(stderr, "SKIP: PipeWire is not installed\n");
        return 77;
    }
    PrivatePipeWire pipewire;
    if (!pipewire.ok() || !pipewire.start()) {
        std::fprintf(stderr, "FAIL: the private PipeWire did not start\n");
        return 1;
    }
    const std::string errors = pipewire.folder() + "/host-errors.txt";
    ChildProcess host({argv[1]}, {}, errors);
    // The device the driver bundle describes, as the host names its node.
    const std::string node = "com.orvane.harmova.VirtualMic";
    const bool published =
        waitFor([&] { return pipewire.hasNode(node) || !host.running(); }, 30s) && pipewire.hasNode(node);
    if (!published) {
        std::fprintf(stderr, "FAIL: the installed host published no node %s; it said:\n%s\n", node.c_str(),
                     readWholeFile(errors).c_str());
        return 1;
    }
    const std::string info = pipewire.nodeInfo(node).value_or("");
    if (info.find("Harmova Mic") == std::string::npos) {
        std::fprintf(stderr, "FAIL: the node is not the driver's \"Harmova Mic\":\n%s\n", info.c_str());
        return 1;
    }
    host.stop();
    std::fprintf(stderr, "the installed host published %s from the installed driver bundle\n", node.c_str());
    return 0;
}
