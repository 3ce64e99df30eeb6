#pragma once
#include <cstdint>
#include <string>

namespace kv {

// What the options dialog asks of the running client about its folders, and
// the folder sizes it reported. Each message goes out only while the link is
// ready (false when not sent). The sizes may be read on any thread. Quit
// answers go through ClientQuitAnswers.
class ClientRequests {
public:
    virtual ~ClientRequests() = default;
    // MoveFolders: the client moves its data to the two folders.
    virtual bool SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) = 0;
    // FolderSizesWanted: the client answers with FolderSizes.
    virtual bool RequestFolderSizes() = 0;
    // The bytes of each folder from the client's last FolderSizes; 0 before one.
    virtual uint64_t CacheFolderBytes() const = 0;
    virtual uint64_t UserFolderBytes() const = 0;
};

}  // namespace kv
