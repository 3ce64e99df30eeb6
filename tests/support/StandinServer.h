#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kv {

// Runs the stand-in server program for one test: on ephemeral ports of
// 127.0.0.1, with a temporary folder of its own for the request log, the
// certificate and any fixtures the test writes (Folder()).
//
//   StandinServer server;
//   ASSERT_TRUE(server.Start({"--config", path}, StandinServer::Tls::With)) << server.Error();
//   request.Start(server.HttpUrl("/k=5/l=0/game_config.ws").c_str(), "");
class StandinServer {
public:
    enum class Tls { Without, With };

    StandinServer() = default;
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Starts the program with flags, adding --log (and --make-cert with TLS),
    // and reads its ports. False with a message in Error() when it fails.
    bool Start(const std::vector<std::string>& flags, Tls tls = StandinServer::Tls::Without);
    // Closes its standard input, which ends it; kills it when it lingers.
    // Returns its exit status (-1 when it had to be killed or never ran).
    int Stop();

    // How long Start waits for the ports at most (2 minutes unless set): the
    // server packs and signs every client file first, which takes a while on a
    // busy machine.
    void SetStartPatience(std::chrono::milliseconds patience) { startPatience = patience; }

    int HttpPort() const { return httpPort; }
    int HttpsPort() const { return httpsPort; }
    std::string HttpUrl(const std::string& pathAndQuery) const;
    std::string HttpsUrl(const std::string& pathAndQuery) const;
    // The self-signed certificate to trust for https (made at start).
    std::string CertificateFile() const { return folder / "cert.pem"; }
    const std::string& Folder() const { return folder.Path(); }
    std::string LogFile() const { return folder / "requests.log"; }
    const std::string& Error() const { return error; }

    // "METHOD TARGET STATUS" per request, in arrival order.
    std::vector<std::string> LogLines() const;
    // Waits (bounded) until the log has at least count lines.
    bool WaitForLogLines(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    static std::string ProgramPath();

private:
    bool ReadPortLine(int descriptor);

    TempDir folder;
    pid_t pid = -1;
    int pidDescriptor = -1;
    int stdinWriter = -1;
    int httpPort = 0;
    int httpsPort = 0;
    std::string error;
    std::chrono::milliseconds startPatience{std::chrono::minutes(2)};
};

}  // namespace kv
