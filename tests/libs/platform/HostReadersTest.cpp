/*
 * Checks the host readers. ParseKernelRelease splits a kernel release string into major, minor and
 * build. MachineIdToGuid and ReadMachineId turn a 32-digit hex machine id into dashed GUID form.
 * The processor and memory counts get only sanity checks.
 */
#include "libs/platform/HostResources.h"
#include "libs/platform/MachineId.h"
#include "libs/platform/OsVersion.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kv {

TEST(HostReadersTest, KernelReleases) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t major, minor, build;
    };
    // A major and a minor are required, and the build is read when a third number follows. Text
    // after the digits is ignored, so 6.8.0-rc1 gives build 0 and 4.19.312+ gives 312.
    const Case cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0},
        {"5.10", true, 5, 10, 0},
        {"4.19.312+", true, 4, 19, 312},
        {"6.8.0-rc1", true, 6, 8, 0},
        {"6", false, 0, 0, 0},
        {"6.", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"v6.1", false, 0, 0, 0},
        {"99999999999.1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        OsVersion v;
        EXPECT_EQ(ParseKernelRelease(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.major, c.major) << c.text;
            EXPECT_EQ(v.minor, c.minor) << c.text;
            EXPECT_EQ(v.build, c.build) << c.text;
        }
    }
    OsVersion running;
    EXPECT_TRUE(ReadOsVersion(running));
    // Reads the running kernel, so only a lower bound is checked.
    EXPECT_GE(running.major, 3u);
}

TEST(HostReadersTest, MachineIdLayout) {
    std::string guid = "kept";
    // Upper-case digits are accepted and written lower-case, in groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(MachineIdToGuid("0123456789ABCDEF0123456789abcdef", guid));
    EXPECT_EQ(guid, "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(guid.size(), 36u);
    guid = "kept";
    EXPECT_FALSE(MachineIdToGuid("0123456789abcdef0123456789abcde", guid));
    EXPECT_FALSE(MachineIdToGuid("0123456789abcdef0123456789abcdeg", guid));
    EXPECT_FALSE(MachineIdToGuid("01234567-89ab-cdef-0123-456789abcdef", guid));
    // Failures leave the output as it was.
    EXPECT_EQ(guid, "kept");
}

TEST(HostReadersTest, MachineIdFile) {
    TempDir dir;
    struct Case {
        const char* content;
        bool ok;
    };
    // One trailing newline is allowed, two are not.
    const Case cases[] = {
        {"b08dfa6083e7567a1921a715000001fb\n", true},
        {"b08dfa6083e7567a1921a715000001fb", true},
        {"b08dfa6083e7567a1921a715000001fb\n\n", false},
        {"uninitialized\n", false},
        {"", false},
        {"b08dfa6083e7567a1921a715000001fb00\n", false},
    };
    for (const Case& c : cases) {
        WriteWholeFile(dir / "machine-id", c.content);
        std::string guid = "default";
        EXPECT_EQ(ReadMachineId(dir / "machine-id", guid), c.ok) << c.content;
        EXPECT_EQ(guid, c.ok ? "b08dfa60-83e7-567a-1921-a715000001fb" : "default") << c.content;
    }
    std::string guid = "default";
    EXPECT_FALSE(ReadMachineId(dir / "missing", guid));
}

TEST(HostReadersTest, ProcessorsAndMemory) {
    EXPECT_GE(OnlineProcessorCount(), 1u);
    // Only bounds are checked: at least one processor and more than 16 MiB of memory.
    EXPECT_GT(TotalPhysicalMemory(), 16ULL << 20);
}

}  // namespace kv
