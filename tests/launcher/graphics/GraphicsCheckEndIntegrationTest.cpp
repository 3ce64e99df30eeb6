// The launcher's end while the launch's own graphics check waits for a slow
// probe. The end gives up on every probe of the process for good, and a forked
// child shares that with its parent: so this program holds this test alone.
#include "GraphicsCheckWithHeldProbe.h"

#include <gtest/gtest.h>

#include <thread>

namespace kv {

// The abandoned check decides nothing: the recorded adapter and a mode the
// player forced stay as they were, and no error is raised.
TEST_F(GraphicsCheckWithHeldProbe, TheEndDuringTheLaunchsCheckStoresNothing) {
    preferences.Set("compatibility", "true");
    preferences.Set("graphics_device", "166");
    preferences.Set("graphics_version", "Mesa 22.3.6");
    GraphicsMode launchMode = GraphicsMode::Normal;
    std::thread launch([&] { launchMode = check->GetGraphicsMode(); });
    const bool started = probe.WaitUntilStarted(kPatienceMs);
    check->StopChecking();
    launch.join();
    ASSERT_TRUE(started);

    EXPECT_EQ(launchMode, GraphicsMode::Unusable);
    EXPECT_EQ(fatal.Count(), 0u);
    PreferencesStore stored{dir / "preferences.cfg"};
    stored.Load();
    EXPECT_EQ(stored.Get("compatibility"), "true");
    EXPECT_EQ(stored.Get("graphics_device"), "166");
    EXPECT_EQ(stored.Get("graphics_version"), "Mesa 22.3.6");
}

}  // namespace kv
