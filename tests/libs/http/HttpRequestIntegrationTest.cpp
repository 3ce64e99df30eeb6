#include "libs/http/HttpRequest.h"
#include "libs/http/HttpBodySink.h"
#include "libs/http/TransferFrame.h"
#include "libs/http/TransferProgram.h"
#include "libs/http/TransferSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/ChildPrograms.h"
#include "support/ProcessMaps.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"
#include "support/CaseName.h"

namespace kv {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string ConfigText = "binary_name=client\nbinary_count=1\nmsg=title=caf\xE9\n";
const char ConfigType[] = "text/plain; charset=ISO-8859-1";
// Has a query string, which must appear unchanged in the server's log line.
const char ConfigPath[] = "/k=5/l=0/game_config.ws?binaryType=2";

// libcurl's results the tests expect by number.
constexpr int32_t kCurlUnsupportedProtocol = 1;
constexpr int32_t kCurlPartialFile = 18;
constexpr int32_t kCurlTooManyRedirects = 47;
// Both libcurl's own time-outs and the deadline held over a silent or stopped transfer program end
// with 28.
constexpr int32_t kCurlTimedOut = 28;
// Cancel, the stall time-out and a cancel just before Start all end with 42, which is not counted
// as a time-out.
constexpr int32_t kCurlAborted = 42;
constexpr int32_t kCurlGotNothing = 52;

// Turns a received body into a string so it can be compared with ConfigText.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class HttpRequestTest : public ::testing::Test {
protected:
    // Starts the stand-in with the configuration document and extra flags.
    void Serve(std::vector<std::string> flags = {}, StandinServer::Tls tls = StandinServer::Tls::Without) {
        std::string config = server.Folder() + "/config.txt";
        ASSERT_TRUE(WriteWholeFile(config, ConfigText));
        // The configuration flag goes first, and the caller's flags follow it.
        flags.insert(flags.begin(), {"--config", config});
        ASSERT_TRUE(server.Start(flags, tls)) << server.Error();
    }

    // Runs a request to its end (bounded) and gives the time it took.
    Clock::duration Run(HttpRequest& request, const std::string& url, const char* body = "") {
        // The clock covers both Start and Wait, so a time-out test can bound the elapsed time from
        // both sides.
        auto start = Clock::now();
        // EXPECT rather than ASSERT, so the caller still gets its duration and can check the
        // request's final state.
        EXPECT_TRUE(request.Start(url.c_str(), body));
        EXPECT_TRUE(request.Wait(20s)) << url;
        return Clock::now() - start;
    }

    StandinServer server;
};

}  // namespace

TEST_F(HttpRequestTest, GetsDocumentWithItsContentType) {
    Serve();
    HttpRequest request;
    // A request never started is Idle.
    EXPECT_EQ(request.State(), RequestState::Idle);
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(request.ResponseCode(), 200);
    EXPECT_EQ(request.ResultCode(), 0);
    EXPECT_EQ(request.ContentType(), ConfigType);
    EXPECT_EQ(Text(request.Body()), ConfigText);
    EXPECT_EQ(request.BytesReceived(), ConfigText.size());
    // BytesExpected is the length that the server announced.
    EXPECT_EQ(request.BytesExpected(), ConfigText.size());
    EXPECT_NE(request.HeaderBytes().find("HTTP/1.1 200"), std::string::npos);
    EXPECT_EQ(request.ErrorText(), "");
    // Each log line is the method, the path with its query, and the status.
    EXPECT_EQ(server.LogLines(), std::vector<std::string>{std::string("GET ") + ConfigPath + " 200"});
}

TEST_F(HttpRequestTest, BodyMakesAPost) {
    Serve();
    HttpRequest request;
    // A non-empty body makes the request a POST.
    Run(request, server.HttpUrl("/game_config.ws"), "a=1");
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(server.LogLines(), std::vector<std::string>{"POST /game_config.ws 200"});
}

TEST_F(HttpRequestTest, ExtraZeroBytesFollowABodyWithContentType) {
    Serve();
    HttpRequest request;
    request.extraZeroBytes = 3;
    Run(request, server.HttpUrl("/game_config.ws"));
    // The three zero bytes are appended after the received body and are not part of what the
    // server sent.
    EXPECT_EQ(Text(request.Body()), ConfigText + std::string(3, '\0'));
}

TEST_F(HttpRequestTest, NotFoundFailsAndKeepsTheErrorPage) {
    Serve();
    HttpRequest request;
    Run(request, server.HttpUrl("/missing"));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResponseCode(), 404);
    EXPECT_EQ(request.ResultCode(), 0);
    EXPECT_NE(Text(request.Body()).find("404"), std::string::npos);
    // A failed answer reports no content type.
    EXPECT_EQ(request.ContentType(), "");
}

struct FaultCase {
    const char* name;
    std::vector<std::string> flags;
    RequestState state;
    int32_t responseCode;
    int32_t resultCode;
    const char* contentType;
};

// Lets the test framework name a case by its name field.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class HttpRequestFaultTest : public HttpRequestTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HttpRequestFaultTest, EndsAsTheServerAnswers) {
    const FaultCase& c = GetParam();
    Serve(c.flags);
    HttpRequest request;
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), c.state);
    EXPECT_EQ(request.ResponseCode(), c.responseCode);
    EXPECT_EQ(request.ResultCode(), c.resultCode);
    EXPECT_EQ(request.ContentType(), c.contentType);
    // ErrorText is "Error" exactly when the transfer itself failed (a non-zero result code). An
    // HTTP error status leaves it empty.
    EXPECT_EQ(request.ErrorText(), c.resultCode ? "Error" : "");
    EXPECT_FALSE(request.TimedOut());
}

// A 503 fails with result 0, and another content type still completes. A closed connection ends
// with 52 and a body truncated after 7 bytes with 18. A fault matched to no path leaves the
// document served normally.
INSTANTIATE_TEST_SUITE_P(
    Faults, HttpRequestFaultTest,
    ::testing::Values(FaultCase{"ServerError", {"--status", "503"}, RequestState::Failed, 503, 0, ""},
                      FaultCase{
                          "OtherContentType", {"--content-type", "text/html"}, RequestState::Done, 200, 0, "text/html"},
                      FaultCase{"ClosedConnection", {"--close"}, RequestState::Failed, 0, kCurlGotNothing, ""},
                      FaultCase{"TruncatedBody", {"--truncate", "7"}, RequestState::Failed, 0, kCurlPartialFile, ""},
                      FaultCase{"FaultForOthersOnly",
                                {"--status", "500", "--fault-match", "nothing"},
                                RequestState::Done,
                                200,
                                0,
                                ConfigType}),
    CaseName());

TEST_F(HttpRequestTest, EndlessBodyEndsAtItsLimit) {
    Serve({"--endless"});
    HttpRequest request;
    // A limit of 1000000 bytes; the endless body must stop at or below it.
    request.settings.maxBodyBytes = 1000 * 1000;
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_TRUE(request.BodyTooLarge());
    EXPECT_LE(request.Body().size(), request.settings.maxBodyBytes);
    EXPECT_FALSE(request.TimedOut());
}

TEST_F(HttpRequestTest, BodyOfExactlyItsLimitIsKept) {
    Serve();
    HttpRequest request;
    // The limit is inclusive: a body exactly as long as the limit is kept.
    request.settings.maxBodyBytes = ConfigText.size();
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_FALSE(request.BodyTooLarge());
    EXPECT_EQ(Text(request.Body()), ConfigText);
}

TEST_F(HttpRequestTest, StallEndsWithTheTimeOutCodeAfterTheTotalTimeOut) {
    Serve({"--stall"});
    HttpRequest request;
    // One second; the bounds below allow 100 ms early and up to 6 s late.
    request.settings.totalTimeout = 1;
    auto took = Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlTimedOut);
    EXPECT_TRUE(request.TimedOut());
    EXPECT_EQ(request.ErrorText(), "Error");
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 6s);
}

TEST_F(HttpRequestTest, WithoutTotalTimeOutAStalledBodyStillFails) {
    // Headers only, then silence (bytes already received would keep libcurl's
    // averaged speed up for a few more seconds).
    Serve({"--stall-after", "0"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    request.settings.lowSpeedTime = 1;  // the launcher keeps 60 s
    auto took = Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlTimedOut);
    EXPECT_TRUE(request.TimedOut());
    // The length is known from the headers even though no body byte arrives.
    EXPECT_EQ(request.BytesExpected(), ConfigText.size());
    EXPECT_LT(took, 6s);
}

// A place that takes the connection and never answers the secure handshake
// (the system accepts for it): the speed check would not count yet.
TEST_F(HttpRequestTest, WithoutTotalTimeOutAStalledHandshakeStillFails) {
    // The address is zero-initialized, so the port is 0 and the system picks one; getsockname then
    // reads it back. The socket is never accepted from, so the handshake is never answered.
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listening, 4), 0);
    ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size), 0);
    HttpRequest request;
    request.settings.totalTimeout = 0;
    request.settings.lowSpeedTime = 1;  // the launcher keeps 60 s
    // HTTPS to the silent port on loopback, so the time-out has to come during the handshake.
    auto took = Run(request, "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlTimedOut);
    EXPECT_TRUE(request.TimedOut());
    EXPECT_LT(took, 6s);
    close(listening);
}

TEST_F(HttpRequestTest, StallTimeOutCancelsATransferWithoutProgress) {
    Serve({"--stall-after", "5"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    // The stall time-out cancels the transfer, so it ends with 42 and is not reported as a
    // time-out, unlike the low-speed and total limits, which give 28.
    request.settings.stallTimeout = 1;
    auto took = Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlAborted);
    EXPECT_FALSE(request.TimedOut());
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 6s);
}

TEST_F(HttpRequestTest, DestroyingARunningRequestReturnsPromptly) {
    // Both stall modes; --stall-after needs a byte count, so 1000 is added for it.
    for (const char* fault : {"--stall", "--stall-after"}) {
        StandinServer stalling;
        // The 100000-byte file is written into the fixture server's folder but served by a second,
        // stalling server.
        std::vector<std::string> flags = {"--file", "/big=" + server.Folder() + "/big.bin", fault};
        if (std::string(fault) == "--stall-after")
            flags.push_back("1000");
        ASSERT_TRUE(WriteWholeFile(server.Folder() + "/big.bin", std::string(100000, 'x')));
        ASSERT_TRUE(stalling.Start(flags)) << stalling.Error();

        auto request = std::make_unique<HttpRequest>();
        request->settings.totalTimeout = 0;
        ASSERT_TRUE(request->Start(stalling.HttpUrl("/big").c_str(), ""));
        // Waits until the server has logged the request, so the transfer is really under way
        // before the request is destroyed.
        ASSERT_TRUE(stalling.WaitForLogLines(1)) << fault;
        EXPECT_EQ(request->State(), RequestState::Running);
        auto start = Clock::now();
        // Destruction must finish within 500 ms even though the request has no total time-out.
        request.reset();
        EXPECT_LT(Clock::now() - start, 500ms) << fault;
    }
}

TEST_F(HttpRequestTest, CancelFailsTheTransferWithTheAbortCode) {
    Serve({"--stall"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    ASSERT_TRUE(server.WaitForLogLines(1));
    request.Cancel();
    ASSERT_TRUE(request.Wait(5s));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlAborted);
}

// A stop that asks for the cancel just before the owner starts the request
// must not be lost: the transfer ends at once, and the request can then be
// started again as usual.
TEST_F(HttpRequestTest, CancelJustBeforeStartEndsThatTransfer) {
    Serve({});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    // A cancel asked for before Start applies to the next transfer only. That transfer fails with
    // 42 before asking anything, and the following Run completes normally.
    request.Cancel();
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    ASSERT_TRUE(request.Wait(5s));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlAborted);
    EXPECT_TRUE(server.LogLines().empty()) << "nothing was asked of the server";
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(Text(request.Body()), ConfigText);
}

TEST_F(HttpRequestTest, SecondStartWhileRunningIsRefused) {
    // --fault-count 1 stalls only the first request, so the later Run gets the document.
    Serve({"--stall", "--fault-count", "1"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    // A second Start while running returns false and leaves the first transfer running.
    EXPECT_FALSE(request.Start(server.HttpUrl("/other").c_str(), ""));
    EXPECT_EQ(request.State(), RequestState::Running);
    ASSERT_TRUE(server.WaitForLogLines(1));
    request.Cancel();
    ASSERT_TRUE(request.Wait(5s));
    // Once it has ended it may start again, with fresh results.
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(Text(request.Body()), ConfigText);
}

TEST_F(HttpRequestTest, WaitEndsAtItsTimeOutWhileTheTransferRuns) {
    Serve({"--stall"});
    HttpRequest request;
    // Waiting on a request never started returns false at once.
    EXPECT_FALSE(request.Wait(0ms));  // not started
    request.settings.totalTimeout = 0;
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    auto start = Clock::now();
    // Returns false, and only after its full 200 ms, while the transfer still runs.
    EXPECT_FALSE(request.Wait(200ms));
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_EQ(request.State(), RequestState::Running);
}

TEST_F(HttpRequestTest, WaitingForAStalledTransferCostsNoProcessorTime) {
    Serve({"--stall"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    ASSERT_TRUE(server.WaitForLogLines(1));
    // The process CPU clock sums every thread, including the request's worker.
    auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    auto before = cpuNow();
    EXPECT_FALSE(request.Wait(500ms));
    // Both the waiting thread and the worker sleep: a spinning one would
    // have used about the whole half second.
    EXPECT_LT(cpuNow() - before, 100ms);
}

TEST_F(HttpRequestTest, WaitingThreadsWakeWhenTheRequestEnds) {
    Serve({"--stall-after", "5"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    // Three threads wait on the same request; each Wait returns true when Cancel ends it, so the
    // sum is 3.
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { woken += request.Wait(20s); });
    ASSERT_TRUE(server.WaitForLogLines(1));
    request.Cancel();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 3);
}

TEST_F(HttpRequestTest, RedirectIsFollowed) {
    Serve({"--redirect", "/old=/k=5/l=0/game_config.ws"});
    HttpRequest request;
    Run(request, server.HttpUrl("/old"));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(request.ResponseCode(), 200);
    EXPECT_EQ(request.ContentType(), ConfigType);
    EXPECT_EQ(Text(request.Body()), ConfigText);
    EXPECT_EQ(server.LogLines(), (std::vector<std::string>{"GET /old 302", "GET /k=5/l=0/game_config.ws 200"}));
}

TEST_F(HttpRequestTest, RedirectNotFollowedKeepsItsTarget) {
    Serve({"--redirect", "/old={http}/new"});
    HttpRequest request;
    request.settings.followRedirects = false;
    Run(request, server.HttpUrl("/old"));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(request.ResponseCode(), 302);
    EXPECT_EQ(request.RedirectUrl(), server.HttpUrl("/new"));
}

// Where the content really came from: every place asked, the last one the
// place that answered.
TEST_F(HttpRequestTest, HopsNameEveryPlaceTheTransferAsked) {
    Serve();
    // The target uses the host name localhost, unlike HttpUrl, so the hops show two distinct
    // addresses.
    const std::string elsewhere = "http://localhost:" + std::to_string(server.HttpPort()) + "/k=5/l=0/game_config.ws";
    const std::string start = server.HttpUrl("/redir?to=" + elsewhere);
    HttpRequest request;
    Run(request, start);
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(Text(request.Body()), ConfigText);
    EXPECT_EQ(request.Hops(), (std::vector<std::string>{start, elsewhere}));

    HttpRequest direct;
    Run(direct, server.HttpUrl(ConfigPath));
    // Without a redirect, the hops are just the one URL asked.
    EXPECT_EQ(direct.Hops(), (std::vector<std::string>{server.HttpUrl(ConfigPath)}));
}

TEST_F(HttpRequestTest, EndlessRedirectsEndAtTheirLimit) {
    Serve({"--redirect", "/loop=/loop"});
    HttpRequest request;
    Run(request, server.HttpUrl("/loop"));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlTooManyRedirects);
    // 21 places were asked: the starting URL plus 20 redirect targets, before 47 ended the
    // transfer.
    EXPECT_EQ(request.Hops().size(), 21u);
}

TEST_F(HttpRequestTest, HttpsWithTheTestCertificate) {
    Serve({}, StandinServer::Tls::With);
    HttpRequest request;
    request.settings.caFile = server.CertificateFile();
    Run(request, server.HttpsUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(request.ContentType(), ConfigType);
    EXPECT_EQ(Text(request.Body()), ConfigText);
}

TEST_F(HttpRequestTest, HttpsRefusesAnUntrustedCertificate) {
    Serve({}, StandinServer::Tls::With);
    HttpRequest request;
    Run(request, server.HttpsUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_NE(request.ResultCode(), 0);
    // Refused during the handshake, so no request reaches the server's log.
    EXPECT_TRUE(server.LogLines().empty());
}

TEST_F(HttpRequestTest, HttpsIsNeverRedirectedToPlainHttp) {
    Serve({"--redirect", "/down={http}/game_config.ws", "--redirect", "/up={https}/game_config.ws"},
          StandinServer::Tls::With);
    HttpRequest secure;
    secure.settings.caFile = server.CertificateFile();
    Run(secure, server.HttpsUrl("/down"));
    EXPECT_EQ(secure.State(), RequestState::Failed);
    // An HTTPS request redirected to plain HTTP fails with 1 and reports the refusal.
    EXPECT_EQ(secure.ResultCode(), kCurlUnsupportedProtocol);
    EXPECT_TRUE(secure.RedirectRefused());

    HttpRequest upgraded;
    upgraded.settings.caFile = server.CertificateFile();
    // Plain HTTP redirected to HTTPS is followed. The log shows both 302s and then the document,
    // with no plain-HTTP request for /down's target.
    Run(upgraded, server.HttpUrl("/up"));
    EXPECT_EQ(upgraded.State(), RequestState::Done);
    EXPECT_EQ(server.LogLines(), (std::vector<std::string>{"GET /down 302", "GET /up 302", "GET /game_config.ws 200"}));
}

TEST_F(HttpRequestTest, OtherSchemesAreRefused) {
    TempDir folder;
    ASSERT_TRUE(WriteWholeFile(folder / "secret", "x"));
    HttpRequest request;
    Run(request, "file://" + folder / "secret");
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlUnsupportedProtocol);
    EXPECT_TRUE(request.Body().empty());
}

TEST_F(HttpRequestTest, EmptyUrlFailsAtOnce) {
    HttpRequest request;
    // An empty URL fails within a second with neither a result code nor a response code.
    auto took = Run(request, "");
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), 0);
    EXPECT_EQ(request.ResponseCode(), 0);
    EXPECT_EQ(request.ErrorText(), "");
    EXPECT_LT(took, 1s);
}

TEST_F(HttpRequestTest, SystemProxyIsIgnored) {
    Serve();
    StandinServer proxy;
    ASSERT_TRUE(proxy.Start({})) << proxy.Error();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(name, proxy.HttpUrl("").c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    HttpRequest request;
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(server.LogLines().size(), 1u);
    EXPECT_TRUE(proxy.LogLines().empty());
}

}  // namespace kv

namespace kv {

namespace {

// Records what a transfer hands its body sink; refuses what it is told to.
class RecordingSink : public HttpBodySink {
public:
    // BeginBody's answer: false refuses the answer's body.
    bool acceptBody = true;
    // TakeBody refuses once the total received exceeds this; 0 refuses the first non-empty piece.
    size_t refuseAfterBytes = SIZE_MAX;

    bool BeginBody(int32_t responseCode, const std::string& contentType) override {
        begins.push_back(std::to_string(responseCode) + " " + contentType);
        return acceptBody;
    }
    bool TakeBody(const uint8_t* data, size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return bytes.size() <= refuseAfterBytes;
    }

    std::vector<std::string> begins;
    std::string bytes;
};

// The result when a sink stops taking the body.
constexpr int32_t kCurlWriteError = 23;

}  // namespace

TEST_F(HttpRequestTest, SinkTakesTheBodyOfTheFinalAnswerAsItArrives) {
    Serve({"--redirect", "/old=/k=5/l=0/game_config.ws"});
    // Direct and redirected, the sink sees one BeginBody, for the final 200 only, never for the
    // 302.
    for (const char* path : {ConfigPath, "/old"}) {
        SCOPED_TRACE(path);
        RecordingSink sink;
        HttpRequest request;
        request.bodySink = &sink;
        request.extraZeroBytes = 4;  // kept bodies only
        Run(request, server.HttpUrl(path));
        EXPECT_EQ(request.State(), RequestState::Done);
        EXPECT_EQ(request.ContentType(), ConfigType);
        // With a sink, the request keeps no body of its own.
        EXPECT_TRUE(request.Body().empty());
        EXPECT_EQ(sink.begins, (std::vector<std::string>{std::string("200 ") + ConfigType}));
        EXPECT_EQ(sink.bytes, ConfigText);
    }
}

// A refused answer keeps its state and codes, its body kept nowhere; a sink
// that stops taking ends the transfer as failed.
TEST_F(HttpRequestTest, SinkRefusingAnAnswerOrItsBytes) {
    Serve();
    RecordingSink refusing;
    refusing.acceptBody = false;
    HttpRequest notFound;
    notFound.bodySink = &refusing;
    Run(notFound, server.HttpUrl("/nothing-here"));
    EXPECT_EQ(notFound.State(), RequestState::Failed);
    EXPECT_EQ(notFound.ResponseCode(), 404);
    EXPECT_EQ(notFound.ResultCode(), 0);
    EXPECT_TRUE(notFound.Body().empty());
    ASSERT_EQ(refusing.begins.size(), 1u);
    // Each entry is the status, a space and the content type, which may be empty.
    EXPECT_EQ(refusing.begins[0].substr(0, 4), "404 ");
    EXPECT_TRUE(refusing.bytes.empty());

    RecordingSink stopping;
    stopping.refuseAfterBytes = 0;
    HttpRequest stopped;
    stopped.bodySink = &stopping;
    Run(stopped, server.HttpUrl(ConfigPath));
    EXPECT_EQ(stopped.State(), RequestState::Failed);
    EXPECT_EQ(stopped.ResultCode(), kCurlWriteError);
    // Stopped by the sink, not by the body limit.
    EXPECT_FALSE(stopped.BodyTooLarge());
}

// The limit counts what arrives, whether a sink takes it or it is dropped.
TEST_F(HttpRequestTest, EndlessBodyToASinkEndsAtItsLimit) {
    Serve({"--endless"});
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        RecordingSink sink;
        sink.acceptBody = accept;
        HttpRequest request;
        request.bodySink = &sink;
        request.settings.maxBodyBytes = 1000 * 1000;
        Run(request, server.HttpUrl(ConfigPath));
        EXPECT_EQ(request.State(), RequestState::Failed);
        EXPECT_TRUE(request.BodyTooLarge());
        EXPECT_LE(sink.bytes.size(), request.settings.maxBodyBytes);
        // Refused bytes are dropped, yet they still count toward the limit, which ends the
        // transfer either way.
        EXPECT_EQ(sink.bytes.empty(), !accept);
    }
}

// A redirect its owner refuses ends the transfer before the place it points
// to is asked anything, and nothing of the redirect reaches the body or a sink.
TEST_F(HttpRequestTest, RefusedRedirectIsNeverAsked) {
    Serve();
    const std::string elsewhere = "http://localhost:" + std::to_string(server.HttpPort()) + "/game_config.ws";
    const std::string start = server.HttpUrl("/redir?to=" + elsewhere);
    for (const bool withSink : {false, true}) {
        SCOPED_TRACE(withSink ? "sink" : "body");
        RecordingSink sink;
        HttpRequest request;
        if (withSink)
            request.bodySink = &sink;
        std::vector<std::string> asked;
        request.mayFollow = [&asked](const std::string& url) {
            asked.push_back(url);
            return url.rfind("http://127.0.0.1:", 0) == 0;
        };
        Run(request, start);
        EXPECT_EQ(request.State(), RequestState::Failed);
        EXPECT_TRUE(request.RedirectRefused());
        // A redirect the owner refuses ends with 1, like an HTTPS-to-HTTP one.
        EXPECT_EQ(request.ResultCode(), kCurlUnsupportedProtocol);
        EXPECT_EQ(request.ResponseCode(), 302);
        EXPECT_EQ(request.RedirectUrl(), elsewhere);
        EXPECT_EQ(asked, std::vector<std::string>{elsewhere});
        EXPECT_EQ(request.Hops(), std::vector<std::string>{start});
        EXPECT_TRUE(request.Body().empty());
        EXPECT_TRUE(sink.begins.empty());
    }
    // Two log lines: the starting URL, once per pass of the loop.
    EXPECT_EQ(server.LogLines().size(), 2u) << "only the redirects were asked";
}

}  // namespace kv

// The transfers run in the transfer program: libcurl never loads here, and a
// program that dies or talks nonsense fails the request, never this process.
namespace kv {

namespace {

// The result for a transfer program that dies, falls silent at its start, or sends frames the
// request cannot accept.
constexpr int32_t kCurlReceiveError = 56;

// A transfer program that asks to follow a redirect without end.
const char kEndlessFollow[] =
    "#!/bin/sh\nwhile :; do printf 'F\\000\\000\\000\\015\\000\\000\\000\\011http://a/'; done\n";
// A progress frame whose counts are below 8, as a shell's printf writes it.
std::string PrintfProgress(unsigned received, unsigned expected) {
    const std::string highBytes = "\\0\\0\\0\\0\\0\\0\\0";
    return "P\\000\\000\\000\\020" + highBytes + "\\" + std::to_string(received) + highBytes + "\\" +
           std::to_string(expected);
}

// The transfer programs this process started that still run (or wait to be
// reaped).
std::vector<pid_t> TransferProgramsOfThisProcess() {
    // Lists this process's children that run the transfer program, including any not yet reaped.
    return ChildrenRunning(getpid(), TransferProgram::kName);
}

// Makes the requests of one test use another transfer program.
class TransferProgramSwap {
public:
    explicit TransferProgramSwap(const std::string& path) { TransferProgram::Use(path); }
    // Puts back the program from the build directory, so a case's script never outlives the test
    // that chose it.
    ~TransferProgramSwap() { TransferProgram::Use(KV_BUILD_DIR "/kelvane-transfer"); }
};

}  // namespace

TEST_F(HttpRequestTest, LibcurlNeverLoadsIntoTheRequestingProcess) {
    Serve();
    HttpRequest request;
    Run(request, server.HttpUrl(ConfigPath));
    EXPECT_EQ(request.State(), RequestState::Done);
    EXPECT_EQ(Text(request.Body()), ConfigText);
    // Checks this process's memory mappings: the transfer completed without libcurl being loaded
    // here.
    EXPECT_FALSE(MappedIntoThisProcess("libcurl"));
}

TEST_F(HttpRequestTest, TransferProgramKilledMidTransferFailsTheRequest) {
    Serve({"--stall-after", "5"});
    HttpRequest request;
    request.settings.totalTimeout = 0;
    ASSERT_TRUE(request.Start(server.HttpUrl(ConfigPath).c_str(), ""));
    ASSERT_TRUE(server.WaitForLogLines(1));
    const std::vector<pid_t> children = TransferProgramsOfThisProcess();
    ASSERT_EQ(children.size(), 1u) << "one transfer program for the one transfer";
    // Killed mid-body, the program fails the request with 56, not as a time-out, and is reaped.
    kill(children[0], SIGKILL);
    ASSERT_TRUE(request.Wait(5s));
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlReceiveError);
    EXPECT_FALSE(request.TimedOut());
    EXPECT_TRUE(TransferProgramsOfThisProcess().empty()) << "the program was reaped";
}

TEST_F(HttpRequestTest, BrokenTransferProgramsFailTheRequest) {
    Serve();
    TempDir folder;
    struct Case {
        const char* what;
        const char* script;  // empty: no program at all
        // The expected result; 0 for a program that cannot be started at all.
        int32_t resultCode;
    };
    const Case cases[] = {
        {"missing", "", 0},
        {"silent", "#!/bin/sh\nexit 0\n", kCurlReceiveError},
        {"oversized frame", "#!/bin/sh\nprintf 'R\\377\\377\\377\\377'\n", kCurlReceiveError},
        {"endless body past the limit",
         "#!/bin/sh\nwhile :; do printf 'D\\000\\000\\020\\000'; head -c 4096 /dev/zero; done\n", kCurlReceiveError},
        {"body bytes the sink was never asked for", "#!/bin/sh\nprintf 'D\\000\\000\\000\\003abc'; exec sleep 5\n",
         kCurlReceiveError},
        {"endless redirects", kEndlessFollow, kCurlTooManyRedirects},
    };
    for (const Case& c : cases) {
        const std::string program = folder / "transfer";
        // Removed before each case, so the "missing" case finds no file and later cases write
        // their own script.
        std::filesystem::remove(program);
        if (*c.script) {
            ASSERT_TRUE(WriteWholeFile(program, c.script));
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        TransferProgramSwap swap(program);
        HttpRequest request;
        // Bounds the body that any script may push, checked after the run.
        request.settings.maxBodyBytes = 65536;
        RecordingSink sink;
        // Only cases whose description mentions a sink get one, and it must receive nothing.
        if (std::string(c.what).find("sink") != std::string::npos)
            request.bodySink = &sink;
        // Every redirect is allowed, so the endless-redirect case is bounded by the redirect limit
        // rather than by refusals.
        request.mayFollow = [](const std::string&) { return true; };
        const auto took = Run(request, server.HttpUrl(ConfigPath));
        EXPECT_EQ(request.State(), RequestState::Failed) << c.what;
        EXPECT_EQ(request.ResultCode(), c.resultCode) << c.what;
        EXPECT_LE(request.Body().size(), 65536u) << c.what;
        EXPECT_TRUE(sink.bytes.empty()) << c.what;
        // At most 64 hops, however many the program asks for.
        EXPECT_LE(request.Hops().size(), 64u) << c.what;
        EXPECT_LT(took, 5s) << c.what;
    }
    // None of the scripts contact the server.
    EXPECT_TRUE(server.LogLines().empty()) << "none of them asked the server";
}

// The launcher keeps its own deadline over the transfer program: one that goes
// silent (stopped by a debugger or a frozen cgroup, or hung) ends the request
// as the program's own time-out would, and a program that asks to follow
// without end is answered no more often than a transfer follows.
namespace {

// A request whose own limits let the program go quiet for a second only, so
// the deadline over the program comes a margin later.
void QuickToTimeOut(HttpRequest& request) {
    // No total time-out and a one-second low-speed limit, so only the deadline over the program
    // can end a silent one.
    request.settings.totalTimeout = 0;
    request.settings.lowSpeedTime = 1;
}

}  // namespace

TEST_F(HttpRequestTest, StoppedTransferProgramEndsAsATimeOut) {
    ASSERT_TRUE(WriteWholeFile(server.Folder() + "/big.bin", std::string(1 << 20, 'x')));
    Serve({"--file", "/big=" + server.Folder() + "/big.bin", "--stall-after", "65536"});
    HttpRequest request;
    QuickToTimeOut(request);
    ASSERT_TRUE(request.Start(server.HttpUrl("/big").c_str(), ""));
    const auto deadline = Clock::now() + 10s;
    // Polls every 5 ms, for up to 10 s, until body bytes arrive, so the stop comes mid-transfer.
    while (request.BytesReceived() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GT(request.BytesReceived(), 0u) << "the body never began";
    const std::vector<pid_t> children = TransferProgramsOfThisProcess();
    ASSERT_EQ(children.size(), 1u);
    // SIGSTOP freezes the program without ending it, so only the deadline over it can end the
    // request.
    ASSERT_EQ(kill(children[0], SIGSTOP), 0);
    const auto stopped = Clock::now();

    ASSERT_TRUE(request.Wait(30s)) << "a stopped program hangs the request";
    EXPECT_EQ(request.State(), RequestState::Failed);
    EXPECT_EQ(request.ResultCode(), kCurlTimedOut);
    EXPECT_TRUE(request.TimedOut());
    EXPECT_EQ(request.ErrorText(), "Error");
    // At least 5 s: the one-second limit plus the margin held over the program.
    EXPECT_GE(Clock::now() - stopped, 5s) << "the limit and its margin are waited out";
    EXPECT_TRUE(TransferProgramsOfThisProcess().empty()) << "the stopped program was ended and reaped";
}

TEST_F(HttpRequestTest, SilentOrEndlesslyAskingTransferProgramsAreBounded) {
    Serve();
    TempDir folder;
    struct Case {
        const char* what;
        const char* script;
        bool mayFollow;
        int32_t resultCode;
        std::chrono::seconds atLeast;
    };
    // The silent cases must last at least 5 s before timing out. The follow cases end on the
    // redirect limit, whether each request is refused or allowed.
    const Case cases[] = {
        {"silent from the start", "#!/bin/sh\nexec sleep 60\n", false, kCurlTimedOut, 5s},
        {"silent after some progress",
         "#!/bin/sh\nprintf 'P\\000\\000\\000\\020\\0\\0\\0\\0\\0\\0\\0\\1\\0\\0\\0\\0\\0\\0\\0\\2'; exec sleep 60\n",
         false, kCurlTimedOut, 5s},
        {"asking to follow without end, each refused", kEndlessFollow, false, kCurlTooManyRedirects, 0s},
        {"asking to follow without end, each allowed", kEndlessFollow, true, kCurlTooManyRedirects, 0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = folder / "transfer";
        ASSERT_TRUE(WriteWholeFile(program, c.script));
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        TransferProgramSwap swap(program);
        HttpRequest request;
        QuickToTimeOut(request);
        if (c.mayFollow)
            request.mayFollow = [](const std::string&) { return true; };
        const auto took = Run(request, server.HttpUrl(ConfigPath));
        EXPECT_EQ(request.State(), RequestState::Failed);
        EXPECT_EQ(request.ResultCode(), c.resultCode);
        EXPECT_EQ(request.TimedOut(), c.resultCode == kCurlTimedOut);
        // Hops stay within the redirect limit plus the starting URL.
        EXPECT_LE(request.Hops().size(), size_t{TransferSettings::kMaxRedirects} + 1);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, 15s);
        // The sleep that a silent script execs must be ended and reaped along with it.
        EXPECT_TRUE(ChildrenRunning(getpid(), "sleep").empty()) << "the program was ended and reaped";
        EXPECT_TRUE(ChildrenRunning(getpid(), "transfer").empty()) << "the program was ended and reaped";
    }
    EXPECT_TRUE(server.LogLines().empty());
}

// A transfer program that cannot run fails every request as before (the
// launcher then shows its box), and says on standard error which program was
// looked for where and why it could not run.
namespace {

// What this process writes on standard error while it lives.
class StderrCapture {
public:
    // Flushes pending output, saves the current standard error, and points descriptor 2 at the
    // file until Restore.
    explicit StderrCapture(std::string file) : file(std::move(file)) {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int capture = open(this->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(capture, STDERR_FILENO);
        close(capture);
    }
    ~StderrCapture() { Restore(); }
    // Restores first, so the file holds everything written and nothing more is added while it is
    // read.
    std::string Text() {
        Restore();
        std::string text;
        ReadWholeFile(file, text);
        return text;
    }

private:
    void Restore() {
        // Restore runs once; saved is set to -1 afterwards, so the destructor after Text does
        // nothing.
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    std::string file;
    int saved = -1;
};

}  // namespace

TEST_F(HttpRequestTest, UnusableTransferProgramIsNamedOnStandardError) {
    TempDir folder;
    const std::string notExecutable = folder / "kelvane-transfer";
    ASSERT_TRUE(WriteWholeFile(notExecutable, "#!/bin/sh\nexit 0\n"));
    // Readable and writable but not executable, so starting it fails with Permission denied.
    std::filesystem::permissions(notExecutable,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string aFolder = folder / "folder";
    std::filesystem::create_directory(aFolder);
    // The folder of this test program, where the default program is looked for first.
    const std::string ownFolder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string what = "kelvane-launcher: kelvane-transfer, the helper every download runs in, ";
    struct Case {
        const char* what;
        std::string program;  // empty: looked for beside this test program
        std::string said;
    };
    const Case cases[] = {
        {"missing where it was chosen", folder / "absent",
         what + "cannot run from " + folder / "absent" + ": No such file or directory\n"},
        {"not executable", notExecutable, what + "cannot run from " + notExecutable + ": Permission denied\n"},
        {"a folder where it was chosen", aFolder,
         what + "cannot run from " + aFolder + " (a folder, not the program): Permission denied\n"},
        {"in neither place it is looked for", "",
         what + "is missing: looked for " + ownFolder + "/kelvane-transfer and " + ownFolder +
             "/../libexec/kelvane/kelvane-transfer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty path makes the request look for the program beside this test program and in the
        // libexec folder.
        TransferProgramSwap swap(c.program);
        HttpRequest request;
        StderrCapture capture(folder / "stderr.txt");
        // Port 9 on loopback; the request fails before any connection because the program cannot
        // run.
        Run(request, "http://127.0.0.1:9/");
        const std::string said = capture.Text();
        EXPECT_EQ(request.State(), RequestState::Failed);
        // A program that cannot start fails with 0, unlike one that starts and then dies, which
        // gives 56.
        EXPECT_EQ(request.ResultCode(), 0);
        EXPECT_EQ(said, c.said);
    }
}

// A transfer program that starts and then exits, crashes or closes its
// channel without a word fails the request as a broken one, and says on
// standard error which program ended how; one that closed its channel but
// does not exit is ended after a moment.
TEST_F(HttpRequestTest, TransferProgramEndingUnaskedIsNamedOnStandardError) {
    TempDir folder;
    const std::string what = "kelvane-launcher: kelvane-transfer, the helper every download runs in, ";
    struct Case {
        const char* what;
        std::string program;
        const char* script;  // written to program; empty: program is a system one
        std::string said;
    };
    const Case cases[] = {
        {"exits at once", "/bin/true", "", what + "ended without finishing its transfer: /bin/true, exit status 0\n"},
        {"exits with a status after reading its settings", folder / "reads",
         "#!/bin/sh\nhead -c 1 >/dev/null\nexit 3\n",
         what + "ended without finishing its transfer: " + folder / "reads" + ", exit status 3\n"},
        {"crashes", folder / "crashes", "#!/bin/sh\nulimit -c 0\nkill -SEGV $$\n",
         what + "ended without finishing its transfer: " + folder / "crashes" + ", killed by signal SIGSEGV (11)\n"},
        {"closes its channel and stays", folder / "stays", "#!/bin/sh\nexec 0<&- 1>&-\nexec sleep 60\n",
         what + "closed its channel without finishing its transfer: " + folder / "stays" +
             " was still running 2 s later and was ended\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.script) {
            ASSERT_TRUE(WriteWholeFile(c.program, c.script));
            std::filesystem::permissions(c.program, std::filesystem::perms::owner_all);
        }
        TransferProgramSwap swap(c.program);
        HttpRequest request;
        StderrCapture capture(folder / "stderr.txt");
        const auto took = Run(request, "http://127.0.0.1:9/");
        const std::string said = capture.Text();
        EXPECT_EQ(request.State(), RequestState::Failed);
        // Every way of ending unasked fails with 56 and is not a time-out.
        EXPECT_EQ(request.ResultCode(), kCurlReceiveError);
        EXPECT_FALSE(request.TimedOut());
        EXPECT_EQ(said, c.said);
        EXPECT_LT(took, 5s);
        // The stays case's sleep must be ended, which the 2 s in its message describes.
        EXPECT_TRUE(ChildrenRunning(getpid(), "sleep").empty()) << "the program was ended and reaped";
    }
}

// A transfer program that goes on saying that it still works while no byte
// comes (its own limits failing to end the transfer) is held to the same
// deadline as a silent one, and standard error tells the two apart: its word,
// a count that does not grow and an empty piece of body are no progress.
TEST_F(HttpRequestTest, TransferProgramWithoutProgressEndsAsATimeOut) {
    Serve();
    TempDir folder;
    const std::string program = folder / "transfer";
    const std::string words = folder / "words";
    std::string oneOfTwo;
    // One progress frame, 1 of 2 bytes received. Repeating it never raises the count, so it shows
    // no progress.
    AppendFrame(ProgressFrame{.received = 1, .expected = 2}, oneOfTwo);
    const struct {
        const char* what;
        std::string script;
        bool wordsFromTheTest;  // passed on by the program as they are added to words
    } cases[] = {
        {"its word that it still works, now and then", "#!/bin/sh\nexec tail -c +1 -f '" + words + "'\n", true},
        {"the same count and empty pieces of body, without pause",
         "#!/bin/sh\nwhile :; do printf '" + PrintfProgress(1, 2) + "D\\000\\000\\000\\000'; done\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteWholeFile(program, c.script));
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ASSERT_TRUE(WriteWholeFile(words, oneOfTwo));
        TransferProgramSwap swap(program);
        HttpRequest request;
        QuickToTimeOut(request);
        StderrCapture capture(folder / "stderr.txt");
        const std::string url = server.HttpUrl(ConfigPath);
        const auto start = Clock::now();
        ASSERT_TRUE(request.Start(url.c_str(), ""));
        // Waits in 200 ms steps for up to 20 s. In the first case each step appends another copy
        // of the frame, so the program keeps talking without progress.
        while (!request.Wait(200ms) && Clock::now() - start < 20s) {
            if (c.wordsFromTheTest)
                std::ofstream(words, std::ios::app | std::ios::binary) << oneOfTwo;
        }
        const auto took = Clock::now() - start;
        const std::string said = capture.Text();
        EXPECT_EQ(request.State(), RequestState::Failed);
        EXPECT_EQ(request.ResultCode(), kCurlTimedOut);
        EXPECT_TRUE(request.TimedOut());
        EXPECT_EQ(request.ErrorText(), "Error");
        EXPECT_GE(took, 5s) << "the limit and its margin are waited out";
        EXPECT_LT(took, 15s);
        // The message gives 6 s for the no-progress deadline, which fits the lower bound of 5 s
        // above.
        EXPECT_EQ(said, "kelvane-launcher: kelvane-transfer received no bytes for 6 s: ended, the transfer of " + url +
                            " timed out\n");
        EXPECT_TRUE(ChildrenRunning(getpid(), "transfer").empty()) << "the program was ended and reaped";
        EXPECT_TRUE(ChildrenRunning(getpid(), "tail").empty()) << "the program was ended and reaped";
    }
    // Neither script contacts the server.
    EXPECT_TRUE(server.LogLines().empty());
}

}  // namespace kv
