// The UI library's settings file as the launcher stores it, on real files in
// a folder of the test's own: the library reads what is stored, and a store
// replaces the old file in one step, never removing it first.
#include "launcher/app/UiSettingsFile.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include "support/TempDir.h"

namespace kv {

namespace {

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr)
        return names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.emplace_back(e->d_name);
    closedir(d);
    return names;
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class UiSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old != nullptr)
            oldConfigHome = old;
        hadConfigHome = old != nullptr;
        setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);
    }
    void TearDown() override {
        delete wxConfigBase::Set(nullptr);
        if (hadConfigHome)
            setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // What a launcher of a later run reads.
    static wxString ReadBack(const std::string& path, const wxString& key) {
        wxFileConfig reader(wxEmptyString, wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
        reader.DisableAutoSave();
        return reader.Read(key, wxString());
    }

    wxInitializer library;
    TempDir configHome;
    std::string oldConfigHome;
    bool hadConfigHome = false;
    UiSettingsFile settings;
};

TEST_F(UiSettingsFileTest, TheLibraryReadsWhatIsStored) {
    settings.Open("Kelvane", true);
    const std::string path = configHome / "Kelvane.conf";
    EXPECT_EQ(settings.Path(), path);
    settings.Store();
    EXPECT_TRUE(Entries(configHome.Path()).empty()) << "nothing to store on a new profile: no file";

    wxConfigBase::Get()->Write("/client_position", "c3RhbmRpbi13aW5kb3cgMzIxLDEyMw==");
    wxConfigBase::Get()->Write("/LauncherSplash/x", 40);
    settings.Store();
    EXPECT_EQ(ReadBack(path, "/client_position"), "c3RhbmRpbi13aW5kb3cgMzIxLDEyMw==");
    EXPECT_EQ(ReadBack(path, "/LauncherSplash/x"), "40");
    EXPECT_EQ(Entries(configHome.Path()), std::vector<std::string>{"Kelvane.conf"}) << "no temporary file stays";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the player's alone";

    const ino_t written = InodeOf(path);
    settings.Store();
    EXPECT_EQ(InodeOf(path), written) << "nothing changed: the file is not written again";
}

// A later run's launcher reads what an earlier one stored, and stores on top.
TEST_F(UiSettingsFileTest, ALaterRunKeepsWhatWasStored) {
    const std::string path = configHome / "Kelvane-3.conf";
    ASSERT_TRUE(WriteWholeFile(path, "client_position=b2xk\n[LauncherSplash]\nx=12\n"));
    settings.Open("Kelvane-3", true);
    EXPECT_EQ(wxConfigBase::Get()->Read("/client_position", wxString()), "b2xk");
    wxConfigBase::Get()->Write("/client_position", "bmV3");
    settings.Store();
    EXPECT_EQ(ReadBack(path, "/client_position"), "bmV3");
    EXPECT_EQ(ReadBack(path, "/LauncherSplash/x"), "12");
}

// A store cut short (a kill, a crash, a power cut) leaves its temporary file;
// the next launcher of that name removes it, and only it.
TEST_F(UiSettingsFileTest, WhatACutShortStoreLeftGoesAtTheNextOpen) {
    ASSERT_TRUE(WriteWholeFile(configHome / "Kelvane.conf", "client_position=b2xk\n"));
    ASSERT_TRUE(WriteWholeFile(configHome / ".Kelvane.conf.a1B2c3", "client_po"));
    ASSERT_TRUE(WriteWholeFile(configHome / ".Kelvane-1.conf.a1B2c3", "another launcher's"));
    settings.Open("Kelvane", true);
    std::vector<std::string> left = Entries(configHome.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Kelvane-1.conf.a1B2c3", "Kelvane.conf"}));
    EXPECT_EQ(wxConfigBase::Get()->Read("/client_position", wxString()), "b2xk");
}

// A launcher that holds no instance slot reads the first slot's settings
// while that slot's launcher may be storing: the temporary file stays.
TEST_F(UiSettingsFileTest, ALauncherWithoutTheNameLeavesItsTemporaryFilesAlone) {
    ASSERT_TRUE(WriteWholeFile(configHome / "Kelvane.conf", "client_position=b2xk\n"));
    ASSERT_TRUE(WriteWholeFile(configHome / ".Kelvane.conf.a1B2c3", "client_po"));
    settings.Open("Kelvane", false);
    std::vector<std::string> left = Entries(configHome.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Kelvane.conf.a1B2c3", "Kelvane.conf"}));
}

// Whenever a store runs, the settings file is there and whole: the old one
// until the new one takes its place. A reader sees nothing else, and the
// folder's own record of changes shows that the file was never removed or
// moved away, only replaced.
TEST_F(UiSettingsFileTest, TheOldFileStaysWholeUntilTheNewOneReplacesIt) {
    settings.Open("Kelvane", true);
    const std::string path = configHome / "Kelvane.conf";
    constexpr size_t kValueSize = 16384;  // more than one write and one page
    auto valueFor = [](int store) { return std::string(kValueSize, static_cast<char>('a' + store % 26)); };
    wxConfigBase::Get()->Write("/client_position", wxString(valueFor(0)));
    settings.Store();

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, configHome.Path().c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);

    std::atomic<bool> storing{true};
    std::atomic<int> reads{0};
    std::vector<std::string> wrong;  // the reader's until it is joined
    std::thread reader([&] {
        while (storing) {
            std::string content;
            if (!ReadWholeFile(path, content)) {
                wrong.push_back("absent");
                continue;
            }
            ++reads;
            const std::string key = "client_position=";
            const bool whole = content.size() == key.size() + kValueSize + 1 && content.starts_with(key) &&
                               content.back() == '\n' &&
                               content.find_first_not_of(content[key.size()], key.size()) == content.size() - 1;
            if (!whole)
                wrong.push_back("partial: " + std::to_string(content.size()) + " bytes");
        }
    });
    constexpr int kStores = 300;
    for (int store = 1; store <= kStores; ++store) {
        wxConfigBase::Get()->Write("/client_position", wxString(valueFor(store)));
        settings.Store();
    }
    storing = false;
    reader.join();

    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong reads of " << reads << ", the first " << wrong.front();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(ReadBack(path, "/client_position"), wxString(valueFor(kStores)));
    int replaced = 0;
    int removed = 0;
    alignas(inotify_event) char events[64 * 1024];
    ssize_t length;
    while ((length = read(watch, events, sizeof events)) > 0) {
        for (char* at = events; at < events + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "Kelvane.conf") {
                removed += (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
                replaced += (event->mask & IN_MOVED_TO) != 0;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(removed, 0) << "the settings file was removed or moved away";
    EXPECT_EQ(replaced, kStores) << "each store renames its new file over the old one";
    EXPECT_EQ(Entries(configHome.Path()), std::vector<std::string>{"Kelvane.conf"});
}

}  // namespace

}  // namespace kv
