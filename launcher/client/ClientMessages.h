#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/client/MessageId.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

// The launcher's messages to the client, built as pure functions of their
// inputs so that their bytes can be checked exactly. Each comes in a buffer
// reserved for exactly its size, its position at the end.
class ClientMessages {
public:
    static constexpr size_t kMaxMessage = 65535;

    struct HandshakeFields {
        std::string cacheFolder;
        std::string userFolder;
        bool useDefaultSettings = false;
        std::string title;
        long long minWidth = 500, minHeight = 300;
        long long maxWidth = 3840, maxHeight = 2160;
        long long preferredWidth = 1024, preferredHeight = 768;
        std::vector<uint8_t> positionRecord;
    };

    // HandshakeReply for the handshake's header value. The position record is left
    // out, and then the title shortened, when the reply would not fit a frame.
    static ByteBuffer HandshakeReply(const HandshakeFields& fields, uint16_t headerValue, int protocolVersion);

    // The 34-byte record made from the older window settings.
    static std::vector<uint8_t> LegacyPositionRecord(long long flags, long long maxX, long long maxY,
                                                     long long normalLeft, long long normalTop, long long normalRight,
                                                     long long normalBottom);

    // Title: the title, then the menu texts "Options", "Quit", "Terms and
    // Conditions" and "Privacy Policy" in the player's language.
    static ByteBuffer Title(const std::string& title, const std::array<std::string, 4>& menuTexts, int protocolVersion);

    // MoveFolders with the two new folders.
    static ByteBuffer MoveFolders(const std::string& cacheFolder, const std::string& userFolder, int protocolVersion);

    // Messages without a body (CloseClient, FolderSizesWanted) and QuitAnswer
    // with its byte.
    static ByteBuffer Plain(MessageId id, int protocolVersion);
    static ByteBuffer QuitAnswer(uint8_t answer, int protocolVersion);

    // The longest prefix of text of at most maxBytes bytes that does not
    // split a UTF-8 character.
    static std::string CutUtf8(const std::string& text, size_t maxBytes);
};

}  // namespace kv
