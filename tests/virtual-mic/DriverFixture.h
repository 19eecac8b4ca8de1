// A gtest fixture around the one loaded driver of this process: each test starts
// with no ring object and leaves input stopped, the device destroyed (ring
// unmapped) and the object removed, so tests run in any order.
#pragma once

#include "fixtures/virtual-mic/DriverHost.h"
#include "fixtures/virtual-mic/RingWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class DriverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RingWriter::removeObject();
        ASSERT_TRUE(host().loaded()) << host().error();
    }

    void TearDown() override
    {
        if (host().loaded()) {
            api().StopIO(driver(), 3, 0);
            api().DestroyDevice(driver(), 3);
        }
        writer.reset();
        RingWriter::removeObject();
    }

public:
    static DriverHost& host() { return DriverHost::instance(testPaths::vmicBundleDir); }
    static AudioServerPlugInDriverInterface& api() { return host().api(); }
    static AudioServerPlugInDriverRef driver() { return host().driver(); }

protected:
    // A fresh ring with a valid header (magic, rate, capacity, writer active).
    RingWriter& makeRing(uint32_t sampleRateHz = 48000, uint32_t capacity = 16384,
                         size_t objectBytes = kVirtualMicRingBytes)
    {
        writer = std::make_unique<RingWriter>(objectBytes);
        EXPECT_TRUE(writer->ok()) << writer->error();
        writer->setHeader(kVirtualMicRingMagic, sampleRateHz, capacity, 1);
        return *writer;
    }

    // Log lines written since `mark` (an earlier capturedLogLines().size()).
    static std::vector<std::string> linesSince(size_t mark)
    {
        std::vector<std::string> out;
        const auto lines = capturedLogLines();
        for (size_t i = mark; i < lines.size(); ++i)
            out.push_back(lines[i].text);
        return out;
    }

    std::unique_ptr<RingWriter> writer;
};
