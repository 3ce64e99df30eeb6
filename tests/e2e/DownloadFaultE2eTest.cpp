// Faults of the download server and of the client files it sends: each is
// fatal with its code, and no file is left under the faulty file's name.
#include "E2eGame.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kv {

namespace {

struct DownloadFault {
    const char* name;
    std::vector<std::string> serverFlags;
    int code;
    std::string text;
    size_t worldRequests;  // requests of the faulty file expected in the log
};

class DownloadFaultE2eTest : public ::testing::TestWithParam<DownloadFault> {
protected:
    E2eGame game;
};

TEST_P(DownloadFaultE2eTest, IsFatalWithItsCodeAndLeavesNoFileBehind) {
    const DownloadFault& fault = GetParam();
    // A message text with conversions is shown as it stands.
    game.AddDocumentLine("msg=err_downloading=Download failed %n%s%s%d.");
    ASSERT_TRUE(game.Serve(fault.serverFlags)) << game.Error();
    auto launcher = game.Launch();

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown) << "no error box appeared";
    // Where every file fails (the codebase cases) the jobs fail together: still one box.
    EXPECT_EQ(end.boxes, 1) << "one fatal error is shown, the first";
    ASSERT_TRUE(end.ended) << "the launcher did not end after its box";
    EXPECT_EQ(end.status, fault.code);
    EXPECT_EQ(end.text, fault.text);
    EXPECT_EQ(game.FileRequests("world.pak"), fault.worldRequests);
    EXPECT_EQ(game.InstalledBytes("world.pak"), "") << "the faulty file must not be written";
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
    EXPECT_TRUE(game.ClientRecord().empty()) << "the client must not start";
}

const std::string kSaveError = E2eTexts::kSaveError;
const std::string kDownloadError = "Download failed %n%s%s%d.";

const DownloadFault kFaults[] = {
    {"CorruptLzmaStream", {"--fault-match", "world.pak", "--lzma-fault", "corrupt"}, 8, kSaveError + " (8,1)", 1},
    {"UnstatedLzmaSize", {"--fault-match", "world.pak", "--lzma-fault", "unstated-size"}, 8, kSaveError + " (8)", 1},
    {"ContentTypeWithParameter",
     {"--fault-match", "world.pak", "--content-type", "application/octet-stream; charset=binary"},
     12,
     kDownloadError + " (12,200)",
     1},
    {"NotFound", {"--fault-match", "world.pak", "--status", "404"}, 13, kDownloadError + " (13,404)", 1},
    {"WrongDigest", {"--wrong-digest", "world.pak"}, 14, kSaveError + " (14)", 1},
    {"CodebaseOffTheMakersDomain", {"--codebase", "http://corvell.example/"}, 13, kSaveError + " (13)", 0},
    {"CodebaseOnALookAlikeDomain", {"--codebase", "http://localhostile.example/"}, 13, kSaveError + " (13)", 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, DownloadFaultE2eTest, ::testing::ValuesIn(kFaults),
                         CaseName());

}  // namespace

}  // namespace kv
