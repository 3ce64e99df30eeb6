#include "launcher/update/ChangeLog.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kv {

namespace {

std::string TextOf(const nlohmann::json& value) {
    if (value.is_string())
        return value.get<std::string>();
    // Invalid UTF-8 cannot be in a parsed document, so dumping cannot throw;
    // it recurses per level, no deeper than kMaxChangeLogDepth.
    return value.dump();
}

// The length of the UTF-8 sequence that starts with this byte (a stray
// continuation byte counts alone).
size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

constexpr const char* kCutMark = "\xE2\x80\xA6";  // "…"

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
    // The parser itself keeps its nesting in a list, not on the stack; a value
    // that opens too deep is left out of the tree, and the document refused.
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::array_start ||
                           event == nlohmann::json::parse_event_t::object_start;
        if (opens && depth >= kMaxChangeLogDepth)
            tooDeep = true;
        return !tooDeep;
    };
    // No exceptions: a broken document gives a discarded value.
    const nlohmann::json root = nlohmann::json::parse(text, text + size, limitDepth, false, true);
    if (tooDeep || root.is_discarded() || !root.is_array())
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

std::string CellText(const std::string& text, size_t maxChars, size_t maxLineChars) {
    std::string shown;
    shown.reserve(std::min(text.size(), maxChars * 4) + 8);
    size_t chars = 0, lineChars = 0, run = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const char c = text[at];
        if (chars == maxChars) {
            shown += kCutMark;
            break;
        }
        if (c == '\n') {
            lineChars = run = 0;
        } else if (lineChars == maxLineChars) {
            shown += kCutMark;  // the rest of this line is left out
            const size_t end = text.find('\n', at);
            at = end == std::string::npos ? text.size() : end;
            continue;
        } else {
            if (run == kLongestUnbrokenRun && c != ' ' && c != '\t') {
                shown += '\n';
                run = 0;
            }
            run = c == ' ' || c == '\t' ? 0 : run + 1;
            ++lineChars;
        }
        shown.append(text, at, length);
        ++chars;
        at += length;
    }
    return shown;
}

int CommentsColumnWidth(int dateColumnWidth, int rowLabelWidth) {
    constexpr int kColumns = 2;
    const int width = 525 + 3 * kColumns - dateColumnWidth - rowLabelWidth;
    return std::max(width, kMinCommentsWidth);
}

}  // namespace kv
