/*
 * Tests PreferencesStore, which holds the key=value lines of the launcher's preferences.cfg in
 * memory and writes a new file in place of the old one when a value changes. Each test gets a
 * LauncherHome, and MakeStore sends reported failures into a vector so their fatal codes, error
 * pairs and paths can be checked. The cases cover parsing and rewriting, choosing the language
 * from the file, the locale or the startup values, and dropping missing folders and retired keys.
 * They also cover skipping writes when nothing changes, refusing values that would not read back,
 * failures to open, create or save, use from several threads, and removing leftovers of
 * interrupted saves.
 */
#include "launcher/settings/PreferencesStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "PreferencesTestSupport.h"
#include "support/ChildExit.h"
#include "launcher/settings/BuiltinText.h"
#include "libs/files/File.h"
#include "libs/files/FileSystem.h"

namespace kv {

namespace {

using Entries = PreferencesStore::Entries;

class PreferencesStoreTest : public ::testing::Test {
protected:
    // ASSERT inside a void helper only returns from the helper, so the calling test goes on after
    // a failure here.
    void WritePreferences(const std::string& content) {
        ASSERT_TRUE(CreateDirectories(home.LauncherFolder()));
        ASSERT_TRUE(WriteWholeFile(home.PreferencesPath(), content));
    }

    std::string FileContent() {
        std::string content;
        EXPECT_TRUE(ReadWholeFile(home.PreferencesPath(), content));
        return content;
    }

    // A save that replaces the file gives it a new inode, so an unchanged inode shows that no save
    // took place.
    ino_t FileInode() {
        struct stat info {};
        EXPECT_EQ(stat(home.PreferencesPath().c_str(), &info), 0);
        return info.st_ino;
    }

    // A store whose failures land in failures.
    PreferencesStore& MakeStore() {
        // Returns the fixture's own store, so later calls in the test act on the same state the
        // handler reports from.
        store.SetFailureHandler([this](const PendingError& f) { failures.push_back(f); });
        return store;
    }

    LauncherHome home;
    PreferencesStore store;
    std::vector<PendingError> failures;
};

TEST_F(PreferencesStoreTest, WithoutFileLoadingStoresTheSystemLanguage) {
    LauncherHome::SetLocale("fr_FR.UTF-8");
    // The third startup value, "true", ends up as compatibility=true, as the expected file content
    // shows.
    MakeStore().Load({false, "", "true"});
    EXPECT_TRUE(failures.empty());
    // With no file, the fr_FR locale gives row 2, and that choice is written to a new file at
    // once.
    EXPECT_EQ(FileContent(), "Language=2\ncompatibility=true\n");
    EXPECT_EQ(store.CurrentLanguage().index, 2u);
    EXPECT_STREQ(store.Text(BuiltinTextId::Loading), "Chargement...");
    EXPECT_EQ(store.FilePath(), home.PreferencesPath());
}

struct FormatCase {
    const char* name;
    std::string content;
    Entries entries;  // besides Language=0
};

std::vector<FormatCase> FormatCases() {
    // A value of 3001 characters shows that a long line is read whole.
    const std::string longPath = "/" + std::string(3000, 'p');
    return {
        {"value holding =", "a=b=c\n", {{"a", "b=c"}}},
        {"empty key", "=x\n", {{"", "x"}}},
        {"line without =", "junk\nk=v\n", {{"k", "v"}}},
        {"later line wins", "k=1\nk=2\n", {{"k", "2"}}},
        {"CR LF line ends", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"lone CR line ends", "a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
        {"empty lines", "\n\na=\n\n", {{"a", ""}}},
        {"long line read whole", "cache_x=" + longPath + "\r\nz=1\n", {{"cache_x", longPath}, {"z", "1"}}},
        {"bytes kept as they are", "k=\xc3\xa9 \\n \"q\"\n", {{"k", "\xc3\xa9 \\n \"q\""}}},
    };
}

TEST_F(PreferencesStoreTest, FileFormatCases) {
    for (const FormatCase& c : FormatCases()) {
        LauncherHome caseHome;
        ASSERT_TRUE(CreateDirectories(caseHome.LauncherFolder()));
        // Language=0 comes first so Load keeps English and has no reason to rewrite the file; the
        // lines under test follow.
        ASSERT_TRUE(WriteWholeFile(caseHome.PreferencesPath(), "Language=0\n" + c.content));
        PreferencesStore caseStore;
        caseStore.Load();
        Entries expected = c.entries;
        // Every case also expects the Language line, so it is added to the copied entries.
        expected["Language"] = "0";
        for (const auto& [key, value] : expected)
            EXPECT_EQ(caseStore.Get(key), value) << c.name << ": " << key;
        // The first change rewrites the whole file, in the plain format.
        ASSERT_TRUE(caseStore.Set("changed", "1"));
        expected["changed"] = "1";
        std::string content;
        ASSERT_TRUE(ReadWholeFile(caseHome.PreferencesPath(), content));
        // Serialize of the expected entries is the plain format, so CR ends are gone, lines
        // without = vanish and a repeated key keeps only its last value.
        EXPECT_EQ(content, PreferencesStore::Serialize(expected)) << c.name;
    }
}

struct LanguageCase {
    const char* stored;  // null: no "Language" line
    const char* locale;
    uint32_t current;
    const char* storedAfter;
};

// These rows show the rules: a stored selectable index is kept; a value that is not a number reads
// as 0 and stays as written; a number outside the selectable rows, a negative number or an empty
// value gives way to the system language, which is then stored; with no line the locale decides,
// and unselectable languages or the C locale give 0.
const LanguageCase kLanguageCases[] = {
    {"2", "de_DE.UTF-8", 2, "2"},     {"abc", "de_DE.UTF-8", 0, "abc"},  // reads as 0, English, left alone
    {"4", "de_DE.UTF-8", 1, "1"},                                        // not selectable: the system's
    {"7", "fr_FR.UTF-8", 2, "2"},     {"-1", "pt_PT.UTF-8", 3, "3"},    {"", "de_AT.UTF-8", 1, "1"},
    {nullptr, "pt_BR.UTF-8", 3, "3"}, {nullptr, "es_MX.UTF-8", 0, "0"}, {nullptr, "nl_NL.UTF-8", 0, "0"},
    {nullptr, "ja_JP.UTF-8", 0, "0"}, {nullptr, "C", 0, "0"},
};

TEST_F(PreferencesStoreTest, LanguageFromFileOrSystem) {
    for (const LanguageCase& c : kLanguageCases) {
        LauncherHome caseHome(c.locale);
        std::string content = "other=1\n";
        if (c.stored)
            content += std::string("Language=") + c.stored + "\n";
        ASSERT_TRUE(CreateDirectories(caseHome.LauncherFolder()));
        ASSERT_TRUE(WriteWholeFile(caseHome.PreferencesPath(), content));
        struct stat before {};
        ASSERT_EQ(stat(caseHome.PreferencesPath().c_str(), &before), 0);

        PreferencesStore caseStore;
        caseStore.Load();
        std::string label = std::string(c.stored ? c.stored : "(none)") + " / " + c.locale;
        EXPECT_EQ(caseStore.CurrentLanguage().index, c.current) << label;
        EXPECT_EQ(caseStore.Get("Language"), c.storedAfter) << label;
        EXPECT_EQ(caseStore.GetLanguage().index, c.current) << label;
        struct stat after {};
        ASSERT_EQ(stat(caseHome.PreferencesPath().c_str(), &after), 0);
        // The file must be replaced (new inode) exactly when the stored value was missing or had
        // to change: "2" stays and keeps its inode, while "4" becomes "1" and gets a new one.
        bool rewritten = c.stored == nullptr || std::string(c.stored) != c.storedAfter;
        EXPECT_EQ(after.st_ino != before.st_ino, rewritten) << label;
    }
}

TEST_F(PreferencesStoreTest, SteamLanguageReplacesStoredOne) {
    const struct {
        const char* code;
        uint32_t current;
    } cases[] = {{"de", 1}, {"", 0}, {"pt", 3}};
    for (const auto& c : cases) {
        LauncherHome caseHome("fr_FR.UTF-8");
        ASSERT_TRUE(CreateDirectories(caseHome.LauncherFolder()));
        ASSERT_TRUE(WriteWholeFile(caseHome.PreferencesPath(), "Language=2\n"));
        PreferencesStore caseStore;
        caseStore.Load({true, c.code, ""});
        EXPECT_EQ(caseStore.CurrentLanguage().index, c.current) << c.code;
        // The chosen index is also written back as the Language value.
        EXPECT_EQ(caseStore.Get("Language"), std::to_string(c.current)) << c.code;
    }
}

TEST_F(PreferencesStoreTest, UseAngleValues) {
    const struct {
        const char* option;
        const char* compatibility;
    } cases[] = {
        {"true", "true"}, {"false", "false"}, {"TRUE", "default"}, {"1", "default"}, {"", "was"},
    };
    for (const auto& c : cases) {
        LauncherHome caseHome;
        ASSERT_TRUE(CreateDirectories(caseHome.LauncherFolder()));
        ASSERT_TRUE(WriteWholeFile(caseHome.PreferencesPath(), "Language=0\ncompatibility=was\n"));
        PreferencesStore caseStore;
        caseStore.Load({false, "", c.option});
        EXPECT_EQ(caseStore.Get("compatibility"), c.compatibility) << c.option;
    }
}

TEST_F(PreferencesStoreTest, MissingFoldersAndRetiredKeysGoAtLoading) {
    std::string kept = home.dir / "kept";
    ASSERT_TRUE(CreateDirectories(kept));
    std::string file = home.dir / "a-file";
    ASSERT_TRUE(WriteWholeFile(file, "x"));
    // cache_folder names an existing folder and user_folder a path never made; advert and
    // last_splash are keys Load drops.
    WritePreferences("Language=0\ncache_folder=" + kept + "\nuser_folder=" + home.dir / "deleted" +
                     "\nadvert=1\nlast_splash=abc\n");
    MakeStore().Load();
    // Only the existing folder survives, and the file is written without the dropped lines.
    EXPECT_EQ(FileContent(), "Language=0\ncache_folder=" + kept + "\n");

    // A cache_folder naming a plain file counts as missing too.
    WritePreferences("Language=0\ncache_folder=" + file + "\n");
    PreferencesStore second;
    second.Load();
    EXPECT_EQ(second.Get("cache_folder"), std::nullopt);
    EXPECT_EQ(FileContent(), "Language=0\n");
}

TEST_F(PreferencesStoreTest, UnchangedValuesAreNotRewritten) {
    WritePreferences("Language=0\nconfirm_quit=1\n");
    MakeStore().Load();
    ino_t inode = FileInode();
    // Setting a value equal to the stored one still succeeds but writes nothing; SetInt with 1
    // gives the same text "1".
    EXPECT_TRUE(store.Set("confirm_quit", "1"));
    EXPECT_TRUE(store.SetInt("confirm_quit", 1));
    store.Erase("absent");
    // SetLanguage with the language already stored returns false.
    EXPECT_FALSE(store.SetLanguage(LanguageTable[0]));
    EXPECT_EQ(FileInode(), inode);

    // SetInt stores hexadecimal without a prefix: 0x2a42 becomes "2a42", and GetInt reads it back.
    EXPECT_TRUE(store.SetInt("graphics_device", 0x2a42));
    EXPECT_NE(FileInode(), inode);
    EXPECT_EQ(store.Get("graphics_device"), "2a42");
    EXPECT_EQ(store.GetInt("graphics_device", 0), 0x2a42u);
    // GetInt gives its default only for an absent key; HexadecimalReading shows that present but
    // unreadable values give 0.
    EXPECT_EQ(store.GetInt("absent", 7), 7u);
    EXPECT_TRUE(store.SetLanguage(LanguageTable[5]));  // status plays no part here
    EXPECT_EQ(store.Get("Language"), "5");
}

TEST_F(PreferencesStoreTest, ValuesThatCannotBeWrittenBackAreRefused) {
    MakeStore().Load();
    std::string before = FileContent();
    // A line end in the key or value, or an = in the key, would not read back as the same entry,
    // so Set returns false and neither memory nor the file changes.
    EXPECT_FALSE(store.Set("k", "a\nb"));
    EXPECT_FALSE(store.Set("k", "a\rb"));
    EXPECT_FALSE(store.Set("k=j", "v"));
    EXPECT_FALSE(store.Set("k\n", "v"));
    EXPECT_EQ(store.Get("k"), std::nullopt);
    EXPECT_EQ(FileContent(), before);
}

TEST_F(PreferencesStoreTest, HexadecimalReading) {
    WritePreferences("Language=0\na=ff\nb=zz\nc=\nd=0x10\n");
    MakeStore().Load();
    // Values are read as hexadecimal: ff gives 255, zz and the empty value give 0 rather than the
    // default, and 0x10 gives 16, so a 0x prefix is accepted.
    EXPECT_EQ(store.GetInt("a", 1), 255u);
    EXPECT_EQ(store.GetInt("b", 1), 0u);
    EXPECT_EQ(store.GetInt("c", 1), 0u);
    EXPECT_EQ(store.GetInt("d", 1), 16u);
}

// Preferences fatal error: the file is there but cannot be opened. Loading stops before
// the language is set, and nothing is written.
TEST_F(PreferencesStoreTest, FileThatCannotBeOpenedIsReported) {
    ASSERT_TRUE(CreateDirectories(home.PreferencesPath()));  // a folder in its place
    MakeStore().Load();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].fatalCode, FatalCode::Preferences);
    EXPECT_EQ(failures[0].subCode, 0);
    EXPECT_EQ(failures[0].messageKey, "Loading configuration");
    // EISDIR is the error open gives for a folder; it arrives in code, with systemError left at 0.
    EXPECT_EQ(failures[0].errorPair.code, EISDIR);
    EXPECT_EQ(failures[0].errorPair.systemError, 0);
    EXPECT_EQ(failures[0].detailPath, home.PreferencesPath());
    EXPECT_EQ(store.Get("Language"), std::nullopt);
    EXPECT_EQ(store.CurrentLanguage().index, 0u);
}

TEST_F(PreferencesStoreTest, PipeInPlaceOfTheFileNeverBlocks) {
    ASSERT_TRUE(CreateDirectories(home.LauncherFolder()));
    // A FIFO would block a plain open for reading until a writer appears; Load must report it as
    // EINVAL instead of waiting.
    ASSERT_EQ(mkfifo(home.PreferencesPath().c_str(), 0600), 0);
    MakeStore().Load();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].fatalCode, FatalCode::Preferences);
    EXPECT_EQ(failures[0].errorPair.code, EINVAL);
}

// Run as root, a refused permission needs another user: the child drops to
// nobody and reports through its exit status.
TEST_F(PreferencesStoreTest, UnreadableFileIsReportedAsFatal18) {
    LauncherHome::SetLocale("de_DE.UTF-8");
    WritePreferences("Language=1\n");
    // The file is readable by its owner only, and the folders are opened up to 0755 so that
    // another user reaches the file and only the file's own mode refuses them.
    ASSERT_EQ(chmod(home.PreferencesPath().c_str(), 0600), 0);
    for (const std::string& folder : {home.dir.Path(), home.dir / "data", home.CacheFolder(), home.LauncherFolder()})
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    // The lambda's return value becomes the child's exit status: 10 to 13 tell which step failed,
    // and 0 that every check held.
    int status = ExitStatusInChild([&] {
        // Root can read any file whatever its mode, so as root the child changes to another user
        // instead of clearing the file's mode.
        if (geteuid() == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                return 10;
        } else if (chmod(home.PreferencesPath().c_str(), 0) != 0) {
            return 11;
        }
        PreferencesStore childStore;
        std::vector<PendingError> seen;
        childStore.SetFailureHandler([&](const PendingError& f) { seen.push_back(f); });
        childStore.Load();
        if (seen.size() != 1)
            return 12;
        const PendingError& f = seen[0];
        bool right = f.fatalCode == FatalCode::Preferences && f.errorPair.code == EACCES &&
                     f.detailPath == home.PreferencesPath() && f.messageKey == "Loading configuration" &&
                     childStore.CurrentLanguage().index == 0;
        return right ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FileContent(), "Language=1\n");
}

// LauncherFolder fatal error: the launcher folder cannot be made; reported at every attempt.
TEST_F(PreferencesStoreTest, LauncherFolderThatCannotBeCreatedIsReported) {
    std::string blocker = home.dir / "blocker";
    ASSERT_TRUE(WriteWholeFile(blocker, "x"));
    // XDG_DATA_HOME names a regular file, so no folder can be made below it.
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    ResetDefaultFoldersForTesting();
    MakeStore().Load();
    // With no launcher folder the store has no file path.
    EXPECT_EQ(store.FilePath(), "");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].fatalCode, FatalCode::LauncherFolder);
    EXPECT_EQ(failures[0].messageKey, "err_save_file");
    EXPECT_EQ(failures[0].errorPair.code, 0);
    EXPECT_EQ(failures[0].errorPair.systemError, 3);  // a file stands in the way
    // The reported path is the launcher folder that could not be made below the blocking file.
    EXPECT_EQ(failures[0].detailPath, blocker + "/Corvell/launcher");
    EXPECT_EQ(store.Get("Language"), std::nullopt);
    // Save also fails while there is no path.
    EXPECT_FALSE(store.Save());
}

// A full disk (a file-size limit here) while saving keeps the old file and
// the value in memory.
TEST_F(PreferencesStoreTest, FailedSaveKeepsOldFile) {
    WritePreferences("Language=1\nkeep=me\n");
    MakeStore().Load();
    int status = ExitStatusInChild([&] {
        // Without this, SIGXFSZ would kill the child when a write passes the limit; with it
        // ignored, the write fails with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        // An 8-byte limit makes writing the new content, which holds 4096 bytes of value alone,
        // fail.
        rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool stored = store.Set("big", std::string(4096, 'b'));
        // Set still returns true and keeps the value in memory, while the explicit Save reports
        // the failure.
        return stored && store.Get("big") && !store.Save() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // Read in the parent after the child has ended, the file on disk is still the old one.
    EXPECT_EQ(FileContent(), "Language=1\nkeep=me\n");
}

// "t<thread>_<index>", appended piece by piece: GCC 12 at -O3 warns falsely
// (-Wrestrict) on a temporary built with "t" + std::string.
std::string ThreadKey(int thread, int index) {
    std::string key = "t";
    key += std::to_string(thread);
    key += '_';
    key += std::to_string(index);
    return key;
}

TEST_F(PreferencesStoreTest, SafeFromSeveralThreads) {
    MakeStore().Load();
    std::vector<std::thread> threads;
    // Four threads set 25 keys each while also reading, 100 keys in all; each save must keep the
    // keys the other threads have stored.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                store.SetInt(ThreadKey(t, i), i);
                store.Get("Language");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A fresh store loads from disk, so this checks the file and not only memory.
    PreferencesStore reread;
    reread.Load();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(reread.GetInt(ThreadKey(t, i), 999), uint32_t(i));
}

TEST_F(PreferencesStoreTest, FixedPathStoreUsesItsFile) {
    std::string path = home.dir / "own.cfg";
    ASSERT_TRUE(WriteWholeFile(path, "a=1\n"));
    // A store given a path uses that file, and the check below shows Load then makes no launcher
    // folder.
    PreferencesStore fixed(path);
    fixed.Load();
    EXPECT_EQ(fixed.FilePath(), path);
    EXPECT_EQ(fixed.Get("a"), "1");
    EXPECT_FALSE(PathExists(home.LauncherFolder()));
}

}  // namespace

namespace {

// Names beside "preferences.cfg" and whether loading removes them: only the
// exact temporary names of its own interrupted saves go.
struct LeftoverCase {
    const char* name;
    bool removed;
};

// A leftover name is a dot, preferences.cfg, a dot and exactly six letters or digits:
// .preferences.cfg.AbC123 goes, while .preferences.cfg.bak stays.
const LeftoverCase kLeftoverCases[] = {
    {".preferences.cfg.AbC123", true},   {".preferences.cfg.zzzzzz", true},
    {".preferences.cfg.AbC12", false},    // too short
    {".preferences.cfg.AbC1234", false},  // too long
    {".preferences.cfg.AbC-12", false},   // not a letter or digit
    {"preferences.cfg.AbC123", false},    // no leading dot
    {".preferences.cfgxAbC123", false},  {".preferences.cfg.bak", false},
    {".other.cfg.AbC123", false},        {"world.pak", false},
};

}  // namespace

TEST_F(PreferencesStoreTest, LoadingRemovesOnlyLeftoversOfInterruptedSaves) {
    WritePreferences("Language=0\n");
    for (const LeftoverCase& leftover : kLeftoverCases)
        ASSERT_TRUE(WriteWholeFile(home.LauncherFolder() + "/" + leftover.name, "x"));
    // Links and folders under a temporary name are not files of ours.
    std::string outside = home.dir / "outside";
    ASSERT_TRUE(WriteWholeFile(outside, "player"));
    // A link under a leftover name must stay, and its target outside the folder must not be
    // touched.
    ASSERT_EQ(symlink(outside.c_str(), (home.LauncherFolder() + "/.preferences.cfg.LnK123").c_str()), 0);
    ASSERT_TRUE(CreateDirectories(home.LauncherFolder() + "/.preferences.cfg.Dir123"));

    MakeStore().Load();

    for (const LeftoverCase& leftover : kLeftoverCases)
        EXPECT_EQ(PathExists(home.LauncherFolder() + "/" + leftover.name), !leftover.removed) << leftover.name;
    struct stat info {};
    // lstat looks at the link itself, so this fails only if the link was removed.
    EXPECT_EQ(lstat((home.LauncherFolder() + "/.preferences.cfg.LnK123").c_str(), &info), 0);
    EXPECT_TRUE(IsFile(outside));
    EXPECT_TRUE(IsDirectory(home.LauncherFolder() + "/.preferences.cfg.Dir123"));
    EXPECT_EQ(FileContent(), "Language=0\n");
    EXPECT_TRUE(failures.empty());
}

TEST_F(PreferencesStoreTest, LeftoversStayWhileAnotherLauncherRuns) {
    WritePreferences("Language=0\n");
    const std::string leftover = home.LauncherFolder() + "/.preferences.cfg.AbC123";
    ASSERT_TRUE(WriteWholeFile(leftover, "x"));
    PreferencesStartup startup;
    startup.otherLauncherRunning = true;  // its save may be under way
    MakeStore().Load(startup);
    // With otherLauncherRunning set, Load keeps the leftover.
    EXPECT_TRUE(PathExists(leftover));

    PreferencesStore later;
    // A later load without that flag removes it.
    later.Load();
    EXPECT_FALSE(PathExists(leftover));
}

}  // namespace kv
