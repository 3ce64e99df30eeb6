#pragma once
// A graphics check on a machine without a description yet, whose probe is a
// stand-in that holds its answer as a slow driver would.
#include "launcher/config/ConfigDocument.h"
#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/settings/PreferencesStore.h"
#include "libs/system/SystemInfo.h"

#include "support/HeldGlProbe.h"
#include "support/TempDir.h"
#include "support/fakes/RecordingFatalErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kv {

constexpr int kPatienceMs = 60000;  // a cap for a busy machine, reached only when a test fails
// The held probe's time limit: far more than a test holds it, and a check that
// waited for it on the caller's thread gives up after this, so such a fault
// fails the test instead of hanging it.
constexpr int kProbeLimitMs = 30000;

class GraphicsCheckWithHeldProbe : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KV_GPU_FIXTURE");
        for (const auto& [name, value] : probe.Environment(kProbeLimitMs))
            setenv(name.c_str(), value.c_str(), 1);
        delete SystemInfo::Instance();
    }
    void TearDown() override {
        probe.Release();  // a failed test must not leave the check's thread waiting
        check.reset();
        for (const auto& [name, value] : probe.Environment(kProbeLimitMs))
            unsetenv(name.c_str());
        delete SystemInfo::Instance();
    }

    TempDir dir;
    HeldGlProbe probe{dir.Path(), GlProbeAnswerText(true)};
    PreferencesStore preferences{dir / "preferences.cfg"};
    ConfigDocument config;
    RecordingFatalErrors fatal;
    std::unique_ptr<GraphicsCheck> check = std::make_unique<GraphicsCheck>(preferences, config.View(), fatal);
};

}  // namespace kv
