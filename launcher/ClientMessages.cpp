/*
 * Builds the byte messages the launcher sends to the client, each starting with a header from
 * LauncherConnection::NewMessage and filled through a MessageWriter. HandshakeReply chooses its
 * fields by the version v. If the reply exceeds kMaxMessage, it drops the window record and then
 * shortens the title until it fits. Title likewise shortens the title to fit beside the menu
 * texts. CutUtf8 makes every cut fall between UTF-8 characters.
 */
#include "launcher/ClientMessages.h"

#include <cstring>

#include "launcher/LauncherConnection.h"

namespace {

// The text as the wire carries it: up to its first NUL.
std::string WireText(const std::string& text) { return std::string(text.c_str(), std::strlen(text.c_str())); }

// Fields in order: a zero U64, the two folder strings and the launcher protocol. From v 2 a
// default-settings byte follows, and from v 3 a U16 of 7 or 3, the title and six sizes. The
// record's length and bytes come last only when withRecord is set.
ClientMessages::Bytes BuildReply(const ClientMessages::HandshakeFields& fields, const std::string& title,
                                 bool withRecord, std::uint16_t v, int protocolVersion) {
    MessageWriter m = LauncherConnection::NewMessage(protocolVersion, ClientMessages::kHandshakeReply, v, 0);
    m.U64(0);
    m.String(fields.cacheFolder);
    m.String(fields.userFolder);
    m.U16(LauncherConnection::kLauncherProtocol);
    if (v >= 2) m.U8(fields.useDefaultSettings ? 1 : 0);
    if (v >= 3) {
        m.U16(withRecord ? 7 : 3);
        m.String(title);
        // Each size keeps only its low 16 bits; for example, 70000 goes out as 4464.
        for (long long value : {fields.minWidth, fields.minHeight, fields.maxWidth, fields.maxHeight,
                                fields.preferredWidth, fields.preferredHeight})
            m.U16(static_cast<std::uint16_t>(value));
    }
    if (withRecord) {
        m.U16(static_cast<std::uint16_t>(fields.positionRecord.size()));
        m.Bytes(fields.positionRecord);
    }
    return m.Data();
}

}  // namespace

ClientMessages::Bytes ClientMessages::HandshakeReply(const HandshakeFields& fields, std::uint16_t v,
                                                     int protocolVersion) {
    const std::string title = WireText(fields.title);
    // The record is sent only from v 4 onward and only when there is one.
    const bool hasRecord = v >= 4 && !fields.positionRecord.empty();
    Bytes reply = BuildReply(fields, title, hasRecord, v, protocolVersion);
    if (reply.size() <= kMaxMessage) return reply;
    // Too long for one frame: the window record is the client's to rebuild.
    reply = BuildReply(fields, title, false, v, protocolVersion);
    if (reply.size() <= kMaxMessage) return reply;
    const std::size_t excess = reply.size() - kMaxMessage;
    // For example, a reply 10 bytes too long cuts the title by 10 bytes, or by more if the cut
    // steps back to a character boundary. A title shorter than the excess is cut to empty.
    const std::string shorter = CutUtf8(title, title.size() > excess ? title.size() - excess : 0);
    return BuildReply(fields, shorter, false, v, protocolVersion);
}

// Layout: the flags byte, a constant 1, two 0xffffffff words, then the six values, each truncated
// to 32 bits.
ClientMessages::Bytes ClientMessages::LegacyPositionRecord(long long flags, long long maxX, long long maxY,
                                                           long long normalLeft, long long normalTop,
                                                           long long normalRight, long long normalBottom) {
    MessageWriter m;
    m.U8(static_cast<std::uint8_t>(flags));
    m.U8(1);
    m.U32(0xffffffffu);
    m.U32(0xffffffffu);
    for (long long value : {maxX, maxY, normalLeft, normalTop, normalRight, normalBottom})
        m.U32(static_cast<std::uint32_t>(value));
    return m.Data();
}

ClientMessages::Bytes ClientMessages::Title(const std::string& title, const std::array<std::string, 4>& menuTexts,
                                            int protocolVersion) {
    std::size_t others = 0;
    // Each menu text counts at its length up to its first NUL, plus one byte.
    for (const std::string& text : menuTexts) others += WireText(text).size() + 1;
    // The header takes 1 byte below protocol 3 and 4 bytes from then on. room is what remains
    // after the header, the menu texts and one byte for the title, and it never drops below zero.
    const std::size_t header = protocolVersion < 3 ? 1 : 4;
    const std::size_t room = kMaxMessage > header + others + 1 ? kMaxMessage - header - others - 1 : 0;
    const std::string fitted = CutUtf8(WireText(title), room);
    // The length given to NewMessage is the body size, matching the title and menu texts written
    // below.
    MessageWriter m = LauncherConnection::NewMessage(protocolVersion, kTitle, 1, fitted.size() + 1 + others);
    m.String(fitted);
    for (const std::string& text : menuTexts) m.String(text);
    return m.Data();
}

ClientMessages::Bytes ClientMessages::MoveFolders(const std::string& cacheFolder, const std::string& userFolder,
                                                  int protocolVersion) {
    MessageWriter m = LauncherConnection::NewMessage(protocolVersion, kMoveFolders, 1,
                                                     cacheFolder.size() + userFolder.size() + 2);
    m.String(cacheFolder);
    m.String(userFolder);
    return m.Data();
}

ClientMessages::Bytes ClientMessages::Plain(std::uint16_t id, int protocolVersion) {
    return LauncherConnection::NewMessage(protocolVersion, id, 1, 0).Data();
}

ClientMessages::Bytes ClientMessages::QuitAnswer(std::uint8_t answer, int protocolVersion) {
    MessageWriter m = LauncherConnection::NewMessage(protocolVersion, kQuitAnswer, 1, 1);
    m.U8(answer);
    return m.Data();
}

// For example, "aé" is the bytes 61 C3 A9. With maxBytes 2, text[2] is the continuation byte A9,
// so the cut steps back to 1 and returns "a".
std::string ClientMessages::CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes so the cut falls between characters.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}
