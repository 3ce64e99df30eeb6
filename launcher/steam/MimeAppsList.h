#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// "mimeapps.list" names the default application of each MIME type in its
// "[Default Applications]" section.
inline constexpr const char* kDefaultApplicationsSection = "[Default Applications]";

// The file's text with each key of defaults set to its value in the
// "[Default Applications]" section (made at the end when missing): a key
// already there is replaced where it stands (a repeat of it goes), a missing
// one is added after the section's last entry. Every other line, section and
// comment stays as it was, line ends included; new lines take the file's
// line end (CRLF when its first line has one). Nothing changes when every key
// already has its value.
std::string MergeDefaultApplications(std::string_view text,
                                     const std::vector<std::pair<std::string, std::string>>& defaults);

}  // namespace kv
