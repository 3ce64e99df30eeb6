/*
 * Base64 encoding and decoding over one table object built at compile time. Base64Encode takes its
 * digits from Instance and emits four characters per three bytes. DecodeToBuffer sizes a
 * ByteBuffer, runs Decode group by group through ValueAt, then cuts the buffer to the bytes
 * written. The decode table maps both alphabets, so decoding needs no alphabet choice.
 */
#include "libs/text/Base64Codec.h"

#include "libs/text/ByteBuffer.h"

namespace kv {

namespace {
constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kAlternate[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
}  // namespace

constexpr Base64Codec::Base64Codec() {
    // 65 characters include the terminating NUL, so Alphabet returns a NUL-terminated text.
    for (size_t i = 0; i < 65; ++i) {
        standard[i] = kStandard[i];
        alternate[i] = kAlternate[i];
    }
    decodeTable.fill(-1);
    // Letters and digits are shared by both alphabets and get the same value; only "+", "/", "*"
    // and "-" differ, so one table decodes either.
    for (int32_t v = 0; v < 64; ++v) {
        decodeTable[static_cast<unsigned char>(kStandard[v])] = v;
        decodeTable[static_cast<unsigned char>(kAlternate[v])] = v;
    }
}

const Base64Codec& Base64Codec::Instance() {
    static constexpr Base64Codec codec;
    return codec;
}

const char* Base64Codec::Alphabet(Base64Alphabet alphabet) const {
    return alphabet == Base64Alphabet::Standard ? standard.data() : alternate.data();
}

int32_t Base64Codec::ValueAt(std::string_view text, size_t i, bool& invalid) const {
    if (i >= text.size())
        return -1;
    auto c = static_cast<unsigned char>(text[i]);
    // Bytes of 128 and up lie outside the table and count as invalid.
    int32_t value = c < decodeTable.size() ? decodeTable[c] : -1;
    if (value < 0 && c != '=')
        invalid = true;
    return value;
}

bool Base64Codec::Decode(uint64_t& writePosition, ByteBuffer& out, std::string_view text) const {
    auto put = [&](int32_t byte) {
        if (writePosition >= out.Size())
            return false;
        out.Data()[writePosition++] = static_cast<uint8_t>(byte);
        return true;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        bool invalid = false;
        int32_t v1 = ValueAt(text, i, invalid);
        int32_t v2 = ValueAt(text, i + 1, invalid);
        int32_t v3 = ValueAt(text, i + 2, invalid);
        int32_t v4 = ValueAt(text, i + 3, invalid);
        // A group needs two characters for its first byte.
        if (invalid || v1 < 0 || v2 < 0)
            return false;
        if (!put((v1 << 2) | (v2 >> 4)))
            return false;
        // The first missing or "=" value ends decoding with success, and nothing after that group
        // is read; "TWE=" gives 19, 22, 4, -1, so bytes 77 and 97 ("Ma") are written and decoding
        // stops.
        if (v3 < 0)
            return true;
        if (!put(((v2 << 4) | (v3 >> 2)) & 0xFF))
            return false;
        if (v4 < 0)
            return true;
        if (!put(((v3 << 6) | v4) & 0xFF))
            return false;
    }
    return true;
}

bool Base64Codec::DecodeToBuffer(ByteBuffer& out, std::string_view text) const {
    out.Release();
    // Three bytes per four characters: "TWE=" reserves 3, writes 2, and ShrinkTo then cuts the
    // block to 2.
    out.Reserve(text.size() * 3 / 4);
    uint64_t written = 0;
    bool decoded = Decode(written, out, text);
    out.SetPosition(written);
    if (!decoded)
        return false;
    out.ShrinkTo(written);
    return true;
}

void Base64Encode(std::string& out, const void* bytes, size_t count, Base64Alphabet alphabet) {
    const char* digits = Base64Codec::Instance().Alphabet(alphabet);
    const auto* in = static_cast<const uint8_t*>(bytes);
    out.reserve(out.size() + (4 * count + 4) / 3);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += digits[group >> 18];
        out += digits[(group >> 12) & 63];
        out += digits[(group >> 6) & 63];
        out += digits[group & 63];
    }
    size_t left = count - i;
    if (left == 0)
        return;
    // For "Ma" the group is 0x4D6100, whose 6-bit values 19, 22 and 4 give "TWE", followed by one
    // "=".
    uint32_t group = in[i] << 16;
    if (left == 2)
        group |= in[i + 1] << 8;
    out += digits[group >> 18];
    out += digits[(group >> 12) & 63];
    out += left == 2 ? digits[(group >> 6) & 63] : '=';
    out += '=';
}

}  // namespace kv
