// The stand-in for the maker's servers: see ServerUsage for what it does.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "tools/standin-server/MakerSite.h"
#include "tools/standin-server/SelfSignedCertificate.h"
#include "tools/standin-server/ServerOptions.h"

namespace kv {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "standin-server: %s\n", message.c_str());
    return 1;
}

void Route(httplib::Server& server, MakerSite& site) {
    auto handler = [&site](const httplib::Request& request, httplib::Response& response) {
        site.Handle(request, response);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    // Room for many held connections at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
}

// Binds to 127.0.0.1 on the given port, or an ephemeral one for 0; the port or -1.
int Bind(httplib::Server& server, int port) {
    if (port == 0)
        return server.bind_to_any_port("127.0.0.1");
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

// A stop before the listener's loop has begun would be lost (the loop would then
// run on), so the stop waits for it, for at most a few seconds.
void StopWhenListening(httplib::Server& server) {
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.stop();
}

// Blocks until SIGINT or SIGTERM arrives or, unless ignored, standard input ends.
void WaitForStop(const sigset_t& stopSignals, bool ignoreStdin) {
    int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    pollfd entries[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    nfds_t count = ignoreStdin ? 1 : 2;
    for (;;) {
        if (poll(entries, count, -1) < 0)
            continue;
        if (entries[0].revents != 0)
            break;
        if (count == 2 && entries[1].revents != 0) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    close(signals);
}

}  // namespace

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    ServerOptions options;
    std::string error;
    if (!ParseServerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "standin-server: %s\nstandin-server --help lists the flags.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ServerUsage(), stdout);
        return 0;
    }

    // Blocked before any thread starts, so only the wait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (!options.makeCertDir.empty()) {
        if (!MakeSelfSignedCertificate(options.makeCertDir, error))
            return Fail(error);
        options.certFile = options.makeCertDir + "/cert.pem";
        options.keyFile = options.makeCertDir + "/key.pem";
    }
    MakerSite site(options);
    if (!site.Load(error))
        return Fail(error);

    httplib::Server http;
    Route(http, site);
    int httpPort = Bind(http, options.httpPort);
    if (httpPort < 0)
        return Fail("cannot listen for http on 127.0.0.1");

    std::unique_ptr<httplib::SSLServer> https;
    int httpsPort = 0;
    if (options.ServesHttps()) {
        https = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
        if (!https->is_valid())
            return Fail("cannot use the certificate " + options.certFile + " with the key " + options.keyFile);
        Route(*https, site);
        httpsPort = Bind(*https, options.httpsPort);
        if (httpsPort < 0)
            return Fail("cannot listen for https on 127.0.0.1");
    }
    site.SetBaseUrls("http://127.0.0.1:" + std::to_string(httpPort),
                     httpsPort ? "https://127.0.0.1:" + std::to_string(httpsPort) : std::string());

    std::thread httpThread([&] { http.listen_after_bind(); });
    std::thread httpsThread;
    if (https)
        httpsThread = std::thread([&] { https->listen_after_bind(); });

    std::printf("http=%d https=%d\n", httpPort, httpsPort);
    std::fflush(stdout);

    WaitForStop(stopSignals, options.ignoreStdin);

    site.Stop();
    StopWhenListening(http);
    if (https)
        StopWhenListening(*https);
    httpThread.join();
    if (httpsThread.joinable())
        httpsThread.join();
    return 0;
}
