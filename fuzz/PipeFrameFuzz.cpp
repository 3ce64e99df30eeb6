// Sends the input as raw bytes down a real socket to a server PipeConnection
// and checks that every message handed up is a whole frame's payload.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

#include "libs/pipes/PipeConnection.h"
#include "libs/platform/PipeSocket.h"

namespace kv {

namespace {

const char* const kName = "FuzzConnection";

// Server-side connection that aborts on any message that is empty, larger than
// PipeChannel::kMaxMessage or not positioned at zero. For every other message it adds the payload
// size plus two framing bytes to received, so the total can be compared with the bytes sent.
class CountingConnection : public PipeConnection {
public:
    CountingConnection() : PipeConnection(kName, true) {}
    ~CountingConnection() override { Shutdown(); }

    bool WaitForEnd() {
        std::unique_lock lock(mutex);
        // Waits at most 300 ms for OnDisconnected to set ended and returns false if the time runs
        // out.
        return changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return ended; });
    }
    size_t received = 0;

protected:
    void OnConnected() override {}
    void OnDisconnected() override {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
    }
    void OnMessage(ByteBuffer& message) override {
        if (message.Size() == 0 || message.Size() > PipeChannel::kMaxMessage || message.Position() != 0)
            std::abort();
        received += message.Size() + 2;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The buffer is static and writable because mkdtemp fills in the X's in place. If mkdtemp
    // fails, XDG_RUNTIME_DIR is left as it was.
    static char folder[] = "/tmp/kv-pipe-fuzz-XXXXXX";
    if (mkdtemp(folder))
        setenv("XDG_RUNTIME_DIR", folder, 1);
    return 0;
}

}  // namespace kv

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CountingConnection server;
    server.ReadingChannel().Start();
    server.WritingChannel().Start();
    // One socket for each of the server's two channels. Only toServer carries the input, and
    // closing it ends the connection, which the wait below observes.
    const int toServer = PipeSocket::Connect(PipeChannel::PipePath(kName, true));
    const int fromServer = PipeSocket::Connect(PipeChannel::PipePath(kName, false));
    if (toServer >= 0) {
        PipeSocket::WriteExact(toServer, data, size);
        close(toServer);
        server.WaitForEnd();
    }
    if (fromServer >= 0)
        close(fromServer);
    // Aborts if the messages handed up, counted with their framing, add up to more bytes than were
    // written.
    if (server.received > size)
        std::abort();  // more handed up than was sent
    return 0;
}
