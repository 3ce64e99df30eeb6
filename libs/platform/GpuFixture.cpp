/*
 * Reads a GPU description from key=value lines. ReadGpuFixture reads at most one byte past the
 * size limit and hands the text to ParseGpuFixture. The parser fills a fresh GpuFixture line by
 * line through ApplyKey and copies it out only when every line is understood, so the caller's
 * fixture is untouched on error.
 */
#include "libs/platform/GpuFixture.h"

#include "libs/platform/DrmAdapters.h"

#include <charconv>
#include <fstream>

namespace kv {

namespace {

constexpr size_t kMaxFixtureBytes = 64 * 1024;
constexpr size_t kMaxValueBytes = 255;

template <typename T>
bool ParseDecimal(const std::string& value, T& out) {
    const char* end = value.data() + value.size();
    // The whole value must be digits within T's range: "12a", an empty value or an overflowing one
    // fails.
    auto [ptr, ec] = std::from_chars(value.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseGl(const std::string& value, GpuFixture& fixture) {
    if (value == "none") {
        // glMajor and glMinor keep whatever they held before.
        fixture.hasGl = false;
        return true;
    }
    size_t dot = value.find('.');
    // Split at the first dot: "4.6" gives 4 and 6, while "4" fails and "4.6.1" fails because "6.1"
    // is not whole digits.
    if (dot == std::string::npos || !ParseDecimal(value.substr(0, dot), fixture.glMajor) ||
        !ParseDecimal(value.substr(dot + 1), fixture.glMinor))
        return false;
    fixture.hasGl = true;
    return true;
}

bool ApplyKey(const std::string& key, const std::string& value, GpuFixture& fixture) {
    if (key == "gl_version")
        return ParseGl(value, fixture);
    if (key == "vendor_id")
        return ParseSysfsHex(value, fixture.vendorId);
    if (key == "device_id")
        return ParseSysfsHex(value, fixture.deviceId);
    if (key == "subsys_id")
        return ParseSysfsHex(value, fixture.subsysId);
    if (key == "revision")
        return ParseSysfsHex(value, fixture.revision);
    if (key == "driver_date")
        return ParseDecimal(value, fixture.driverDate);
    if (key == "video_memory_mib")
        return ParseDecimal(value, fixture.videoMemoryMiB);
    // Text keys take the value as it is, even empty; any other key gives nullptr and refuses the
    // line, so a misspelt key stops the parse.
    std::string* text = key == "driver"           ? &fixture.driver
                        : key == "description"    ? &fixture.description
                        : key == "driver_version" ? &fixture.driverVersion
                                                  : nullptr;
    if (!text)
        return false;
    *text = value;
    return true;
}

}  // namespace

bool ParseGpuFixture(const std::string& text, GpuFixture& fixture, std::string& error) {
    if (text.size() > kMaxFixtureBytes) {
        error = "GPU fixture is larger than 64 KiB";
        return false;
    }
    GpuFixture parsed;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a newline, start becomes text.size() + 1, which ends the loop.
        start = end + 1;
        ++lineNumber;
        // Lines ended by CRLF read like those ended by LF; blank lines and lines starting with '#'
        // are skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        // The length limit counts the bytes after the first '='; later '=' characters belong to
        // the value.
        if (equals == std::string::npos || line.size() - equals - 1 > kMaxValueBytes ||
            !ApplyKey(key, line.substr(equals + 1), parsed)) {
            error = "GPU fixture line " + std::to_string(lineNumber) + " is not understood";
            return false;
        }
    }
    fixture = parsed;
    return true;
}

bool ReadGpuFixture(const std::string& path, GpuFixture& fixture, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "GPU fixture " + path + " cannot be read";
        return false;
    }
    std::string text;
    // One byte beyond the limit is read so that a longer file reaches ParseGpuFixture oversized
    // and is refused instead of being cut silently.
    text.resize(kMaxFixtureBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseGpuFixture(text, fixture, error);
}

}  // namespace kv
