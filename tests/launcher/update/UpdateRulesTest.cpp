// Where the self-update may take its setup program from, and its command line.
#include "launcher/update/UpdateRules.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

TEST(UpdateRules, OnlyADocumentOverHttpsOnTheMakersDomainMayOffer) {
    const struct {
        const char* url;
        bool offers;
    } cases[] = {
        {"https://localhost/k=5/game_config.ws", true},  {"https://config.localhost:8443/game_config.ws", true},
        {"http://localhost/game_config.ws", false},      {"https://127.0.0.1/game_config.ws", false},
        {"https://evillocalhost/game_config.ws", false}, {"https://localhost.evil.example/game_config.ws", false},
        {"https://a.b.localhost/game_config.ws", false}, {"HTTPS://localhost/game_config.ws", false},
    };
    // Only a lowercase "https" scheme counts, with the host localhost or exactly one label in
    // front of it. Any port and path are allowed. An IP address, lookalike hosts, two labels and
    // an uppercase scheme are all refused.
    for (const auto& c : cases)
        EXPECT_EQ(CameOverMakersHttps({c.url}), c.offers) << c.url;
}

// Where the content came from counts, not what was asked: every hop of the
// transfer must be the maker's https.
TEST(UpdateRules, EveryHopOfTheTransferMustBeTheMakersHttps) {
    const std::string makers = "https://localhost/k=5/game_config.ws";
    const struct {
        std::vector<std::string> hops;
        bool offers;
    } cases[] = {
        {{makers, "https://config.localhost:8443/game_config.ws"}, true},
        {{makers, "https://127.0.0.1/game_config.ws"}, false},
        {{makers, "https://corvell.example/redir", makers}, false},
        {{"http://localhost/game_config.ws", makers}, false},
        {{}, false},
    };
    // Every hop has to pass on its own. A detour off the domain fails even when it comes back to
    // the maker's URL, and an empty hop list offers nothing.
    for (const auto& c : cases)
        EXPECT_EQ(CameOverMakersHttps(c.hops), c.offers) << testing::PrintToString(c.hops);
}

TEST(UpdateRules, SetupSourceIsAMakersHttpsUrlOrAnExactFilePrefix) {
    const std::string fallback = "https://content.localhost/downloads/windows/Kelvane-Setup.exe";
    const struct {
        const char* configured;
        SetupSourceKind kind;
        std::string location;
    } cases[] = {
        {"", SetupSourceKind::Download, fallback},
        {"https://localhost:4443/s.exe", SetupSourceKind::Download, "https://localhost:4443/s.exe"},
        {"file:/opt/setups/Kelvane-Setup.exe", SetupSourceKind::LocalFile, "/opt/setups/Kelvane-Setup.exe"},
        {"file:C:\\setups\\Kelvane-Setup.exe", SetupSourceKind::LocalFile, "C:\\setups\\Kelvane-Setup.exe"},
        {"file:", SetupSourceKind::Refused, ""},
        {"FILE:/opt/setups/Kelvane-Setup.exe", SetupSourceKind::Refused, ""},
        {"http://localhost/s.exe", SetupSourceKind::Refused, ""},
        {"https://corvell.example/s.exe", SetupSourceKind::Refused, ""},
        {"ftp://localhost/s.exe", SetupSourceKind::Refused, ""},
    };
    // An empty setting takes the fallback. A maker's https URL is used unchanged as a Download.
    // The exact lowercase "file:" prefix becomes a LocalFile whose location is the rest of the
    // text, in any path form. Everything else is Refused with an empty location, including a bare
    // "file:".
    for (const auto& c : cases) {
        const SetupSource source = ChooseSetupSource(c.configured, fallback);
        EXPECT_EQ(source.kind, c.kind) << c.configured;
        EXPECT_EQ(source.location, c.location) << c.configured;
    }
    // The fallback goes through the same check as a configured URL, so an http default is refused
    // as well.
    EXPECT_EQ(ChooseSetupSource("", "http://content.localhost/s.exe").kind, SetupSourceKind::Refused)
        << "a default over http would be refused too";
}

TEST(UpdateRules, CommandLineNamesTheBareFileWithTheInstallerSwitches) {
    EXPECT_EQ(SetupCommandText(),
              "Kelvane-Setup.exe /SP- /VERYSILENT /SUPPRESSMSGBOXES /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS");
    // The command text must fit within kSetupCommandTextMax. SetupArguments gives the same pieces
    // as a list, with the bare file name first.
    EXPECT_LE(SetupCommandText().size(), kSetupCommandTextMax);
    const std::vector<std::string> expected{
        "Kelvane-Setup.exe", "/SP-", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS"};
    EXPECT_EQ(SetupArguments(), expected);
}

}  // namespace

}  // namespace kv
