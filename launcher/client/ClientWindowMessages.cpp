#include "launcher/client/ClientWindowMessages.h"

#include <string>
#include <vector>

#include "launcher/client/MessageFieldReader.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/services/Browser.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/PlayerDialogs.h"
#include "libs/text/UrlSplit.h"

namespace kv {

bool ClientWindowMessages::Handle(MessageId id, ByteBuffer& message) {
    switch (id) {
    case MessageId::Position: OnPosition(message); return true;
    case MessageId::OpenOptions: services.dialogs.ShowOptions(); return true;
    case MessageId::OpenTerms: OpenConfiguredLink("termsurl"); return true;
    case MessageId::OpenPrivacy: OpenConfiguredLink("privacyurl"); return true;
    default: return false;
    }
}

void ClientWindowMessages::OnPosition(ByteBuffer& message) {
    MessageFieldReader reader(message);
    const auto x = static_cast<int16_t>(reader.U16());
    const auto y = static_cast<int16_t>(reader.U16());
    const uint16_t length = reader.U16();
    const std::vector<uint8_t> record = reader.Bytes(length);
    if (reader.Short())
        return;
    services.dialogs.SetAnchor(x, y);
    services.positions.Store(record);
}

void ClientWindowMessages::OpenConfiguredLink(const char* key) {
    const std::string url = services.config.GetString(key);
    if (!LacksHttpScheme(url))
        services.browser.Open(url);
}

}  // namespace kv
