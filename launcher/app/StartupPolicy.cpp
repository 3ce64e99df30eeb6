#include "launcher/app/StartupPolicy.h"

#include "launcher/client/ClientLink.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/InstanceLock.h"
#include "launcher/steam/UrlProtocols.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/platform/PipeSocket.h"

#include "BuildConfig.h"

#include <cerrno>
#include <cstdio>

namespace kv {

namespace {

constexpr const char* kDefaultConfigPath = "/k=5/l=$(Language:0)/game_config.ws";

ArgumentList EightBitArguments(const std::vector<std::string>& arguments) {
    ArgumentList converted;
    for (const std::string& raw : arguments)
        converted.push_back(CommandLineOptions::Utf8ToEightBit(raw));
    return converted;
}

// Why the folder of the client's pipes cannot be used (0: it can), and the folder.
int PipeFolderProblem(std::string& folder) {
    const int problem = PipeSocket::RuntimeFolderProblem(folder);
    if (problem != 0)
        return problem;
    // Too deep a folder takes the sockets' paths past the system's limit: the
    // game could never connect, and would end without a word.
    for (const std::string& path : ClientLink::SocketPaths(CurrentProcessId()))
        if (!PipeSocket::FitsAddress(path))
            return ENAMETOOLONG;
    return 0;
}

// A folder someone else made or can write would let them in on the
// conversation with the game: it is never used, and the player is told why.
std::string SharedFolderLine(int problem) {
    return problem == EPERM || problem == EACCES || problem == ELOOP
               ? "\nThe folder of the game's pipes must be a folder of this user alone."
               : "";
}

PendingError PipeFolderError(const std::string& errorWord, const std::string& folder, int problem,
                             const std::string& extraLine) {
    return {.messageKey = errorWord + ": " + folder + extraLine,
            .fatalCode = FatalCode::FolderNotWritable,
            .errorPair = ErrorPair::FromErrno(problem)};
}

}  // namespace

StartupPolicy::StartupPolicy(std::string executableFolder)
    : executableFolder(std::move(executableFolder)), steam(this->executableFolder), steamState(StartSteam()) {}

SteamState StartupPolicy::StartSteam() {
    if (!SteamDllPresent(executableFolder))
        return SteamState::NoLibrary;
    if (!steam.Init()) {
        if (const std::string reason = steam.LoadError(); !reason.empty())
            std::fprintf(stderr, "kelvane-launcher: Steam's library: %s\n", reason.c_str());
        return SteamState::Failed;
    }
    SetSteamInstallFolder(steam.AppInstallDir());
    ProcessInstanceLock().SetSteamMode(true);
    return SteamState::Started;
}

void StartupPolicy::RegisterUrlSchemes() const {
    if (!StartedBySteam())
        RegisterUrlProtocols();
}

CommandLineOptions StartupPolicy::Arguments(const std::vector<std::string>& toolkitArguments) {
    if (StartedBySteam()) {
        // Steam's launch command line holds the options, when it holds any.
        if (const std::string line = steam.LaunchCommandLine(); !line.empty())
            return CommandLineOptions(SplitCommandLine(line.c_str()));
    }
    const std::vector<std::string> started = StartArguments();
    return CommandLineOptions(EightBitArguments(started.empty() ? toolkitArguments : started));
}

std::string StartupPolicy::ConfigUri(const CommandLineOptions& options) {
    std::string uri = options.Get("--configURI");
    if (uri.empty())
        uri = std::string("https://") + KV_CONFIG_HOST + kDefaultConfigPath;
    return uri;
}

std::optional<PendingError> StartupPolicy::OpenPipes(ClientLink& link, const std::string& errorWord) {
    std::string folder;
    int problem = PipeFolderProblem(folder);
    const std::string extraLine = SharedFolderLine(problem);
    // A read-only folder, one out of room or inodes, or no descriptor left for
    // the lock: the game would be fetched and started only to find no socket
    // and end without a word.
    if (problem == 0)
        problem = link.Listen();
    if (problem == 0)
        return std::nullopt;
    // The box's line on standard error names the folder and the cause.
    return PipeFolderError(errorWord, folder, problem, extraLine);
}

}  // namespace kv
