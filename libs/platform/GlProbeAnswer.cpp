/*
 * Writes and reads the probe's line format. FormatGlProbeAnswer emits the lines in order and
 * cleans texts so the reader accepts them. ParseGlProbeAnswer walks the same order with one helper
 * per field kind, each consuming a line from the front of a shared view; it keeps the result only
 * if every step passes and nothing follows.
 */
#include "libs/platform/GlProbeAnswer.h"

#include "libs/platform/EglProbe.h"

#include <charconv>

namespace kv {

namespace {

constexpr std::string_view kHeader = "kelvane-gl-probe 1";

std::string CleanText(const std::string& text) {
    // Cut before cleaning; a cut may split a multi-byte character, which the reader still takes,
    // since it refuses only bytes below 0x20 and 0x7F.
    std::string clean = text.substr(0, kGlProbeTextMaxBytes);
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return clean;
}

// Takes the next line (without its newline) off the front of rest; false when
// no newline ends it.
bool NextLine(std::string_view& rest, std::string_view& line) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos)
        return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}

// The value of a "key=value" line.
bool Field(std::string_view& rest, std::string_view key, std::string_view& value) {
    std::string_view line;
    // The key must be followed directly by '=': "libraryx=1" or a bare "library" fails.
    if (!NextLine(rest, line) || line.size() < key.size() + 1 || line.substr(0, key.size()) != key ||
        line[key.size()] != '=')
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

bool Flag(std::string_view& rest, std::string_view key, bool& flag) {
    std::string_view value;
    if (!Field(rest, key, value) || (value != "0" && value != "1"))
        return false;
    flag = value == "1";
    return true;
}

bool Number(std::string_view& rest, std::string_view key, unsigned& number) {
    std::string_view value;
    // At most four digits, as the writer's % 10000 keeps them, so from_chars cannot overflow; a
    // sign or trailing character fails, since the whole value must be consumed.
    if (!Field(rest, key, value) || value.empty() || value.size() > 4)
        return false;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size();
}

// Texts may be empty (a driver that gave none); control characters never come.
bool Text(std::string_view& rest, std::string_view key, std::string& text) {
    std::string_view value;
    if (!Field(rest, key, value) || value.size() > kGlProbeTextMaxBytes)
        return false;
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    text.assign(value);
    return true;
}

}  // namespace

std::string FormatGlProbeAnswer(const GlProbeResult& result) {
    std::string answer(kHeader);
    answer += "\nlibrary=" + std::to_string(result.libraryLoaded ? 1 : 0);
    answer += "\ncontext=" + std::to_string(result.contextMade ? 1 : 0);
    // 12345 would go out as 2345, within the reader's four digits.
    answer += "\nmajor=" + std::to_string(result.glMajor % 10000);
    answer += "\nminor=" + std::to_string(result.glMinor % 10000);
    answer += "\nversion=" + CleanText(result.version);
    answer += "\nrenderer=" + CleanText(result.renderer);
    answer += "\nvendor=" + CleanText(result.vendor);
    // The last field needs its newline too, since NextLine refuses an unended line.
    answer += '\n';
    return answer;
}

bool ParseGlProbeAnswer(std::string_view answer, GlProbeResult& result) {
    if (answer.size() > kGlProbeAnswerMaxBytes)
        return false;
    std::string_view rest = answer;
    std::string_view header;
    GlProbeResult read;
    // Fields out of order fail at the first key mismatch; rest.empty() refuses anything after
    // vendor.
    const bool ok = NextLine(rest, header) && header == kHeader && Flag(rest, "library", read.libraryLoaded) &&
                    Flag(rest, "context", read.contextMade) && Number(rest, "major", read.glMajor) &&
                    Number(rest, "minor", read.glMinor) && Text(rest, "version", read.version) &&
                    Text(rest, "renderer", read.renderer) && Text(rest, "vendor", read.vendor) && rest.empty();
    // A context is only ever made with the library loaded.
    if (!ok || (read.contextMade && !read.libraryLoaded))
        return false;
    // Copied only here, so a failed parse leaves result as it was.
    result = read;
    return true;
}

}  // namespace kv
