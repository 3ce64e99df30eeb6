#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "launcher/client/LauncherConnection.h"
#include "launcher/services/ClientRequests.h"

namespace kv {

class ClientLinkRecord;
class ConfigView;
class FileMoveEvents;
class PlayerDialogs;

// The conversation about the client's folders: the options dialog's
// MoveFolders and FolderSizesWanted going out, and coming back the folder
// sizes, the batch of file moves (relayed to the moves' events) and move
// errors (shown to the player).
class ClientMoveMessages : public ClientRequests {
public:
    struct Services {
        FileMoveEvents& fileMoves;
        PlayerDialogs& dialogs;
        const ConfigView& config;  // the move error's text
    };

    // The longest move error shown, in bytes.
    static constexpr size_t kMaxErrorText = 1023;

    ClientMoveMessages(LauncherConnection& connection, const ClientLinkRecord& record, const Services& services);

    // UI thread: handles the message when its id is one of these; false when not.
    bool Handle(MessageId id, ByteBuffer& message);

    bool SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) override;
    bool RequestFolderSizes() override;
    uint64_t CacheFolderBytes() const override { return cacheFolderBytes.load(); }
    uint64_t UserFolderBytes() const override { return userFolderBytes.load(); }

private:
    void OnMoveQueued(ByteBuffer& message);
    void OnMoveResult(ByteBuffer& message);
    void OnMoveError(ByteBuffer& message);
    void OnFolderSizes(ByteBuffer& message);

    LauncherConnection& connection;
    const ClientLinkRecord& record;
    const Services services;
    std::atomic<uint64_t> cacheFolderBytes{0};
    std::atomic<uint64_t> userFolderBytes{0};
};

}  // namespace kv
