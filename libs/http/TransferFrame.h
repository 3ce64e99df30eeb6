#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libs/text/ByteBuffer.h"

namespace kv {

// What passes between a request and the transfer program that runs it, one
// frame at a time: a type byte, the payload's length (4 bytes, big-endian),
// the payload.
enum class FrameType : uint8_t {
    Settings = 'S',   // to the program: what to fetch and how (TransferSettings)
    Answer = 'A',     // to the program: one byte, 1 yes or 0 no, to a question
    Progress = 'P',   // bytes received and expected so far (two u64)
    BeginBody = 'B',  // question: take the final answer's body? (i32 status, text content type)
    Data = 'D',       // body bytes
    Follow = 'F',     // question: follow the redirect to this URL? (text)
    Results = 'R',    // how the transfer ended (TransferResults); the last frame
};

struct TransferFrame {
    FrameType type = FrameType::Results;
    std::string_view payload;
};

// Type and length before each payload.
constexpr size_t kFrameHeaderSize = 5;
// Largest payload either side accepts; a longer announced length ends the
// channel as broken.
constexpr uint32_t kMaxFramePayload = 4 * 1024 * 1024;
// Largest body piece the program puts into one Data frame.
constexpr size_t kMaxDataPayload = 256 * 1024;

// Whether the byte is one of FrameType's.
bool IsFrameType(uint8_t type);

// Appends the frame's bytes, header and payload, to out.
void AppendFrame(FrameType type, std::string_view payload, std::string& out);

// The payloads of the small frames, and back (false when malformed).
std::string EncodeProgress(uint64_t received, uint64_t expected);
bool DecodeProgress(std::string_view payload, uint64_t& received, uint64_t& expected);
std::string EncodeBeginBody(int32_t responseCode, std::string_view contentType);
bool DecodeBeginBody(std::string_view payload, int32_t& responseCode, std::string& contentType);

// Length-prefixed texts inside a payload: any bytes, NULs included.
uint64_t EncodedTextSize(std::string_view text);
bool WriteText(ByteBuffer& buffer, std::string_view text);
bool ReadText(ByteBuffer& buffer, std::string& text);
// A count, then as many texts; ReadTextList is false past maxCount.
uint64_t EncodedTextListSize(const std::vector<std::string>& texts);
bool WriteTextList(ByteBuffer& buffer, const std::vector<std::string>& texts);
bool ReadTextList(ByteBuffer& buffer, std::vector<std::string>& texts, uint32_t maxCount);
// The payload as a buffer to read from.
void LoadPayload(std::string_view payload, ByteBuffer& buffer);
// The filled part of a written buffer as a payload.
std::string_view WrittenPayload(const ByteBuffer& buffer);

}  // namespace kv
