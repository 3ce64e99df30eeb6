#include "E2eGame.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kv {

namespace {

// LC_ALL is set empty so that it does not override LANGUAGE and LANG, which pick English.
const std::map<std::string, std::string> kEnglish{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};

// Bytes that compress somewhat, different for every seed.
std::string DataBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The state is a plain 32-bit value that wraps around on overflow, so each seed gives a
    // repeatable, different byte stream.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The bytes alternate in 512-byte blocks: i 0..511 take the full top byte of the state,
        // while i 512..1023 take 'a' plus the top 4 bits (16 letters), so every second block
        // compresses well.
        bytes[i] = static_cast<char>((i / 512) % 2 ? 'a' + (state >> 28) : state >> 24);
    }
    return bytes;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload, a folder that does not exist gives an empty list instead of a
    // throw.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ClientProgram() {
    return std::string(KV_BUILD_DIR) + "/tools/standin-client/standin-client";
}

}  // namespace

E2eGame::E2eGame() {
    std::filesystem::create_directories(FilesFolder());
    std::filesystem::create_directories(Home());
    std::error_code error;  // a missing client shows as a failed launch, not as a throw
    std::filesystem::copy_file(ClientProgram(), FilesFolder() + "/" + kBinaryName, error);
    // 512 KiB is 1024 blocks of 512 bytes, an even mix of both block kinds.
    PutFile("world.pak", DataBytes(512 * 1024, 1));
    PutFile("textures.pak", DataBytes(128 * 1024, 2));
    // The same path is what ClientRecord reads and ForgetClientRecord removes, so the client
    // writes its record where the test looks for it.
    SetClientParameter("record", folder / "client-record.txt");
}

E2eGame::~E2eGame() {
    StopServer();
}

void E2eGame::PutFile(const std::string& name, const std::string& bytes) {
    WriteWholeFile(FilesFolder() + "/" + name, bytes);
}

std::string E2eGame::ServedBytes(const std::string& name) const {
    std::string bytes;
    ReadWholeFile(FilesFolder() + "/" + name, bytes);
    return bytes;
}

std::vector<std::string> E2eGame::ServedNames() const {
    return Names(FilesFolder());
}

void E2eGame::SetClientParameter(const std::string& key, const std::string& value) {
    clientParameters[key] = value;
}

void E2eGame::AddDocumentLine(const std::string& line) {
    documentLines.push_back(line);
}

bool E2eGame::Serve(const std::vector<std::string>& flags) {
    std::string document = "title=Kelvane end-to-end\n";
    document += std::string("msg=err_save_file=") + E2eTexts::kSaveError + "\n";
    document += std::string("msg=err_downloading=") + E2eTexts::kDownloadError + "\n";
    document += std::string("msg=zel_bad_version=") + E2eTexts::kBadVersion + "\n";
    // clientParameters is a std::map, so the "param=" lines come out sorted by key, after the
    // fixed messages and before the lines added by AddDocumentLine.
    for (const auto& [key, value] : clientParameters)
        document += "param=" + key + "=" + value + "\n";
    for (const std::string& line : documentLines)
        document += line + "\n";
    const std::string path = folder / "document.txt";
    WriteWholeFile(path, document);
    std::vector<std::string> all = {"--client-files", FilesFolder(), "--binary-name", kBinaryName,
                                    "--config",       path,          "--config-utf8"};
    // Extra flags go after the client-files flags, so the fault options a test passes come last on
    // the server's command line.
    all.insert(all.end(), flags.begin(), flags.end());
    return StartServer(all);
}

// No client-files flags, binary name or "param=" lines are added; the document is served exactly
// as given.
bool E2eGame::ServeDocument(const std::string& document, const std::vector<std::string>& flags) {
    const std::string path = folder / "document.txt";
    WriteWholeFile(path, document);
    std::vector<std::string> all = {"--config", path};
    all.insert(all.end(), flags.begin(), flags.end());
    return StartServer(all);
}

bool E2eGame::StartServer(std::vector<std::string> flags) {
    // Any earlier server is stopped before the new one replaces it, and its port goes with it.
    StopServer();
    server = std::make_unique<StandinServer>();
    // https is read only here, so ServeHttpsToo affects only servers started after it is called.
    if (!server->Start(flags, https ? StandinServer::Tls::With : StandinServer::Tls::Without)) {
        error = server->Error();
        return false;
    }
    return true;
}

void E2eGame::StopServer() {
    if (server)
        server->Stop();
}

std::string E2eGame::ConfigUri() const {
    // Without a server the URI carries port 0.
    const int port = server ? server->HttpPort() : 0;
    return "kv-launch://127.0.0.1:" + std::to_string(port) + "/k=5/l=$(Language:0)/game_config.ws";
}

std::unique_ptr<LauncherProcess> E2eGame::Launch() {
    return Launch({"--configURI", ConfigUri()});
}

std::unique_ptr<LauncherProcess> E2eGame::LaunchWithQuery(const std::string& query) {
    return Launch({"--configURI", ConfigUri() + "?" + query});
}

std::unique_ptr<LauncherProcess> E2eGame::Launch(const std::vector<std::string>& arguments) {
    return std::make_unique<LauncherProcess>(Home(), arguments, kEnglish);
}

std::unique_ptr<LauncherProcess> E2eGame::Launch(const std::vector<std::string>& arguments,
                                                 const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> all = kEnglish;
    // std::map::insert keeps keys that already exist, so the English locale variables win over the
    // same names in environment.
    all.insert(environment.begin(), environment.end());
    return std::make_unique<LauncherProcess>(Home(), arguments, all);
}

std::string E2eGame::InstallFolder() const {
    return LauncherProcess::DataHome(Home()) + "/Corvell/launcher";
}

std::string E2eGame::UserFolder() const {
    return LauncherProcess::ConfigHome(Home()) + "/Corvell";
}

std::vector<std::string> E2eGame::InstalledNames() const {
    return Names(InstallFolder());
}

std::vector<std::string> E2eGame::StrayInstalledNames() const {
    // Served names plus the launcher's own two files; anything else in the install folder counts
    // as stray.
    std::vector<std::string> expected = ServedNames();
    expected.push_back("instance.lock");
    expected.push_back("preferences.cfg");
    std::vector<std::string> stray;
    for (const std::string& name : InstalledNames()) {
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            stray.push_back(name);
    }
    return stray;
}

std::string E2eGame::InstalledBytes(const std::string& name) const {
    std::string bytes;
    ReadWholeFile(InstallFolder() + "/" + name, bytes);
    return bytes;
}

size_t E2eGame::FileRequests(const std::string& name) const {
    if (!server)
        return 0;
    size_t count = 0;
    for (const std::string& line : server->LogLines()) {
        // Only client-file requests count; the document request is skipped.
        if (line.find("/client?") == std::string::npos)
            continue;
        // The trailing "&" stops "world.pak" from also matching a longer name that begins with it;
        // an empty name counts every client-file request.
        if (name.empty() || line.find("fileName=" + name + "&") != std::string::npos)
            ++count;
    }
    return count;
}

E2eGame::FatalEnd E2eGame::AnswerFatalBox(LauncherProcess& launcher) {
    FatalEnd end;
    end.boxShown = launcher.DismissErrorBox(kLaunchMs);
    end.boxes = end.boxShown ? 1 : 0;
    constexpr int kBoxPatienceMs = 3000;
    // After each box, the launcher gets 3 s to end; if it is still running, one more box is
    // answered, up to 5 in all. When the launcher ends after its first box, boxes stays 1. If no
    // box appeared, the loop never runs and ended stays false.
    while (end.boxShown && !(end.ended = launcher.WaitForExit(kBoxPatienceMs, end.status)) && end.boxes < 5) {
        if (!launcher.DismissErrorBox(kBoxPatienceMs))
            break;
        ++end.boxes;
    }
    // A launcher still running after its boxes, or one that showed none, gets a last kLaunchMs to
    // end.
    if (!end.ended)
        end.ended = launcher.WaitForExit(kLaunchMs, end.status);
    end.text = launcher.FatalText();
    return end;
}

bool E2eGame::WaitForPath(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowMs);
    // Polls every 20 ms; a path that is already there returns true at once.
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void E2eGame::ForgetClientRecord() {
    // Once the file is removed, ClientRecord returns nothing until the client writes a new record,
    // because reading a missing file gives no lines.
    std::remove((folder / "client-record.txt").c_str());
}

std::vector<std::string> E2eGame::ClientRecord() const {
    std::vector<std::string> lines;
    std::ifstream in(folder / "client-record.txt");
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

}  // namespace kv
