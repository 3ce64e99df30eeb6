/*
 * Answers the two requests handled before the toolkit starts: the help text and the version line,
 * written to the standard output. Requested picks the request only when it is the single argument.
 * Answer builds the matching text and writes it, and its result becomes the process exit code: 0
 * when everything was written and flushed, and 1 otherwise, with the reason on the standard error.
 */
#include "launcher/app/ProgramInfo.h"

#include "launcher/app/StartupPolicy.h"
#include "launcher/config/LauncherVersion.h"
#include "launcher/update/UpdateMessage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv {

ProgramInfo::Request ProgramInfo::Requested(int argc, const char* const* argv) {
    // Exactly one argument is required, so "--help" followed by anything else yields None and the
    // normal start goes ahead.
    if (argc != 2 || argv == nullptr || argv[1] == nullptr)
        return Request::None;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Request::Usage;
    if (std::strcmp(argv[1], "--version") == 0)
        return Request::Version;
    return Request::None;
}

// A single line: the program name, the readable form from LauncherVersionText, then the raw
// version and subversion joined by a dot in parentheses.
std::string ProgramInfo::VersionText() {
    return "kelvane-launcher " + LauncherVersionText(static_cast<uint32_t>(kLauncherVersion)) + " (" +
           std::to_string(kLauncherVersion) + "." + std::to_string(kLauncherSubVersion) + ")\n";
}

std::string ProgramInfo::UsageText() {
    // The default address comes from StartupPolicy for a default CommandLineOptions, so the help
    // shows what a start without --configURI would use.
    return "Usage: kelvane-launcher [--configURI URI] [--useAngle true|false|default]\n"
           "       kelvane-launcher -h | --help | --version\n"
           "\n"
           "The launcher of Kelvane: fetches the game's configuration document, downloads\n"
           "and checks the game's files, starts the game and serves it until it ends,\n"
           "ending with its exit code.\n"
           "\n"
           "  --configURI URI  where the configuration document comes from: an http://,\n"
           "                   https://, kv-launch:// (read as http://) or kv-launchs://\n"
           "                   (read as https://) address; $(NAME:DEFAULT) in it is filled\n"
           "                   from the preferences. Default:\n"
           "                   " +
           StartupPolicy::ConfigUri(CommandLineOptions()) +
           "\n"
           "  --useAngle MODE  the graphics mode for this and later starts: true\n"
           "                   (compatibility), false (normal) or default\n"
           "  -h, --help       this text (as the only argument)\n"
           "  --version        the launcher's version (as the only argument)\n"
           "Options are read in pairs of a name and its value; other arguments are ignored.\n"
           "\n"
           "Links: every start outside Steam makes the launcher the handler of kv-launch://\n"
           "and kv-launchs:// links for this user (the desktop entry\n"
           "${XDG_DATA_HOME:-~/.local/share}/applications/kelvane-launcher.desktop and\n"
           "${XDG_CONFIG_HOME:-~/.config}/mimeapps.list); a link starts it with\n"
           "--configURI LINK.\n"
           "\n"
           "Files:\n"
           "  ${XDG_DATA_HOME:-~/.local/share}/Corvell/launcher/\n"
           "      preferences.cfg, instance.lock and the game's files\n"
           "  ${XDG_CONFIG_HOME:-~/.config}/Corvell/\n"
           "      the game's settings\n"
           "  ${XDG_CONFIG_HOME:-~/.config}/Kelvane.conf\n"
           "      the game window's last position\n"
           "\n"
           "More: README.md and docs/running.md in the launcher's sources.\n";
}

int ProgramInfo::Answer(Request request) {
    const std::string text = request == Request::Version ? VersionText() : UsageText();
    // errno is cleared so that the reason printed after a short write or a failed flush comes from
    // this output, not from an earlier call.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "kelvane-launcher: cannot write to the standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace kv
