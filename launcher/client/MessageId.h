#pragma once
#include <cstdint>

namespace kv {

// The message ids of the client protocol, both directions. Ids not named here
// are not ours: the launcher ignores them.
enum class MessageId : uint16_t {
    Handshake = 0,           // client: its protocol version
    HandshakeReply = 1,      // launcher: folders, settings flag, title, window limits, position record
    Ping = 2,                // client: 64 bits, dropped
    WindowUp = 3,            // client: its window is up
    ConfirmBegins = 4,       // client: quitting now asks for confirmation
    ConfirmEnds = 5,         // client: it no longer does
    Skipped = 9,             // client: one byte, skipped
    CloseClient = 11,        // launcher: the client is asked to close
    StopKillTimer = 12,      // client
    Progress = 13,           // client: loading progress in percent (float)
    MoveFolders = 14,        // launcher: the new cache and user folders
    MoveError = 15,          // client: a file-move error to show
    MovesBegin = 16,         // client: a batch of file moves begins
    MoveQueued = 17,         // client: source and target of one move
    MoveResult = 18,         // client: the errors, source and target of one move done
    MovesEnd = 19,           // client: the batch ends
    FolderSizesWanted = 20,  // launcher: asks for FolderSizes
    FolderSizes = 21,        // client: the bytes of the cache and user folders
    RestartKillTimer = 22,   // client: the kill countdown starts over
    Problem = 24,            // client: a problem report with its flag
    Position = 26,           // client: the dialog anchor and its window record
    OpenOptions = 27,        // client
    Title = 28,              // launcher: the title and the menu texts
    OpenTerms = 29,          // client
    OpenPrivacy = 30,        // client
    QuitAnswer = 31,         // launcher: one byte
    Quit = 32,               // client: a quit request
};

inline constexpr uint16_t ToNumber(MessageId id) {
    return static_cast<uint16_t>(id);
}

}  // namespace kv
