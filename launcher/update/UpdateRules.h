#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// Where the self-update may take its setup program from, and how it is started.
// Downloaded code runs with the player's rights, so only the maker's own https
// servers (or a local file that such a document names) may provide it.

// The setup program's file name, in the update folder and on the command line.
constexpr const char* kSetupFileName = "Kelvane-Setup.exe";
// The only content type a setup program is taken with.
constexpr const char* kSetupContentType = "application/octet-stream";

// True when url is https with a host on the maker's domain: the only kind of
// place the self-update trusts.
bool IsMakersHttpsUrl(const std::string& url);

// True when what a transfer brought came from the maker: every place it asked
// (HttpRequest::Hops, the requested URL first, where it ended last) is https on
// the maker's domain, so neither a redirect nor plain text had a hand in it.
// A configuration document may offer an update only so, and a setup program
// is kept only so.
bool CameOverMakersHttps(const std::vector<std::string>& hops);

enum class SetupSourceKind { Refused, Download, LocalFile };

struct SetupSource {
    SetupSourceKind kind = SetupSourceKind::Refused;
    std::string location;  // the URL to fetch, or the local path
};

// The setup program named by "launcher_download_url" (configured; the default
// URL when it is empty): a path after an exact, case-sensitive "file:", or an
// https URL on the maker's domain (which its redirects must keep to); anything
// else is refused.
SetupSource ChooseSetupSource(const std::string& configured, const std::string& defaultUrl);

// The setup program's command line as the installer expects it, "NAME /SP- ..."
// cut to at most kSetupCommandTextMax characters (what is shown and logged).
std::string SetupCommandText();
constexpr size_t kSetupCommandTextMax = 255;
// The same as the argument vector it is started with (the bare name first).
std::vector<std::string> SetupArguments();

}  // namespace kv
