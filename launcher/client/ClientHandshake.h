#pragma once
#include <string>

#include "launcher/client/ClientMessages.h"
#include "launcher/client/LauncherConnection.h"

namespace kv {

class ClientLinkRecord;
class ClientPositionStore;
class ConfigView;
class FatalErrorSink;
class FileMoveEvents;
class PreferencesWriter;

// The client's first message and the launcher's answer: the client's protocol
// version is checked, the folders, window limits and window record go back,
// and the link is ready. The title follows unless a close request goes first.
class ClientHandshake {
public:
    struct Services {
        const ConfigView& config;
        PreferencesWriter& preferences;  // the folders and the default-settings flag
        ClientPositionStore& positions;
        FileMoveEvents& fileMoves;  // told the folders the client was given
        FatalErrorSink& fatalErrors;
        // Stored as the folder preferences when the handshake finds them missing.
        std::string defaultCacheFolder;
        std::string defaultUserFolder;
    };

    ClientHandshake(LauncherConnection& connection, ClientLinkRecord& record, const Services& services);

    // Answers the first message (UI thread); true once the link is ready.
    // Anything but a handshake closes the connection: not our client.
    bool Answer(const LauncherConnection::Header& header, ByteBuffer& message);
    // Title, with the configuration's title and the menu texts.
    bool SendTitle();

private:
    ClientMessages::HandshakeFields Fields();

    LauncherConnection& connection;
    ClientLinkRecord& record;
    const Services services;
};

}  // namespace kv
