#include "launcher/update/ChangeLog.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kv {

namespace {

std::string TextOf(const nlohmann::json& value) {
    if (value.is_string())
        return value.get<std::string>();
    // Invalid UTF-8 cannot be in a parsed document, so dumping cannot throw.
    return value.dump();
}

std::string JoinedChanges(const nlohmann::json& changes) {
    std::string joined;
    for (const nlohmann::json& item : changes) {
        if (!joined.empty())
            joined += '\n';
        joined += TextOf(item);
    }
    return joined;
}

}  // namespace

std::optional<ChangeLog> ReadChangeLog(const uint8_t* bytes, size_t size) {
    if (size > kMaxChangeLogBytes)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(bytes);
    // No exceptions: a broken document gives a discarded value.
    const nlohmann::json root = nlohmann::json::parse(text, text + size, nullptr, false, true);
    if (root.is_discarded() || !root.is_array())
        return std::nullopt;
    ChangeLog log;
    log.rowCount = root.size();
    const nlohmann::json null;
    for (const nlohmann::json& element : root) {
        if (!element.is_object())
            continue;
        const auto changes = element.find("changes");
        if (changes == element.end() || !changes->is_array())
            continue;
        const auto version = element.find("version");
        const auto date = element.find("date");
        log.rows.push_back({TextOf(version != element.end() ? *version : null),
                            TextOf(date != element.end() ? *date : null), JoinedChanges(*changes)});
    }
    return log;
}

int CommentsColumnWidth(int dateColumnWidth, int rowLabelWidth) {
    constexpr int kColumns = 2;
    const int width = 525 + 3 * kColumns - dateColumnWidth - rowLabelWidth;
    return std::max(width, kMinCommentsWidth);
}

}  // namespace kv
