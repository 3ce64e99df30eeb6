#include "libs/platform/FileDescriptor.h"
#include "libs/platform/FileMapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/TempDir.h"

namespace kv {

namespace {

// Bytes written through the mapping are the file's: they stay there when the
// pages leave the process, and when the mapping goes.
TEST(FileMappingTest, WritesReachTheFileAndSurviveRelease) {
    TempDir dir;
    const std::string path = dir / "out";
    const int descriptor = OpenRegularFile(path, kOpenWriting | kOpenCreating);
    ASSERT_GE(descriptor, 0);
    const uint64_t size = 1u << 20;
    FileMapping mapping;
    ASSERT_TRUE(mapping.Map(descriptor, size));
    ASSERT_NE(mapping.Data(), nullptr);
    ASSERT_TRUE(ReserveDescriptorSpace(descriptor, 0, size));
    int64_t length = 0;
    ASSERT_TRUE(DescriptorSize(descriptor, length));
    EXPECT_EQ(length, static_cast<int64_t>(size));
    mapping.Prepare(0, size);
    for (uint64_t i = 0; i < size; ++i)
        mapping.Data()[i] = static_cast<uint8_t>(i * 7);

    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // Only whole pages go; the next release starts where this one ended.
    EXPECT_EQ(mapping.Release(100, 50), 100u);
    EXPECT_EQ(mapping.Release(0, 3 * page + 5), 3 * page);
    EXPECT_EQ(mapping.Release(3 * page, size), size);
    EXPECT_EQ(mapping.Data()[3 * page + 1], static_cast<uint8_t>((3 * page + 1) * 7));  // read back from the file
    mapping.Unmap();
    EXPECT_EQ(mapping.Data(), nullptr);

    ASSERT_TRUE(ResizeDescriptor(descriptor, size / 2));
    ASSERT_TRUE(CloseDescriptor(descriptor));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    ASSERT_EQ(bytes.size(), size / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(i * 7)) << i;
}

TEST(FileMappingTest, NothingToMapAndBadDescriptors) {
    FileMapping empty;
    EXPECT_TRUE(empty.Map(-1, 0));
    EXPECT_EQ(empty.Data(), nullptr);
    FileMapping bad;
    EXPECT_FALSE(bad.Map(-1, 4096));
    EXPECT_FALSE(ReserveDescriptorSpace(-1, 0, 4096));
    EXPECT_EQ(errno, EBADF);
}

}  // namespace

}  // namespace kv
