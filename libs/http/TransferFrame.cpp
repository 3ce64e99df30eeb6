#include "libs/http/TransferFrame.h"

namespace kv {

bool IsFrameType(uint8_t type) {
    switch (static_cast<FrameType>(type)) {
    case FrameType::Settings:
    case FrameType::Answer:
    case FrameType::Progress:
    case FrameType::BeginBody:
    case FrameType::Data:
    case FrameType::Follow:
    case FrameType::Results:
        return true;
    }
    return false;
}

void AppendFrame(FrameType type, std::string_view payload, std::string& out) {
    const auto length = static_cast<uint32_t>(payload.size());
    out.push_back(static_cast<char>(type));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((length >> (24 - 8 * i)) & 0xff));
    out.append(payload);
}

std::string EncodeProgress(uint64_t received, uint64_t expected) {
    ByteBuffer buffer;
    buffer.Reserve(16);
    buffer.WriteU64(received);
    buffer.WriteU64(expected);
    return std::string(WrittenPayload(buffer));
}

bool DecodeProgress(std::string_view payload, uint64_t& received, uint64_t& expected) {
    ByteBuffer buffer;
    LoadPayload(payload, buffer);
    return buffer.ReadU64(received) && buffer.ReadU64(expected) && buffer.Remaining() == 0;
}

std::string EncodeBeginBody(int32_t responseCode, std::string_view contentType) {
    ByteBuffer buffer;
    buffer.Reserve(4 + EncodedTextSize(contentType));
    buffer.WriteU32(static_cast<uint32_t>(responseCode));
    WriteText(buffer, contentType);
    return std::string(WrittenPayload(buffer));
}

bool DecodeBeginBody(std::string_view payload, int32_t& responseCode, std::string& contentType) {
    ByteBuffer buffer;
    LoadPayload(payload, buffer);
    uint32_t code = 0;
    if (!buffer.ReadU32(code) || !ReadText(buffer, contentType) || buffer.Remaining() != 0)
        return false;
    responseCode = static_cast<int32_t>(code);
    return true;
}

uint64_t EncodedTextSize(std::string_view text) {
    return 4 + text.size();
}

bool WriteText(ByteBuffer& buffer, std::string_view text) {
    if (text.size() > kMaxFramePayload || buffer.Remaining() < EncodedTextSize(text))
        return false;
    buffer.WriteU32(static_cast<uint32_t>(text.size()));
    buffer.Append(text.data(), text.size());
    return true;
}

bool ReadText(ByteBuffer& buffer, std::string& text) {
    uint32_t length = 0;
    if (!buffer.ReadU32(length) || length > buffer.Remaining())
        return false;
    text.assign(reinterpret_cast<const char*>(buffer.Data() + buffer.Position()), length);
    buffer.SetPosition(buffer.Position() + length);
    return true;
}

uint64_t EncodedTextListSize(const std::vector<std::string>& texts) {
    uint64_t size = 4;
    for (const std::string& text : texts)
        size += EncodedTextSize(text);
    return size;
}

bool WriteTextList(ByteBuffer& buffer, const std::vector<std::string>& texts) {
    if (buffer.Remaining() < 4)
        return false;
    buffer.WriteU32(static_cast<uint32_t>(texts.size()));
    for (const std::string& text : texts) {
        if (!WriteText(buffer, text))
            return false;
    }
    return true;
}

bool ReadTextList(ByteBuffer& buffer, std::vector<std::string>& texts, uint32_t maxCount) {
    uint32_t count = 0;
    if (!buffer.ReadU32(count) || count > maxCount)
        return false;
    texts.assign(count, std::string());
    for (std::string& text : texts) {
        if (!ReadText(buffer, text))
            return false;
    }
    return true;
}

void LoadPayload(std::string_view payload, ByteBuffer& buffer) {
    buffer.Reserve(payload.size());
    buffer.SetPosition(0);
    buffer.Append(payload.data(), payload.size());
    buffer.SetPosition(0);
}

std::string_view WrittenPayload(const ByteBuffer& buffer) {
    return {reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Position())};
}

}  // namespace kv
