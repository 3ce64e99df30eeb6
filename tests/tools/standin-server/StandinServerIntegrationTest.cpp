// The stand-in server as the tests of other areas use it: its flags, its
// answers, its faults and its log.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "libs/http/HttpRequest.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

namespace kv {

using namespace std::chrono_literals;

namespace {

// Runs the program with arguments; gives its exit status and standard output.
int RunProgram(const std::string& arguments, std::string& output) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + std::string(...).
    std::string command = "'";
    // Single quotes make the shell read the path as one word even when it contains spaces.
    command += StandinServer::ProgramPath();
    command += "' ";
    command += arguments;
    // Standard error is merged into the output so that messages about bad flags can be checked;
    // input from /dev/null reaches end of file at once.
    command += " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    output.clear();
    // Reads until fread returns 0, at the end of the output or on an error.
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    int status = pclose(pipe);
    // -1 both when popen fails and when the program did not exit normally, for example when a
    // signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What one request produced: its final state, HTTP code, content type, and the body bytes in a
// string.
struct Answer {
    RequestState state;
    int32_t code;
    std::string type;
    std::string body;
};

// Redirects are not followed, so a 302 answer stays visible. The fields are read whether or not
// the 20-second wait saw the request end.
Answer Fetch(const std::string& url, const std::string& caFile = "") {
    HttpRequest request;
    request.settings.caFile = caFile;
    request.settings.followRedirects = false;
    request.Start(url.c_str(), "");
    request.Wait(20s);
    return {request.State(), request.ResponseCode(), request.ContentType(),
            std::string(request.Body().begin(), request.Body().end())};
}

}  // namespace

TEST(StandinServerTest, HelpListsEveryFlag) {
    std::string output;
    ASSERT_EQ(RunProgram("--help", output), 0);
    // Each flag must appear with two spaces before it and one after, so "--config" is not found
    // merely inside "--config-utf8 ".
    for (const char* flag : {"--config",       "--config-utf8", "--config-type", "--config-language",
                             "--file",         "--redirect",    "--http-port",   "--https-port",
                             "--cert",         "--key",         "--make-cert",   "--log",
                             "--ignore-stdin", "--fault-match", "--fault-count", "--status",
                             "--content-type", "--stall",       "--stall-after", "--close",
                             "--truncate",     "--rate",        "--help"})
        EXPECT_NE(output.find(std::string("  ") + flag + " "), std::string::npos) << flag;
}

TEST(StandinServerTest, BadArgumentsAreNamed) {
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--bogus", "unknown flag \"--bogus\""},
        {"--status", "--status needs a value"},
        {"--status 99", "bad value \"99\" for --status"},
        {"--file nofile", "bad value \"nofile\" for --file"},
        {"--cert a.pem", "--cert and --key go together"},
        {"--config-language de", "bad value \"de\" for --config-language"},
        {"--config-language l/de=x.txt", "bad value \"l/de=x.txt\" for --config-language"},
    };
    for (const Case& c : cases) {
        std::string output;
        // Every bad command line exits with 2, and the message appears somewhere in the merged
        // output.
        EXPECT_EQ(RunProgram(c.arguments, output), 2) << c.arguments;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

TEST(StandinServerTest, MissingDocumentStopsTheStart) {
    StandinServer server;
    // Start returns false when the --config file does not exist.
    EXPECT_FALSE(server.Start({"--config", server.Folder() + "/absent.txt"}));
}

TEST(StandinServerTest, ServesTheDocumentInWindows1252) {
    StandinServer server;
    std::string config = server.Folder() + "/config.txt";
    ASSERT_TRUE(WriteWholeFile(config, "msg=price=5 \xE2\x82\xAC caf\xC3\xA9\n"));
    ASSERT_TRUE(server.Start({"--config", config, "--config-utf8"})) << server.Error();
    Answer answer = Fetch(server.HttpUrl("/k=5/l=$(Language:0)/game_config.ws?binaryType=2"));
    EXPECT_EQ(answer.code, 200);
    EXPECT_EQ(answer.type, "text/plain; charset=ISO-8859-1");
    // The three-byte UTF-8 sequence became the single byte 0x80 and the two-byte one became 0xE9;
    // the ASCII text passed through unchanged.
    EXPECT_EQ(answer.body, "msg=price=5 \x80 caf\xE9\n");
    EXPECT_EQ(server.Stop(), 0);  // closing its input ends it cleanly
}

// The launcher puts its language number into the path ("/l=1/" for German): a
// document given for that language answers there, the --config one elsewhere.
TEST(StandinServerTest, ServesTheDocumentOfTheLanguageThePathAsksFor) {
    StandinServer server;
    const std::string english = server.Folder() + "/en.txt", german = server.Folder() + "/de.txt";
    ASSERT_TRUE(WriteWholeFile(english, "msg=options=Options\n"));
    ASSERT_TRUE(WriteWholeFile(german, "msg=options=Einstellungen f\xC3\xBCr {http}\n"));
    // Language 1 maps to the German file; every other language, and any path without an l=
    // segment, gets the --config file.
    ASSERT_TRUE(server.Start({"--config", english, "--config-language", "1=" + german, "--config-utf8"}))
        << server.Error();
    std::string germanBody = "msg=options=Einstellungen f\xFCr " + server.HttpUrl("") + "\n";
    germanBody.replace(germanBody.find("127.0.0.1"), 9, "localhost");
    const struct {
        const char* path;
        std::string body;
    } cases[] = {
        {"/k=5/l=1/game_config.ws", germanBody},
        {"/k=5/l=0/game_config.ws", "msg=options=Options\n"},
        {"/k=5/l=10/game_config.ws", "msg=options=Options\n"},
        {"/game_config.ws", "msg=options=Options\n"},
    };
    for (const auto& c : cases) {
        Answer answer = Fetch(server.HttpUrl(c.path));
        EXPECT_EQ(answer.code, 200) << c.path;
        EXPECT_EQ(answer.body, c.body) << c.path;
    }
}

// A stop that comes while the listener is still starting (a demo interrupted
// at once) ends the server all the same.
TEST(StandinServerTest, AStopRightAfterTheStartEndsTheServer) {
    // Twenty rounds, since a race between the start and the stop may show only now and then.
    for (int round = 0; round < 20; ++round) {
        StandinServer server;
        ASSERT_TRUE(server.Start({})) << server.Error();
        EXPECT_EQ(server.Stop(), 0) << "round " << round;
    }
}

TEST(StandinServerTest, DocumentWithoutWindows1252FormIsRefused) {
    StandinServer server;
    std::string config = server.Folder() + "/config.txt";
    // A three-byte UTF-8 sequence with no single-byte Windows-1252 form, so the conversion fails
    // and Start returns false.
    ASSERT_TRUE(WriteWholeFile(config, "title=\xE6\x97\xA5\n"));
    EXPECT_FALSE(server.Start({"--config", config, "--config-utf8"}));
}

TEST(StandinServerTest, FaultsHitOnlyTheSelectedRequests) {
    StandinServer server;
    std::string config = server.Folder() + "/config.txt";
    ASSERT_TRUE(WriteWholeFile(config, "binary_name=a\n"));
    // Only requests matched by "game" are faulted, and only the first two of them get 503.
    ASSERT_TRUE(server.Start({"--config", config, "--status", "503", "--fault-count", "2", "--fault-match", "game"}))
        << server.Error();
    EXPECT_EQ(Fetch(server.HttpUrl("/other")).code, 404);  // not matched, not counted
    EXPECT_EQ(Fetch(server.HttpUrl("/game_config.ws")).code, 503);
    EXPECT_EQ(Fetch(server.HttpUrl("/game_config.ws?x=1")).code, 503);
    // The count is used up, so the same path now gets the real answer.
    EXPECT_EQ(Fetch(server.HttpUrl("/game_config.ws")).code, 200);
    // Each request is logged as method, path with its query, and the status or fault it got.
    EXPECT_EQ(server.LogLines(), (std::vector<std::string>{"GET /other 404", "GET /game_config.ws 503",
                                                           "GET /game_config.ws?x=1 503", "GET /game_config.ws 200"}));
}

TEST(StandinServerTest, ServesFilesAndRedirectsWithItsOwnAddresses) {
    StandinServer server;
    ASSERT_TRUE(WriteWholeFile(server.Folder() + "/blob", std::string("\0\1\2", 3)));
    // --file maps a URL path to a local file, and {https} in the redirect target becomes this
    // server's HTTPS address; Tls::With gives the server its HTTPS listener and CertificateFile.
    ASSERT_TRUE(
        server.Start({"--file", "/files/blob=" + server.Folder() + "/blob", "--redirect", "/moved={https}/files/blob"},
                     StandinServer::Tls::With))
        << server.Error();
    // The server's certificate is passed as the CA file, so the TLS check accepts it.
    Answer file = Fetch(server.HttpsUrl("/files/blob"), server.CertificateFile());
    EXPECT_EQ(file.code, 200);
    EXPECT_EQ(file.type, "application/octet-stream");
    // The body holds a zero byte, so the string is built with an explicit length of 3 to keep all
    // three bytes.
    EXPECT_EQ(file.body, std::string("\0\1\2", 3));

    HttpRequest request;
    request.settings.followRedirects = false;
    request.Start(server.HttpUrl("/moved").c_str(), "");
    ASSERT_TRUE(request.Wait(20s));
    EXPECT_EQ(request.ResponseCode(), 302);
    // The Location header carries the HTTPS address exactly as HttpsUrl forms it.
    EXPECT_EQ(request.RedirectUrl(), server.HttpsUrl("/files/blob"));
}

// An open redirect on both listeners: wherever "to" points, {http} and {https}
// standing for the server's own addresses.
TEST(StandinServerTest, OpenRedirectSendsAnyRequestWhereItsQuerySays) {
    StandinServer server;
    ASSERT_TRUE(server.Start({}, StandinServer::Tls::With)) << server.Error();
    const struct {
        std::string url;
        std::string location;
    } cases[] = {
        {server.HttpUrl("/redir?to=https://corvell.example/x"), "https://corvell.example/x"},
        {server.HttpsUrl("/redir?to=%7Bhttp%7D/y%3Fa%3D1&binaryType=2"), server.HttpUrl("/y?a=1")},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.settings.followRedirects = false;
        request.settings.caFile = server.CertificateFile();
        request.Start(c.url.c_str(), "");
        ASSERT_TRUE(request.Wait(20s));
        EXPECT_EQ(request.ResponseCode(), 302) << c.url;
        EXPECT_EQ(request.RedirectUrl(), c.location) << c.url;
    }
    HttpRequest plain;
    plain.Start(server.HttpUrl("/redir").c_str(), "");
    ASSERT_TRUE(plain.Wait(20s));
    // Without a to parameter, /redir is answered like any unknown path.
    EXPECT_EQ(plain.ResponseCode(), 404) << "no target, no redirect";
}

// The launcher's change history, and a document that names this server's own
// addresses (by localhost, the development build's maker's domain).
TEST(StandinServerTest, ServesTheChangeHistoryAndFillsItsAddressesIntoTheDocument) {
    StandinServer server;
    ASSERT_TRUE(WriteWholeFile(server.Folder() + "/changes.json", "[]"));
    ASSERT_TRUE(WriteWholeFile(server.Folder() + "/doc.txt", "launcher_download_url={https}/setup\nother={http}/x\n"));
    ASSERT_TRUE(
        server.Start({"--changelog", server.Folder() + "/changes.json", "--config", server.Folder() + "/doc.txt"},
                     StandinServer::Tls::With))
        << server.Error();
    Answer history = Fetch(server.HttpUrl("/downloads/changelog.json"));
    EXPECT_EQ(history.code, 200);
    EXPECT_EQ(history.type, "application/json");
    EXPECT_EQ(history.body, "[]");
    Answer document = Fetch(server.HttpUrl("/game_config.ws"));
    // Both placeholders name localhost with the port of the matching listener.
    EXPECT_EQ(document.body, "launcher_download_url=https://localhost:" + std::to_string(server.HttpsPort()) +
                                 "/setup\nother=http://localhost:" + std::to_string(server.HttpPort()) + "/x\n");
}

TEST(StandinServerTest, StopsPromptlyWhileConnectionsAreHeld) {
    StandinServer server;
    // --stall makes the server hold each request without answering it.
    ASSERT_TRUE(server.Start({"--stall"})) << server.Error();
    HttpRequest request;
    request.settings.totalTimeout = 0;
    request.Start(server.HttpUrl("/held").c_str(), "");
    // Waiting for the log line makes sure the request is being held before Stop is called.
    ASSERT_TRUE(server.WaitForLogLines(1));
    EXPECT_EQ(server.LogLines(), std::vector<std::string>{"GET /held stall"});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.Stop(), 0);
    // Stop must not wait for the held connection to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_TRUE(request.Wait(10s));
    // The held request ends as failed once the server is gone.
    EXPECT_EQ(request.State(), RequestState::Failed);
}

// --lzma-fault changing-dictionary: each file's header states its dictionary
// (here the one --lzma-dictionary gives) and twice that on every second
// request of the same file, counted for each file on its own.
TEST(StandinServerTest, ChangingDictionaryDoublesOnEverySecondRequestOfAFile) {
    StandinServer server;
    const std::string files = server.Folder() + "/files";
    // --client-files serves the files in this folder, chosen by the fileName query parameter.
    ASSERT_EQ(::mkdir(files.c_str(), 0755), 0);
    ASSERT_TRUE(WriteWholeFile(files + "/a.pak", std::string(4096, 'a')));
    ASSERT_TRUE(WriteWholeFile(files + "/b.pak", std::string(4096, 'b')));
    ASSERT_TRUE(
        server.Start({"--client-files", files, "--lzma-dictionary", "65536", "--lzma-fault", "changing-dictionary"}))
        << server.Error();
    const struct {
        const char* name;
        uint32_t dictionary;
    } requests[] = {{"a.pak", 65536}, {"a.pak", 131072}, {"b.pak", 65536}, {"a.pak", 65536}, {"b.pak", 131072}};
    for (const auto& r : requests) {
        const Answer answer = Fetch(server.HttpUrl(std::string("/client?binaryType=2&crc=0&fileName=") + r.name));
        ASSERT_EQ(answer.code, 200) << r.name;
        // 13 bytes is the LZMA header: one properties byte, four dictionary bytes and eight size
        // bytes.
        ASSERT_GE(answer.body.size(), 13u) << r.name;
        uint32_t stated = 0;
        for (int i = 0; i < 4; ++i)
            stated |= static_cast<uint32_t>(static_cast<uint8_t>(answer.body[1 + i])) << (8 * i);
        EXPECT_EQ(stated, r.dictionary) << r.name;
    }
}

// --rate paces client-file bodies (a tenth of a second's worth at a time) and
// still delivers them whole; the document is not held back.
TEST(StandinServerTest, RatePacesClientFilesButNotTheDocument) {
    StandinServer fast, paced;
    const std::string files = fast.Folder() + "/files";
    ASSERT_EQ(::mkdir(files.c_str(), 0755), 0);
    std::string bytes(96 * 1024, '\0');  // random, so its LZMA body is as large
    uint32_t state = 1;
    for (char& byte : bytes) {
        // A xorshift generator with shifts 13, 17 and 5 and seed 1 gives the same bytes on every
        // run; each step's top byte is used.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    ASSERT_TRUE(WriteWholeFile(files + "/a.pak", bytes));
    ASSERT_TRUE(fast.Start({"--client-files", files})) << fast.Error();
    // The same folder is served twice: once unpaced as the reference, and once at --rate 256.
    ASSERT_TRUE(paced.Start({"--client-files", files, "--rate", "256"})) << paced.Error();
    const std::string target = "/client?binaryType=2&fileName=a.pak&crc=0";

    const Answer whole = Fetch(fast.HttpUrl(target));
    ASSERT_EQ(whole.code, 200);
    auto start = std::chrono::steady_clock::now();
    const Answer slow = Fetch(paced.HttpUrl(target));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(slow.state, RequestState::Done);
    // Pacing must not change the bytes, so the body must equal the unpaced one.
    EXPECT_EQ(slow.body, whole.body);
    // At 256 KiB a second, the pieces of 25.6 KiB need at least three pauses.
    EXPECT_GE(took, 250ms);

    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch(paced.HttpUrl("/game_config.ws")).code, 200);
    // The document comes back in under 250 ms, well short of the pauses that a paced body of this
    // size takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
}

}  // namespace kv
