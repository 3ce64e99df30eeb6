// The change history as the update dialog is handed it: fetched from the
// stand-in server, read once it has come, and nothing at all where the
// transfer fails or the document is no change history.
#include "launcher/update/ChangeLogFetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/StandinServer.h"

namespace kv {

namespace {

using namespace std::chrono_literals;

std::string Fixture(const std::string& name) {
    return std::string(KV_TEST_DATA_DIR) + "/update/" + name;
}

// Polls as the dialog's timer does until the fetch is no longer loading.
ChangeLogFetch::Stage PollToTheEnd(ChangeLogFetch& fetch) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    ChangeLogFetch::Stage stage = fetch.Poll();
    while (stage == ChangeLogFetch::Stage::Loading && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        stage = fetch.Poll();
    }
    return stage;
}

struct FetchCase {
    const char* what;
    std::vector<std::string> flags;
    const char* path;
    ChangeLogFetch::Stage stage;
    size_t rows;       // of a loaded history
    size_t shownRows;  // rows that describe a version
};

}  // namespace

TEST(ChangeLogFetch, BringsTheHistoryOrNothing) {
    const FetchCase cases[] = {
        {"a valid history",
         {"--changelog", Fixture("changelog-valid.json")},
         "/downloads/changelog.json",
         ChangeLogFetch::Stage::Loaded,
         2,
         2},
        {"objects without changes keep their rows",
         {"--changelog", Fixture("changelog-missing-changes.json")},
         "/downloads/changelog.json",
         ChangeLogFetch::Stage::Loaded,
         3,
         2},
        {"not JSON",
         {"--changelog", Fixture("changelog-invalid.json")},
         "/downloads/changelog.json",
         ChangeLogFetch::Stage::Unavailable,
         0,
         0},
        {"not found", {}, "/downloads/nothing.json", ChangeLogFetch::Stage::Unavailable, 0, 0},
        {"endless",
         {"--changelog", Fixture("changelog-valid.json"), "--endless"},
         "/downloads/changelog.json",
         ChangeLogFetch::Stage::Unavailable,
         0,
         0},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.what);
        StandinServer server;
        ASSERT_TRUE(server.Start(c.flags)) << server.Error();
        ChangeLogFetch fetch(server.HttpUrl(c.path), "");
        EXPECT_EQ(PollToTheEnd(fetch), c.stage);
        EXPECT_EQ(fetch.Poll(), c.stage) << "the outcome stays";
        EXPECT_EQ(fetch.Log().rowCount, c.rows);
        EXPECT_EQ(fetch.Log().rows.size(), c.shownRows);
    }
}

TEST(ChangeLogFetch, LoadsWhileTheServerIsSlowAndGoesAtOnce) {
    StandinServer server;
    ASSERT_TRUE(server.Start({"--changelog", Fixture("changelog-valid.json"), "--stall"})) << server.Error();
    auto fetch = std::make_unique<ChangeLogFetch>(server.HttpUrl("/downloads/changelog.json"), "");
    ASSERT_TRUE(server.WaitForLogLines(1));
    EXPECT_EQ(fetch->Poll(), ChangeLogFetch::Stage::Loading);
    const auto start = std::chrono::steady_clock::now();
    fetch.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the dialog's end cancels the transfer";
}

}  // namespace kv
