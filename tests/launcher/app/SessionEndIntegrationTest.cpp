// The end at once of a session (a second signal): it ends the process as that
// signal would, and lets a store of the settings that is under way end first.
#include "launcher/app/SessionEnd.h"

#include "support/TempDir.h"
#include "support/fakes/QueuedUiThread.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace kv {

namespace {

// The UI thread is storing the settings, slowly (longer than an end at once
// waits for a store it asks for), when the second signal comes: the process
// ends by that signal once the store has ended, with the file written whole.
TEST(SessionEndIntegrationTest, AnEndAtOnceLetsAStoreUnderWayEnd) {
    TempDir folder;
    const std::string stored = folder / "Kelvane.conf";
    EXPECT_EXIT(
        {
            QueuedUiThread ui;
            SessionEnd* running = nullptr;
            SessionEnd end({ui, [] {},
                            [&] {
                                ::kill(::getpid(), SIGTERM);
                                while (!running->Requested())
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                ::kill(::getpid(), SIGINT);
                                std::this_thread::sleep_for(std::chrono::milliseconds(SessionEnd::kStoreMs + 500));
                                WriteWholeFile(stored, "[Client]\n");
                            },
                            nullptr});
            running = &end;
            end.Start();
            end.StoreSettings();
            // The calls the end posts are never run: the UI thread stays busy.
            for (;;)
                ::pause();
        },
        ::testing::KilledBySignal(SIGINT), "");
    std::string content;
    EXPECT_TRUE(ReadWholeFile(stored, content)) << "the end did not wait for the store";
    EXPECT_EQ(content, "[Client]\n");
}

}  // namespace

}  // namespace kv
