/*
 * Builds each launcher-to-client message as bytes: texts are cut at their first NUL, sizes are
 * computed in advance so each buffer is reserved exactly, and lengths are held to kMaxMessage by
 * cutting UTF-8 text on character boundaries. The handshake reply grows with its header value v: v
 * 2 adds a byte, v 3 a count, the title and six sizes, and v 4 the position record.
 */
#include "launcher/client/ClientMessages.h"

#include <cstring>

#include "launcher/client/LauncherConnection.h"
#include "libs/text/Utf8Sequence.h"

namespace kv {

namespace {

// The text as the wire carries it: up to its first NUL.
std::string WireText(const std::string& text) {
    // Sizes below are computed from this cut text, so an embedded NUL shortens both the string
    // sent and its counted size.
    return std::string(text.c_str(), std::strlen(text.c_str()));
}

// Frame header bytes: protocol versions below 3 use 1, from 3 on 4; here only used to check the
// kMaxMessage limit.
size_t HeaderSize(int protocolVersion) {
    return protocolVersion < 3 ? 1 : 4;
}

struct ReplyParts {
    std::string cacheFolder, userFolder, title;
    bool withRecord = false;
};

size_t ReplyBodySize(const ReplyParts& p, size_t recordSize, uint16_t v) {
    // Example, v 1, cache "C", user "U": 8 for the leading zero U64, 1+1 and 1+1 for the strings
    // with their NULs, 2 for the protocol number, 14 bytes.
    size_t size = 8 + p.cacheFolder.size() + 1 + p.userFolder.size() + 1 + 2;
    if (v >= 2)
        size += 1;
    if (v >= 3)
        size += 2 + p.title.size() + 1 + 6 * 2;
    if (p.withRecord)
        size += 2 + recordSize;
    return size;
}

ByteBuffer BuildReply(const ClientMessages::HandshakeFields& fields, const ReplyParts& p, uint16_t v,
                      int protocolVersion) {
    const std::vector<uint8_t>& record = fields.positionRecord;
    ByteBuffer m = LauncherConnection::NewMessage(protocolVersion, MessageId::HandshakeReply, v,
                                                  ReplyBodySize(p, record.size(), v));
    m.WriteU64(0);
    m.WriteString(p.cacheFolder);
    m.WriteString(p.userFolder);
    m.WriteU16(LauncherConnection::kLauncherProtocol);
    if (v >= 2)
        m.WriteU8(fields.useDefaultSettings ? 1 : 0);
    if (v >= 3) {
        m.WriteU16(p.withRecord ? 7 : 3);
        m.WriteString(p.title);
        for (long long value : {fields.minWidth, fields.minHeight, fields.maxWidth, fields.maxHeight,
                                fields.preferredWidth, fields.preferredHeight})
            m.WriteU16(static_cast<uint16_t>(value));
    }
    if (p.withRecord) {
        m.WriteU16(static_cast<uint16_t>(record.size()));
        m.Append(record.data(), record.size());
    }
    return m;
}

}  // namespace

ByteBuffer ClientMessages::HandshakeReply(const HandshakeFields& fields, uint16_t v, int protocolVersion) {
    ReplyParts parts{WireText(fields.cacheFolder), WireText(fields.userFolder), WireText(fields.title),
                     v >= 4 && !fields.positionRecord.empty()};
    const size_t header = HeaderSize(protocolVersion);
    // Example: if the reply still needs 65600 bytes without the record, excess is 65 and a
    // 100-byte title is cut to at most 35 bytes; a title no longer than the excess becomes empty.
    if (header + ReplyBodySize(parts, fields.positionRecord.size(), v) > kMaxMessage) {
        // Too long for one frame: the window record is the client's to rebuild.
        parts.withRecord = false;
        const size_t size = header + ReplyBodySize(parts, 0, v);
        if (size > kMaxMessage) {
            const size_t excess = size - kMaxMessage;
            parts.title = CutUtf8(parts.title, parts.title.size() > excess ? parts.title.size() - excess : 0);
        }
    }
    return BuildReply(fields, parts, v, protocolVersion);
}

std::vector<uint8_t> ClientMessages::LegacyPositionRecord(long long flags, long long maxX, long long maxY,
                                                          long long normalLeft, long long normalTop,
                                                          long long normalRight, long long normalBottom) {
    ByteBuffer m;
    // 1 + 1 + 4 + 4 and six 4-byte values make the 34 bytes.
    m.Reserve(34);
    m.WriteU8(static_cast<uint8_t>(flags));
    m.WriteU8(1);
    m.WriteU32(0xffffffffu);
    m.WriteU32(0xffffffffu);
    for (long long value : {maxX, maxY, normalLeft, normalTop, normalRight, normalBottom})
        m.WriteU32(static_cast<uint32_t>(value));
    // Only the bytes written, up to the position, form the record.
    return std::vector<uint8_t>(m.Data(), m.Data() + m.Position());
}

ByteBuffer ClientMessages::Title(const std::string& title, const std::array<std::string, 4>& menuTexts,
                                 int protocolVersion) {
    size_t others = 0;
    for (const std::string& text : menuTexts)
        others += WireText(text).size() + 1;
    // The menu texts are never shortened: the title alone gets whatever remains after the header,
    // them and its own NUL, down to empty.
    const size_t fixed = HeaderSize(protocolVersion) + others + 1;
    const std::string fitted = CutUtf8(WireText(title), kMaxMessage > fixed ? kMaxMessage - fixed : 0);
    ByteBuffer m = LauncherConnection::NewMessage(protocolVersion, MessageId::Title, 1, fitted.size() + 1 + others);
    m.WriteString(fitted);
    for (const std::string& text : menuTexts)
        m.WriteString(WireText(text));
    return m;
}

ByteBuffer ClientMessages::MoveFolders(const std::string& cacheFolder, const std::string& userFolder,
                                       int protocolVersion) {
    const std::string cache = WireText(cacheFolder), user = WireText(userFolder);
    ByteBuffer m = LauncherConnection::NewMessage(protocolVersion, MessageId::MoveFolders, 1,
                                                  cache.size() + user.size() + 2);
    m.WriteString(cache);
    m.WriteString(user);
    return m;
}

ByteBuffer ClientMessages::Plain(MessageId id, int protocolVersion) {
    // Header value 1 and an empty body.
    return LauncherConnection::NewMessage(protocolVersion, id, 1, 0);
}

ByteBuffer ClientMessages::QuitAnswer(uint8_t answer, int protocolVersion) {
    ByteBuffer m = LauncherConnection::NewMessage(protocolVersion, MessageId::QuitAnswer, 1, 1);
    m.WriteU8(answer);
    return m;
}

std::string ClientMessages::CutUtf8(const std::string& text, size_t maxBytes) {
    return text.substr(0, Utf8CutLength(text, maxBytes));
}

}  // namespace kv
