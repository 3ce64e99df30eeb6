/*
 * Turns payload fields into bytes and back: a bool is one byte, 32- and 64-bit numbers are
 * big-endian, a text is its 4-byte length and then its bytes, and a list is its 4-byte count and
 * then each text. FieldWriter only appends to its string. FieldReader consumes a view of the
 * payload from the front, so each Take starts where the last one stopped. A string or list Take
 * that fails puts the view back where it started.
 */
#include "libs/http/TransferFrame.h"

namespace kv {

namespace {

// Most significant byte first: the value 0x0102 with 4 bytes appends 00 00 01 02.
void PutBigEndian(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool TakeBigEndian(std::string_view& rest, uint64_t& value, size_t bytes) {
    if (rest.size() < bytes)
        return false;
    value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<uint8_t>(rest[i]);
    rest.remove_prefix(bytes);
    return true;
}

}  // namespace

void FieldWriter::Put(bool value) {
    out.push_back(value ? 1 : 0);
}

void FieldWriter::Put(uint32_t value) {
    PutBigEndian(out, value, 4);
}

void FieldWriter::Put(uint64_t value) {
    PutBigEndian(out, value, 8);
}

void FieldWriter::Put(const std::string& text) {
    Put(static_cast<uint32_t>(text.size()));
    out.append(text);
}

void FieldWriter::Put(const std::vector<std::string>& texts) {
    Put(static_cast<uint32_t>(texts.size()));
    for (const std::string& text : texts)
        Put(text);
}

bool FieldReader::Take(bool& value) {
    // Any byte other than 0 or 1 makes the payload malformed.
    if (rest.empty() || static_cast<uint8_t>(rest[0]) > 1)
        return false;
    value = rest[0] == 1;
    rest.remove_prefix(1);
    return true;
}

bool FieldReader::Take(uint32_t& value) {
    uint64_t wide = 0;
    if (!TakeBigEndian(rest, wide, 4))
        return false;
    value = static_cast<uint32_t>(wide);
    return true;
}

bool FieldReader::Take(int32_t& value) {
    uint32_t bits = 0;
    if (!Take(bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool FieldReader::Take(uint64_t& value) {
    return TakeBigEndian(rest, value, 8);
}

bool FieldReader::Take(std::string& text) {
    const std::string_view before = rest;
    uint32_t length = 0;
    // The length is checked against what is left after the length field itself. The view is
    // restored, so the 4 length bytes are not taken either.
    if (!Take(length) || length > rest.size()) {
        rest = before;
        return false;
    }
    text.assign(rest.substr(0, length));
    rest.remove_prefix(length);
    return true;
}

bool FieldReader::Take(std::vector<std::string>& texts) {
    const std::string_view before = rest;
    uint32_t count = 0;
    // The count is bounded before assign runs, so an announced count of millions allocates
    // nothing.
    if (!Take(count) || count > kMaxListTexts) {
        rest = before;
        return false;
    }
    texts.assign(count, std::string());
    for (std::string& text : texts) {
        if (!Take(text)) {
            // The view rewinds to before the count, although texts already holds the empty or
            // partly read strings.
            rest = before;
            return false;
        }
    }
    return true;
}

// Always succeeds and leaves the reader at its end, so a later field finds nothing.
bool FieldReader::Take(std::string_view& all) {
    all = rest;
    rest = {};
    return true;
}

}  // namespace kv
