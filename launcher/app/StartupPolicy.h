#pragma once
#include "launcher/app/CommandLineOptions.h"
#include "launcher/steam/SteamSupport.h"
#include "launcher/services/PendingError.h"

#include <optional>
#include <string>
#include <vector>

namespace kv {

class ClientLink;

// What the launcher settles at its start, before its parts run: whether Steam
// started it (which decides its folders, its instance slot and whether it
// registers its URL schemes), where its arguments come from, which
// configuration it loads, and whether the folder of the client's pipes may be
// used. The application asks; the answers stay here.
class StartupPolicy {
public:
    // Starts Steam when its library lies in executableFolder; under Steam its
    // install folder replaces the default folders and the instance slot is 0.
    explicit StartupPolicy(std::string executableFolder);

    SteamState State() const { return steamState; }
    bool StartedBySteam() const { return steamState == SteamState::Started; }
    SteamSupport& Steam() { return steam; }

    // Makes the launcher the handler of its URL schemes, unless Steam started
    // it (Steam starts it itself). Whether that worked changes nothing.
    void RegisterUrlSchemes() const;

    // Steam's launch command line when Steam started the launcher with one;
    // else the bytes the program was started with, read as UTF-8 (the
    // toolkit's copies were decoded by the locale, which under "C" changes
    // them), or toolkitArguments when the system cannot tell them.
    CommandLineOptions Arguments(const std::vector<std::string>& toolkitArguments);

    // The configuration's address: the "--configURI" option, else the
    // built-in one on the configuration host.
    static std::string ConfigUri(const CommandLineOptions& options);

    // Makes the client link's sockets and their lock (ClientLink::Listen), in
    // the folder of the client's pipes. The fatal error when that folder
    // cannot be used (also when it lies too deep for this process's socket
    // paths) or the sockets or their lock cannot be made there, told as the
    // player sees it (headed by errorWord, the built-in "Error") with the
    // cause, which also goes to standard error; or nothing, the link listening.
    static std::optional<PendingError> OpenPipes(ClientLink& link, const std::string& errorWord);

private:
    SteamState StartSteam();

    std::string executableFolder;
    SteamSupport steam;
    SteamState steamState;
};

}  // namespace kv
