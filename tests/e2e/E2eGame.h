#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/LauncherProcess.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

namespace kv {

// One game for an end-to-end run of the real launcher: a folder of client files
// (the stand-in client under the binary name, and data files) that the stand-in
// server serves in its client-files mode, the rest of the configuration
// document, and the player's home folder (HOME and the XDG folders), all in one
// temporary folder.
//
//   E2eGame game;
//   game.SetClientParameter("exitcode", "42");
//   ASSERT_TRUE(game.Serve()) << game.Error();
//   auto launcher = game.Launch();
//   ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
class E2eGame {
public:
    // Patience for one whole launch, from start to the launcher's end: a cap
    // for a busy machine, not a figure any launch should come near.
    static constexpr int kLaunchMs = 90000;
    // Patience for one window, box or record line to appear once the launch
    // is under way: a cap as well.
    static constexpr int kWindowMs = 60000;
    static constexpr const char* kBinaryName = "kelvane_client";

    E2eGame();
    ~E2eGame();
    E2eGame(const E2eGame&) = delete;
    E2eGame& operator=(const E2eGame&) = delete;

    // The client files: the stand-in client and two data files are there from
    // the start; a test adds, replaces or removes files before Serve.
    std::string FilesFolder() const { return folder / "files"; }
    void PutFile(const std::string& name, const std::string& bytes);
    std::string ServedBytes(const std::string& name) const;
    std::vector<std::string> ServedNames() const;

    // "param=" lines: what the stand-in client acts out.
    void SetClientParameter(const std::string& key, const std::string& value);
    // Any other line of the configuration document.
    void AddDocumentLine(const std::string& line);

    // Starts the server on the files folder, with extra server flags (faults).
    bool Serve(const std::vector<std::string>& flags = {});
    // Starts the server with this document alone (no client-files mode), for
    // documents a real server would never send.
    bool ServeDocument(const std::string& document, const std::vector<std::string>& flags = {});
    // Later servers listen for https too, with a certificate of their own.
    void ServeHttpsToo() { https = true; }
    // Ends the server; a later Serve starts a new one (on another port).
    void StopServer();
    StandinServer& Server() { return *server; }
    const std::string& Error() const { return error; }

    // kv-launch://127.0.0.1:PORT/k=5/l=$(Language:0)/game_config.ws
    std::string ConfigUri() const;
    // The launcher with "--configURI ConfigUri()" (or the arguments given), in
    // English, in this game's home.
    std::unique_ptr<LauncherProcess> Launch();
    std::unique_ptr<LauncherProcess> Launch(const std::vector<std::string>& arguments);
    // The same with more environment variables.
    std::unique_ptr<LauncherProcess> Launch(const std::vector<std::string>& arguments,
                                            const std::map<std::string, std::string>& environment);
    // The same with a query on the configuration URI ("a=1&b=2"): its pairs
    // reach the client after the document's, so they override its parameters.
    std::unique_ptr<LauncherProcess> LaunchWithQuery(const std::string& query);

    std::string Home() const { return folder / "home"; }
    // Holds preferences.cfg, instance.lock and the installed client files.
    std::string InstallFolder() const;
    std::string UserFolder() const;
    // Every name in the install folder.
    std::vector<std::string> InstalledNames() const;
    // Names in the install folder that are neither a served file nor the
    // launcher's own preferences.cfg and instance.lock: temporary or
    // half-written files, probes left behind.
    std::vector<std::string> StrayInstalledNames() const;
    std::string InstalledBytes(const std::string& name) const;

    // Client-file requests the server has logged, for one name or for all.
    size_t FileRequests(const std::string& name = "") const;
    // The stand-in client's record: its arguments ("args [a] [b] ..."), then
    // one line per message it received; empty when it never ran.
    std::vector<std::string> ClientRecord() const;
    void ForgetClientRecord();

    // How a launch that meets a fatal error ends: its box is answered as a
    // player would (Return), and so is any further box, until the launcher ends.
    struct FatalEnd {
        bool boxShown = false;
        int boxes = 0;  // boxes answered: a second one would be a fault
        bool ended = false;
        int status = -1;
        std::string text;  // the last box's text
    };
    static FatalEnd AnswerFatalBox(LauncherProcess& launcher);
    // Waits until something is at path (a launcher's socket, say); false when
    // nothing came within kWindowMs.
    static bool WaitForPath(const std::string& path);

private:
    bool StartServer(std::vector<std::string> flags);

    TempDir folder;
    std::unique_ptr<StandinServer> server;
    std::map<std::string, std::string> clientParameters;
    std::vector<std::string> documentLines;
    std::string error;
    bool https = false;
};

// Lines of the configuration document every game carries: the texts the
// launcher shows, so tests can compare message boxes with them.
namespace E2eTexts {
inline constexpr const char* kSaveError = "The game files could not be saved.";
inline constexpr const char* kDownloadError = "The game files could not be downloaded.";
inline constexpr const char* kBadVersion = "This game client is newer than the launcher.";
inline constexpr const char* kConfigLoadError =
    "There was an error loading the game configuration from the website.\n"
    "If you have a firewall, check that this program is allowed to access the Internet.";
inline constexpr const char* kInvalidUri = "Invalid --configURI setting";
}  // namespace E2eTexts

}  // namespace kv
