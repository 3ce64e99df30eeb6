/*
 * Handles the client's file-move and folder-size messages for the link and sends it the requests
 * for folder moves and sizes. Incoming moves, results and the begin and end of a batch pass to
 * fileMoves, move errors become an error dialog, and folder sizes are kept in two fields; outgoing
 * requests are refused until the record says the handshake is Ready.
 */
#include "launcher/client/ClientMoveMessages.h"

#include "launcher/client/ClientLinkRecord.h"
#include "launcher/client/ClientMessages.h"
#include "launcher/client/MessageFieldReader.h"
#include "launcher/config/ConfigView.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/services/PlayerDialogs.h"
#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

namespace kv {

ClientMoveMessages::ClientMoveMessages(LauncherConnection& connection, const ClientLinkRecord& record,
                                       const Services& services)
    : connection(connection), record(record), services(services) {}

// True for each id handled here; false leaves any other id to the caller.
bool ClientMoveMessages::Handle(MessageId id, ByteBuffer& message) {
    switch (id) {
    case MessageId::MovesBegin: services.fileMoves.Begin(); return true;
    case MessageId::MoveQueued: OnMoveQueued(message); return true;
    case MessageId::MoveResult: OnMoveResult(message); return true;
    case MessageId::MovesEnd: services.fileMoves.End(); return true;
    case MessageId::MoveError: OnMoveError(message); return true;
    case MessageId::FolderSizes: OnFolderSizes(message); return true;
    default: return false;
    }
}

void ClientMoveMessages::OnMoveQueued(ByteBuffer& message) {
    MessageFieldReader reader(message);
    const PoolString source = reader.String();
    const PoolString target = reader.String();
    // The reader is checked only after every field is taken: a message that reports Short is
    // dropped, so fileMoves never sees half a move.
    if (!reader.Short())
        services.fileMoves.Queued(MessageFieldReader::Text(source), MessageFieldReader::Text(target));
}

void ClientMoveMessages::OnMoveResult(ByteBuffer& message) {
    MessageFieldReader reader(message);
    const int runtimeError = reader.U16();
    const int windowsError = reader.U16();
    const PoolString source = reader.String();
    const PoolString target = reader.String();
    if (!reader.Short())
        services.fileMoves.Result(runtimeError, windowsError, MessageFieldReader::Text(source),
                                  MessageFieldReader::Text(target));
}

void ClientMoveMessages::OnMoveError(ByteBuffer& message) {
    MessageFieldReader reader(message);
    const uint8_t kind = reader.U8();
    std::string text;
    // Kind 0 carries its own text; kind 1 carries an errno and both paths for the configured
    // template; any other kind leaves the text empty.
    if (kind == 0) {
        text = "Error: " + MessageFieldReader::Text(reader.String());
    } else if (kind == 1) {
        const int error = reader.U16();
        const PoolString source = reader.String();
        const PoolString target = reader.String();
        std::string errorText;
        FormatErrno(error, errorText);
        text = FormatConfigText(services.config.Message("zel_cannot_move_file_to_file"),
                                {MessageFieldReader::Text(source), MessageFieldReader::Text(target)}) +
               "\n\n" + errorText;
    }
    // Cut on a UTF-8 character boundary to at most kMaxErrorText bytes before the dialog sees it.
    services.dialogs.ShowError(ClientMessages::CutUtf8(text, kMaxErrorText));
}

void ClientMoveMessages::OnFolderSizes(ByteBuffer& message) {
    MessageFieldReader reader(message);
    const uint64_t cache = reader.U64();
    const uint64_t user = reader.U64();
    // Both sizes are stored together or not at all, so a short message keeps the previous pair.
    if (reader.Short())
        return;
    cacheFolderBytes = cache;
    userFolderBytes = user;
}

bool ClientMoveMessages::SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) {
    if (!record.Ready())
        return false;
    if (!connection.Send(ClientMessages::MoveFolders(cacheFolder, userFolder, connection.ProtocolVersion())))
        return false;
    // fileMoves hears of the new folders only after Send succeeded.
    services.fileMoves.FoldersGiven(cacheFolder, userFolder);
    return true;
}

bool ClientMoveMessages::RequestFolderSizes() {
    if (!record.Ready())
        return false;
    return connection.Send(ClientMessages::Plain(MessageId::FolderSizesWanted, connection.ProtocolVersion()));
}

}  // namespace kv
