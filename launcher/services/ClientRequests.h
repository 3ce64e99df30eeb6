#pragma once
#include <cstdint>
#include <string>

namespace kv {

// What the launcher's dialogs tell the running client, and the folder sizes it
// reported. Each message goes out only while the link is ready (false when not
// sent). The sizes may be read on any thread.
class ClientRequests {
public:
    virtual ~ClientRequests() = default;
    // QuitAnswer: 0 when a launcher dialog closes.
    virtual bool SendQuitAnswer(uint8_t answer) = 0;
    // MoveFolders: the client moves its data to the two folders.
    virtual bool SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) = 0;
    // FolderSizesWanted: the client answers with FolderSizes.
    virtual bool RequestFolderSizes() = 0;
    // The bytes of each folder from the client's last FolderSizes; 0 before one.
    virtual uint64_t CacheFolderBytes() const = 0;
    virtual uint64_t UserFolderBytes() const = 0;
};

}  // namespace kv
