/*
 * Answers the client's first message on the UI thread. Anything that is not a handshake closes the
 * connection, and a protocol newer than the launcher's raises a fatal error with no reply.
 * Otherwise the reply carries the folders, window limits and stored window record, the file moves
 * are told those folders, and the record turns Ready. SendTitle sends the configuration's title
 * and four menu texts separately.
 */
#include "launcher/client/ClientHandshake.h"

#include <array>

#include "launcher/client/ClientLinkRecord.h"
#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesWriter.h"

namespace kv {

ClientHandshake::ClientHandshake(LauncherConnection& connection, ClientLinkRecord& record, const Services& services)
    : connection(connection), record(record), services(services) {}

bool ClientHandshake::Answer(const LauncherConnection::Header& header, ByteBuffer& message) {
    if (header.id != ToNumber(MessageId::Handshake)) {
        connection.Close();  // not our client: it is not served
        return false;
    }
    // A message shorter than two bytes counts as protocol 1.
    uint16_t clientVersion = 1;
    if (message.Remaining() >= 2)
        message.ReadU16(clientVersion);
    // A fatal error leaves the record not Ready and sends nothing.
    if (clientVersion > LauncherConnection::kLauncherProtocol) {
        services.fatalErrors.Raise({.messageKey = kBadVersionMessage, .fatalCode = FatalCode::ClientVersion});
        return false;
    }
    const ClientMessages::HandshakeFields fields = Fields();
    // The reply echoes the header's value.
    connection.Send(ClientMessages::HandshakeReply(fields, header.value, connection.ProtocolVersion()));
    // Only these folders, as sent, may hold moves retried at exit.
    services.fileMoves.FoldersGiven(fields.cacheFolder, fields.userFolder);
    // Ready is set only after the reply has been sent.
    record.state = ClientLinkRecord::State::Ready;
    return true;
}

ClientMessages::HandshakeFields ClientHandshake::Fields() {
    PreferencesWriter& preferences = services.preferences;
    ClientMessages::HandshakeFields fields;
    // Only a stored 1 counts; it is cleared at once, so just this handshake asks for default
    // settings.
    fields.useDefaultSettings = preferences.UseDefaultSettings() == 1;
    if (fields.useDefaultSettings)
        preferences.SetUseDefaultSettings(false);
    fields.cacheFolder = preferences.CacheFolderOr(services.defaultCacheFolder);
    fields.userFolder = preferences.UserFolderOr(services.defaultUserFolder);
    fields.title = services.config.WindowTitle();
    const ClientWindowSizes sizes = services.config.WindowSizes();
    fields.minWidth = sizes.minWidth;
    fields.minHeight = sizes.minHeight;
    fields.maxWidth = sizes.maxWidth;
    fields.maxHeight = sizes.maxHeight;
    fields.preferredWidth = sizes.preferredWidth;
    fields.preferredHeight = sizes.preferredHeight;
    fields.positionRecord = services.positions.Load();
    return fields;
}

bool ClientHandshake::SendTitle() {
    const PreferencesView& preferences = services.preferences;
    // Options, Quit, Terms and Conditions, Privacy Policy: the order the message carries them.
    const std::array<std::string, 4> menuTexts = {
        preferences.Text(BuiltinTextId::Options), preferences.Text(BuiltinTextId::Quit),
        preferences.Text(BuiltinTextId::TermsAndConditions), preferences.Text(BuiltinTextId::PrivacyPolicy)};
    // False when the send fails.
    return connection.Send(ClientMessages::Title(services.config.Title(), menuTexts, connection.ProtocolVersion()));
}

}  // namespace kv
