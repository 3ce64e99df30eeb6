// Feeds client messages to ClientLink's protocol as the UI thread handles them: the input
// is a run of frames (16-bit little-endian length, then the payload), the first
// answered as the handshake. The link stands on the tests' client rig and shared
// fakes, with the launcher's own follower of the client's file moves; each input
// runs twice, without a client process and with one, so the quit flow is taken
// both ways.
#include <cstddef>
#include <cstdint>
#include <span>

#include "launcher/client/ClientFileMoves.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientMessages.h"
#include "support/ClientTestRig.h"
#include "support/fakes/FakeMoveProgress.h"
#include "support/fakes/RecordingRunningClient.h"

namespace kv {

namespace {

class FuzzLink : public ClientLink {
public:
    using ClientLink::ClientLink;
    void Connect() { OnConnected(); }
};

// A link and everything around it, fresh for each input; each part is made
// before what it is handed to.
struct Parts {
    explicit Parts(bool clientRuns) {
        rig.config.Parse("title=Kelvane\ntermsurl=https://example.com/terms\n"
                         "msg=zel_cannot_move_file_to_file=%s %n %d %s %x %%\n"
                         "msg=zel_cannot_move_file=%s %n %d %%\n");
        rig.preferences.Set("confirm_quit", "0");
        rig.clock.StopAt(5000);
        // A stored window record, as the older launcher's values make one.
        positions.record = ClientMessages::LegacyPositionRecord(3, 3, 3, 3, 3, 3, 3);
        client.running = clientRuns;
    }

    ClientTestRig rig{"/dev/null/preferences.cfg"};
    RecordingRunningClient client{rig.log};
    MemoryPositions positions;
    FakeMoveProgress progress;
    ClientFileMoves fileMoves{rig.config.View(), rig.dialogs, progress};
    FuzzLink link{rig.LinkServices(client, positions, fileMoves), 0x1234};
};

void Feed(std::span<const uint8_t> input, bool clientRuns) {
    Parts parts(clientRuns);
    parts.link.Connect();
    size_t at = 0;
    while (at + 2 <= input.size()) {
        size_t length = input[at] | input[at + 1] << 8;
        at += 2;
        if (length > input.size() - at)
            length = input.size() - at;
        if (length > 0)
            parts.link.Protocol().HandleMessage(input.subspan(at, length));
        at += length;
    }
    parts.rig.ui.RunPending();
}

}  // namespace

}  // namespace kv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool clientRuns : {false, true})
        kv::Feed(std::span<const uint8_t>(data, size), clientRuns);
    return 0;
}
