/*
 * Routes the client window's requests by message id: the position message sets the dialogs' anchor
 * and stores the window record, options opens the dialog, and terms and privacy open the
 * configured pages.
 */
#include "launcher/client/ClientWindowMessages.h"

#include <string>
#include <vector>

#include "launcher/client/MessageFieldReader.h"
#include "launcher/config/ConfigView.h"
#include "launcher/services/Browser.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/PlayerDialogs.h"
#include "libs/text/UrlSplit.h"

namespace kv {

bool ClientWindowMessages::Handle(MessageId id, ByteBuffer& message) {
    switch (id) {
    case MessageId::Position: OnPosition(message); return true;
    case MessageId::OpenOptions: services.dialogs.ShowOptions(); return true;
    case MessageId::OpenTerms: OpenConfiguredLink(services.config.TermsUrl()); return true;
    case MessageId::OpenPrivacy: OpenConfiguredLink(services.config.PrivacyUrl()); return true;
    default: return false;
    }
}

void ClientWindowMessages::OnPosition(ByteBuffer& message) {
    MessageFieldReader reader(message);
    // x and y arrive as 16-bit fields read back as signed, so 0xFFF6 gives -10; the window record
    // after them is length-prefixed.
    const auto x = static_cast<int16_t>(reader.U16());
    const auto y = static_cast<int16_t>(reader.U16());
    const uint16_t length = reader.U16();
    const std::vector<uint8_t> record = reader.Bytes(length);
    // A message cut short at any field changes nothing: neither the anchor nor the record is
    // stored.
    if (reader.Short())
        return;
    services.dialogs.SetAnchor(x, y);
    services.positions.Store(record);
}

void ClientWindowMessages::OpenConfiguredLink(const std::string& url) {
    if (!LacksHttpScheme(url))
        services.browser.Open(url);
}

}  // namespace kv
