#pragma once
#include <string>
#include <string_view>

namespace kv {

// The desktop entry that makes the launcher the handler of its URL schemes:
// opening a link of either scheme runs the launcher with "--configURI" and the
// link as one argument.

// The entry's file name, under the data home's "applications" folder.
inline constexpr const char* kDesktopEntryName = "kelvane-launcher.desktop";
// Our two URL schemes, as the desktop's MIME types.
inline constexpr const char* kLaunchSchemeType = "x-scheme-handler/kv-launch";
inline constexpr const char* kLaunchsSchemeType = "x-scheme-handler/kv-launchs";

// True when the path can stand in an Exec line: UTF-8 without "%" or a
// control character (the desktop would drop such an entry, or misread it).
bool DesktopExecSafe(std::string_view path);

// One argument of an Exec line as the desktop-entry rules quote it: in double
// quotes, with '"', '`', '$' and '\' escaped by a backslash, and then every
// backslash doubled once more as the string value of the key file requires.
std::string QuoteDesktopExecArgument(std::string_view argument);

// The whole entry for the launcher at executablePath (DesktopExecSafe first).
std::string DesktopEntryText(std::string_view executablePath);

}  // namespace kv
