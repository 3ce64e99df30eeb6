#pragma once
#include <string>

#include "launcher/client/MessageId.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

class Browser;
class ClientPositionStore;
class ConfigView;
class PlayerDialogs;

// What the client's window asks of the launcher: its menu's options dialog and
// the terms and privacy pages, and its position (the dialogs' anchor and the
// window record kept for the next start).
class ClientWindowMessages {
public:
    struct Services {
        PlayerDialogs& dialogs;
        Browser& browser;
        const ConfigView& config;  // the pages' addresses
        ClientPositionStore& positions;
    };

    explicit ClientWindowMessages(const Services& services) : services(services) {}

    // UI thread: handles the message when its id is one of these; false when not.
    bool Handle(MessageId id, ByteBuffer& message);

private:
    void OnPosition(ByteBuffer& message);
    // Opens the configured page in the browser, http and https only.
    void OpenConfiguredLink(const std::string& url);

    const Services services;
};

}  // namespace kv
