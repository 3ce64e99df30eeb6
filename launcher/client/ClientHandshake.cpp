#include "launcher/client/ClientHandshake.h"

#include <array>
#include <cstdlib>

#include "launcher/client/ClientLinkRecord.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesStore.h"

namespace kv {

ClientHandshake::ClientHandshake(LauncherConnection& connection, ClientLinkRecord& record, const Services& services)
    : connection(connection), record(record), services(services) {}

bool ClientHandshake::Answer(const LauncherConnection::Header& header, ByteBuffer& message) {
    if (header.id != ToNumber(MessageId::Handshake)) {
        connection.Close();  // not our client: it is not served
        return false;
    }
    uint16_t clientVersion = 1;
    if (message.Remaining() >= 2)
        message.ReadU16(clientVersion);
    if (clientVersion > LauncherConnection::kLauncherProtocol) {
        services.fatalErrors.Raise(FatalCode::ClientVersion, 0, "zel_bad_version");
        return false;
    }
    const ClientMessages::HandshakeFields fields = Fields();
    connection.Send(ClientMessages::HandshakeReply(fields, header.value, connection.ProtocolVersion()));
    services.fileMoves.FoldersGiven(fields.cacheFolder, fields.userFolder);
    record.state = ClientLinkRecord::State::Ready;
    return true;
}

ClientMessages::HandshakeFields ClientHandshake::Fields() {
    const ConfigStore& config = services.config;
    ClientMessages::HandshakeFields fields;
    fields.useDefaultSettings = HexPreference("use_default_settings", 0) == 1;
    if (fields.useDefaultSettings)
        services.preferences.Set("use_default_settings", "0");
    fields.cacheFolder = FolderPreference("cache_folder", services.defaultCacheFolder);
    fields.userFolder = FolderPreference("user_folder", services.defaultUserFolder);
    fields.title = config.WindowTitle();
    fields.minWidth = config.GetInt("applet_minwidth", 500);
    fields.minHeight = config.GetInt("applet_minheight", 300);
    fields.maxWidth = config.GetInt("applet_maxwidth", 3840);
    fields.maxHeight = config.GetInt("applet_maxheight", 2160);
    fields.preferredWidth = config.GetInt("window_preferredwidth", 1024);
    fields.preferredHeight = config.GetInt("window_preferredheight", 768);
    fields.positionRecord = services.positions.Load();
    return fields;
}

std::string ClientHandshake::FolderPreference(const std::string& key, const std::string& fallback) {
    if (const auto value = services.preferences.Get(key))
        return *value;
    services.preferences.Set(key, fallback);
    return fallback;
}

long long ClientHandshake::HexPreference(const std::string& key, long long fallback) {
    const auto value = services.preferences.Get(key);
    if (!value)
        return fallback;
    return std::strtoll(value->c_str(), nullptr, 16);
}

bool ClientHandshake::SendTitle() {
    const PreferencesStore& preferences = services.preferences;
    const std::array<std::string, 4> menuTexts = {
        preferences.Text(BuiltinTextId::Options), preferences.Text(BuiltinTextId::Quit),
        preferences.Text(BuiltinTextId::TermsAndConditions), preferences.Text(BuiltinTextId::PrivacyPolicy)};
    return connection.Send(
        ClientMessages::Title(services.config.GetString("title"), menuTexts, connection.ProtocolVersion()));
}

}  // namespace kv
