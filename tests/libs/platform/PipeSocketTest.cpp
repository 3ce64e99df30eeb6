/*
 * Checks how removing the socket file, shutdown and close act on a connected pair made by Listen,
 * Connect and Accept.
 */
#include "libs/platform/PipeSocket.h"
#include "libs/platform/WakeEvent.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace kv {

namespace {
bool Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// A connected pair over a socket file in a fresh folder.
struct Pair {
    TempDir dir;
    std::string path = dir / "pipe";
    WakeEvent wake;
    int listener = -1;
    int server = -1;
    int client = -1;

    Pair() {
        listener = PipeSocket::Listen(path);
        EXPECT_GE(listener, 0);
        // Connect runs on its own thread while Accept runs here, with the wake event's descriptor
        // passed to Accept.
        std::thread connector([&] { client = PipeSocket::Connect(path); });
        server = PipeSocket::Accept(listener, wake.Descriptor());
        connector.join();
        EXPECT_GE(server, 0);
        EXPECT_GE(client, 0);
    }
    ~Pair() {
        // Only descriptors that are still non-negative are closed, so a test that closes one
        // itself sets it to -1.
        for (int fd : {listener, server, client})
            if (fd >= 0)
                PipeSocket::Close(fd);
    }
};
}  // namespace

TEST(PipeSocketTest, RemoveFileTakesTheSocketFileAway) {
    Pair pair;
    ASSERT_TRUE(Exists(pair.path));
    PipeSocket::RemoveFile(pair.path);
    EXPECT_FALSE(Exists(pair.path));
    EXPECT_LT(PipeSocket::Connect(pair.path), 0);  // no further peer finds it
    const char byte = 'x';
    // Removing the file affects only new connections.
    EXPECT_TRUE(PipeSocket::WriteExact(pair.client, &byte, 1));  // the pair goes on
}

TEST(PipeSocketTest, ShutdownEndsTheStreamForBothSides) {
    Pair pair;
    PipeSocket::Shutdown(pair.server);
    char byte = 0;
    // After a shutdown on one end, reads on both ends fail, and so do writes from that end.
    EXPECT_FALSE(PipeSocket::ReadExact(pair.client, -1, &byte, 1));
    EXPECT_FALSE(PipeSocket::ReadExact(pair.server, -1, &byte, 1));
    EXPECT_FALSE(PipeSocket::WriteExact(pair.server, &byte, 1));
}

TEST(PipeSocketTest, CloseEndsThePeersStream) {
    Pair pair;
    PipeSocket::Close(pair.server);
    // Set to -1 so the destructor does not close it a second time.
    pair.server = -1;
    char byte = 0;
    EXPECT_FALSE(PipeSocket::ReadExact(pair.client, -1, &byte, 1));
}

}  // namespace kv
