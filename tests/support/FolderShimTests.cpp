/*
 * Runs the test program twice: the first run, finding no shim mapped in, sets LD_PRELOAD, the
 * shim's folder and settings and TMPDIR, then execs /proc/self/exe with the same arguments. The
 * second run, with the shim mapped, drops LD_PRELOAD, runs the tests and removes the folder. The
 * folder's path reaches the second run only through KV_SHIM_FOLDER.
 */
#include "support/FolderShimTests.h"

#include "support/ProcessMaps.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kv {

int RunTestsInShimFolder(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& shimSettings) {
    const char* shim = KV_BUILD_DIR "/tests/libkv-folder-shim.so";
    // A mapped shim means this is the second run.
    if (!MappedIntoThisProcess("libkv-folder-shim")) {
        char made[] = "/tmp/kv-shimmed-XXXXXX";
        if (mkdtemp(made) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        // The shim compares the paths of open files, which hold no links.
        const std::string folder = std::filesystem::canonical(made).string();
        // A sanitizer's runtime must come before any other preloaded library.
        std::string preload = shim;
        // Each runtime found is put in front, so with ASan the list reads "asan-path shim-path".
        for (const char* runtime : {"/libasan.so", "/libtsan.so"}) {
            const std::string path = MappedPathHolding(runtime);
            if (!path.empty())
                preload = path + " " + preload;
        }
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv("KV_SHIM_FOLDER", folder.c_str(), 1);
        for (const auto& [name, value] : shimSettings)
            setenv(name.c_str(), value.c_str(), 1);
        // Temporary files the tests make land inside the shim's folder.
        setenv("TMPDIR", folder.c_str(), 1);
        // execv comes back only when it failed.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    // Not for the programs the tests start.
    unsetenv("LD_PRELOAD");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The error_code keeps remove_all from throwing; the tests' result is returned either way.
    if (const char* folder = std::getenv("KV_SHIM_FOLDER")) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    return result;
}

}  // namespace kv
