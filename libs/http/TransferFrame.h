#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kv {

// What passes between a request and the transfer program that runs it, one
// frame at a time: a type byte, the payload's length (4 bytes, big-endian),
// the payload.
enum class FrameType : uint8_t {
    Settings = 'S',   // to the program: what to fetch and how (TransferSettings)
    Answer = 'A',     // to the program: the answer to a question (AnswerFrame)
    Progress = 'P',   // bytes received and expected so far (ProgressFrame)
    BeginBody = 'B',  // question: take the final answer's body? (BeginBodyFrame)
    Data = 'D',       // body bytes (DataFrame)
    Follow = 'F',     // question: follow the redirect to this URL? (FollowFrame)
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
// Most texts in a list of a payload (header lines, hops); more is malformed.
constexpr uint32_t kMaxListTexts = 64;

// Each payload names its frame's type and lists its fields once, in the order
// they travel (Fields, for a payload or a const one); the writer and the reader
// of every frame are made from that list. A field travels as its type says:
// bool one byte (0 or 1), 32- and 64-bit numbers big-endian, std::string as its
// length (4 bytes) and bytes, a list of texts as their count (4 bytes) and each
// text, std::string_view as the rest of the payload, unchanged (last only).
struct AnswerFrame {
    static constexpr FrameType kType = FrameType::Answer;
    bool yes = false;
    static auto Fields(auto& self) { return std::tie(self.yes); }
};

struct ProgressFrame {
    static constexpr FrameType kType = FrameType::Progress;
    uint64_t received = 0;
    uint64_t expected = 0;
    static auto Fields(auto& self) { return std::tie(self.received, self.expected); }
};

struct BeginBodyFrame {
    static constexpr FrameType kType = FrameType::BeginBody;
    int32_t responseCode = 0;
    std::string contentType;
    static auto Fields(auto& self) { return std::tie(self.responseCode, self.contentType); }
};

struct DataFrame {
    static constexpr FrameType kType = FrameType::Data;
    std::string_view bytes;  // valid as long as the frame it was read from
    static auto Fields(auto& self) { return std::tie(self.bytes); }
};

struct FollowFrame {
    static constexpr FrameType kType = FrameType::Follow;
    std::string url;
    static auto Fields(auto& self) { return std::tie(self.url); }
};

// Writes one field after another into a payload.
class FieldWriter {
public:
    explicit FieldWriter(std::string& out) : out(out) {}
    void Put(bool value);
    void Put(uint32_t value);
    void Put(int32_t value) { Put(static_cast<uint32_t>(value)); }
    void Put(uint64_t value);
    void Put(const std::string& text);
    void Put(const std::vector<std::string>& texts);
    void Put(std::string_view rest) { out.append(rest); }

private:
    std::string& out;
};

// Reads one field after another from a payload; each Take is false, taking
// nothing, where the payload does not hold that field.
class FieldReader {
public:
    explicit FieldReader(std::string_view payload) : rest(payload) {}
    bool Take(bool& value);
    bool Take(uint32_t& value);
    bool Take(int32_t& value);
    bool Take(uint64_t& value);
    bool Take(std::string& text);
    bool Take(std::vector<std::string>& texts);
    bool Take(std::string_view& all);
    bool AtEnd() const { return rest.empty(); }

private:
    std::string_view rest;
};

// Appends the frame of the payload, header and fields, to out.
template <class Payload>
void AppendFrame(const Payload& payload, std::string& out) {
    const size_t header = out.size();
    out.append(kFrameHeaderSize, '\0');
    FieldWriter writer(out);
    std::apply([&writer](const auto&... field) { (writer.Put(field), ...); }, Payload::Fields(payload));
    const auto length = static_cast<uint32_t>(out.size() - header - kFrameHeaderSize);
    out[header] = static_cast<char>(Payload::kType);
    for (int i = 0; i < 4; ++i)
        out[header + 1 + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
}

// Reads the payload of a frame of its type; false when the frame is of another
// type or its payload is malformed (a field missing or bad, bytes left over).
template <class Payload>
bool ReadFrame(const TransferFrame& frame, Payload& payload) {
    if (frame.type != Payload::kType)
        return false;
    FieldReader reader(frame.payload);
    const bool read = std::apply([&reader](auto&... field) { return (reader.Take(field) && ...); },
                                 Payload::Fields(payload));
    return read && reader.AtEnd();
}

}  // namespace kv
