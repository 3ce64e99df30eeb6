// A process started without some of its standard streams gets /dev/null in
// their place, so that the next file it opens does not take their numbers.
// Each case runs in a child process of its own, with real descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <gtest/gtest.h>

#include "libs/platform/StandardStreams.h"

namespace kv {
namespace {

bool IsDevNull(int descriptor) {
    char path[32];
    char target[64] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(path, target, sizeof target - 1);
    return length > 0 && std::strcmp(target, "/dev/null") == 0;
}

// In the child: closes the streams, mends them, and answers with an exit code:
// 0 when every closed one is /dev/null, the others are as they were and a
// file opened next gets a number past them.
int MendInChild(std::initializer_list<int> closed) {
    for (int stream : closed)
        close(stream);
    OpenMissingStandardStreams();
    for (int stream : closed) {
        if (!IsDevNull(stream))
            return 10 + stream;
    }
    for (int stream = 0; stream <= 2; ++stream) {
        if (fcntl(stream, F_GETFD) == -1)
            return 20 + stream;
    }
    const int next = open("/proc/self/stat", O_RDONLY);
    return next > 2 ? 0 : 30;
}

TEST(StandardStreams, ClosedOnesBecomeDevNullAndKeepTheirNumbers) {
    const struct {
        const char* what;
        std::initializer_list<int> closed;
    } cases[] = {
        {"none closed", {}},
        {"the input", {0}},
        {"the error alone", {2}},
        {"the output and the error", {1, 2}},
        {"all three", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            _exit(MendInChild(c.closed));
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    }
}

TEST(StandardStreams, OpenOnesAreLeftAlone) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        struct stat before;
        struct stat after;
        fstat(2, &before);
        OpenMissingStandardStreams();
        fstat(2, &after);
        _exit(before.st_ino == after.st_ino && before.st_dev == after.st_dev ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kv
