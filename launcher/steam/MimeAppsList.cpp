/*
 * Rewrites the text of a mimeapps.list so that its default-applications section holds the given
 * key values, keeping every other line byte for byte. The text is split into lines that keep their
 * own line ends. These are walked once, tracking whether the first matching section is open, and
 * copied out with our keys replaced where they stand. placed records which defaults have been
 * written. The rest go after the section's last non-blank line, or into a new section appended at
 * the end.
 */
#include "launcher/steam/MimeAppsList.h"

#include <algorithm>

namespace kv {

namespace {

struct Line {
    std::string_view body;  // without its line end
    std::string_view end;   // "\n", "\r\n", or "" or "\r" for a last line without "\n"
};

// Splits on LF only; a CR before it, or at the very end, moves into end. For example, "a\r\nb\r"
// gives {a, "\r\n"} and {b, "\r"}. Text that ends in "\n" yields no empty last line.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        std::string_view end = newline == std::string_view::npos ? "" : "\n";
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
            end = end.empty() ? "\r" : "\r\n";
        }
        lines.push_back({line, end});
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsSectionHeader(std::string_view line) {
    return Trimmed(line).starts_with('[');
}

// The key of an entry line; empty for a comment, a blank or a header.
std::string_view KeyOf(std::string_view line) {
    const std::string_view trimmed = Trimmed(line);
    const size_t equals = trimmed.find('=');
    // The comment test runs on trimmed text, so an indented "#" line counts as a comment too.
    if (trimmed.empty() || trimmed.front() == '#' || equals == std::string_view::npos)
        return {};
    return Trimmed(trimmed.substr(0, equals));
}

// What ends the file's last line, which had no "\n", before something follows
// it: a lone CR at its end becomes CRLF.
std::string LineEndAfter(char last, const std::string& newline) {
    // A trailing lone CR becomes CRLF by adding only "\n"; any other last character gets the
    // file's newline.
    return last == '\r' ? "\n" : newline;
}

}  // namespace

std::string MergeDefaultApplications(std::string_view text,
                                     const std::vector<std::pair<std::string, std::string>>& defaults) {
    const std::vector<Line> lines = SplitLines(text);
    // The first line's end decides the end of every added line; empty text uses LF.
    const std::string newline = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
    std::vector<bool> placed(defaults.size(), false);
    // Appends each default not yet placed and then marks all of them placed, so a second call adds
    // nothing.
    auto missingEntries = [&] {
        std::string added;
        for (size_t i = 0; i < defaults.size(); ++i) {
            if (!placed[i])
                added += defaults[i].first + "=" + defaults[i].second + newline;
            placed[i] = true;
        }
        return added;
    };

    std::string out;
    bool inSection = false;
    bool sectionSeen = false;
    size_t sectionEnd = 0;  // where the section's missing keys go: after its last entry
    for (const Line& line : lines) {
        if (IsSectionHeader(line.body)) {
            // Only the first header equal to the section name opens it; a later duplicate section
            // is copied untouched.
            inSection = !sectionSeen && Trimmed(line.body) == kDefaultApplicationsSection;
            sectionSeen = sectionSeen || inSection;
        } else if (inSection) {
            const std::string_view key = KeyOf(line.body);
            const auto ours = std::find_if(defaults.begin(), defaults.end(),
                                           [&](const auto& pair) { return !key.empty() && pair.first == key; });
            if (ours != defaults.end()) {
                const size_t i = static_cast<size_t>(ours - defaults.begin());
                // Only the first occurrence is rewritten, keeping that line's own end; later
                // repeats of the key are dropped.
                if (!placed[i])  // a repeat of the key goes
                    out += defaults[i].first + "=" + defaults[i].second + std::string(line.end);
                placed[i] = true;
                sectionEnd = out.size();
                continue;
            }
        }
        out.append(line.body);
        out.append(line.end);
        // A blank line does not move sectionEnd, so added keys land before the blank lines that
        // separate sections.
        if (inSection && !Trimmed(line.body).empty())
            sectionEnd = out.size();
    }
    if (sectionSeen) {
        std::string added = missingEntries();
        // sectionEnd is at least the end of the header, so sectionEnd - 1 is valid. A line end is
        // added first when that last line had no "\n".
        if (!added.empty() && out[sectionEnd - 1] != '\n')
            added.insert(0, LineEndAfter(out[sectionEnd - 1], newline));
        out.insert(sectionEnd, added);
        return out;
    }
    // With no section, an unterminated last line is closed and a blank line is added. For example,
    // "[A]\nx=1" with {k, v} becomes "[A]\nx=1\n\n[Default Applications]\nk=v\n".
    if (!out.empty() && !out.ends_with('\n'))
        out += LineEndAfter(out.back(), newline);
    if (!out.empty())
        out += newline;
    out += kDefaultApplicationsSection + newline + missingEntries();
    return out;
}

}  // namespace kv
