/*
 * Builds every typed accessor on the two lookups a subclass supplies: FindValue for plain values
 * and FindMessage for UTF-8 messages. Each key and default is therefore written in one place.
 * Numbers go through ParseInt, strings come back empty when absent, and wxString results are
 * converted from UTF-8.
 */
#include "launcher/config/ConfigView.h"

#include <climits>

namespace kv {

namespace {

// These are the same six characters isspace accepts in the C locale, checked without depending on
// the current locale.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Appends the index in decimal, e.g. "download_crc_" and 3 give "download_crc_3".
std::string IndexedKey(const char* prefix, uint32_t index) {
    return prefix + std::to_string(index);
}

}  // namespace

int32_t ConfigView::ParseInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate with a bound so a long run of digits saturates instead of overflowing.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The bound is 2147483647, or 2147483648 after a minus sign so that INT32_MIN is
        // reachable. "-99999999999" yields INT32_MIN, "  +42abc" yields 42, and text without
        // digits yields 0.
        if (value > limit)
            value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t ConfigView::GetInt(const char* key, int32_t defaultValue) const {
    std::string value;
    // A key that is present but not numeric parses to 0, not to defaultValue.
    return FindValue(key, value) ? ParseInt(value) : defaultValue;
}

std::string ConfigView::GetString(const char* key) const {
    std::string value;
    // The flag is ignored: value starts empty, so a miss gives an empty string as long as
    // FindValue leaves value untouched.
    FindValue(key, value);
    return value;
}

std::string ConfigView::BinaryName() const {
    return GetString("binary_name");
}

int32_t ConfigView::BinaryCount() const {
    return GetInt("binary_count", 0);
}

std::string ConfigView::DownloadName(uint32_t index) const {
    return GetString(IndexedKey("download_name_", index).c_str());
}

std::string ConfigView::DownloadCrc(uint32_t index) const {
    return GetString(IndexedKey("download_crc_", index).c_str());
}

std::string ConfigView::DownloadHash(uint32_t index) const {
    return GetString(IndexedKey("download_hash_", index).c_str());
}

std::string ConfigView::Codebase() const {
    return GetString("codebase");
}

std::string ConfigView::CacheVariantSuffix() const {
    return GetString("cache_variant_suffix");
}

std::string ConfigView::Branch() const {
    return GetString("zel_branch");
}

std::string ConfigView::Title() const {
    return GetString("title");
}

std::string ConfigView::WindowTitle() const {
    // Tags are appended in this fixed order and only when non-empty: title "K", branch "main" and
    // stream "s7" give "K [ZEL: main] [P4: s7]".
    std::string title = Title();
    const std::pair<std::string, const char*> tags[] = {
        {Branch(), " [ZEL: "}, {GetString("server_branch"), " [Server: "}, {GetString("stream"), " [P4: "}};
    for (const auto& [value, opening] : tags) {
        if (!value.empty())
            title += opening + value + "]";
    }
    return title;
}

ClientWindowSizes ConfigView::WindowSizes() const {
    ClientWindowSizes sizes;
    sizes.minWidth = GetInt("applet_minwidth", 500);
    sizes.minHeight = GetInt("applet_minheight", 300);
    sizes.maxWidth = GetInt("applet_maxwidth", 3840);
    sizes.maxHeight = GetInt("applet_maxheight", 2160);
    sizes.preferredWidth = GetInt("window_preferredwidth", 1024);
    sizes.preferredHeight = GetInt("window_preferredheight", 768);
    return sizes;
}

bool ConfigView::HasConsole() const {
    // A "console" value that is present but empty counts as off.
    return !GetString("console").empty();
}

std::string ConfigView::TermsUrl() const {
    return GetString("termsurl");
}

std::string ConfigView::PrivacyUrl() const {
    return GetString("privacyurl");
}

std::optional<std::string> ConfigView::GpuDriversUrlFormat() const {
    std::string format;
    // Unlike GetString, this keeps a present but empty value apart from an absent one.
    if (!FindValue("zel_gpu_drivers_url", format))
        return std::nullopt;
    return format;
}

int32_t ConfigView::LauncherVersion() const {
    return GetInt("launcher_version", 0);
}

int32_t ConfigView::LauncherSubVersion() const {
    return GetInt("launcher_sub_version", 0);
}

std::string ConfigView::LauncherDownloadUrl() const {
    return GetString("launcher_download_url");
}

bool ConfigView::FindMessage(const std::string& key, wxString& text) const {
    std::string utf8;
    // On a miss, text keeps whatever it held.
    if (!FindMessage(key, utf8))
        return false;
    text = wxString::FromUTF8(utf8.data(), utf8.size());
    return true;
}

std::string ConfigView::Message(const std::string& key) const {
    std::string text;
    return FindMessage(key, text) ? text : key;
}

wxString ConfigView::MessageString(const std::string& key) const {
    const std::string text = Message(key);
    return wxString::FromUTF8(text.data(), text.size());
}

bool ConfigView::LanguageNames(wxArrayString& names) const {
    bool appended = false;
    // Reads lang0 to lang6, so at most seven names, appending to what names already holds. A gap
    // ends the scan, so lang3 is ignored when lang2 is missing.
    for (int i = 0; i <= 6; ++i) {
        wxString name;
        if (!FindMessage("lang" + std::to_string(i), name))
            break;
        names.Add(name);
        appended = true;
    }
    return appended;
}

}  // namespace kv
