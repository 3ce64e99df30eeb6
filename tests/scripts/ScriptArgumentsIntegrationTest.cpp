// The arguments of the tree's shell scripts (and scripts/check-layers): each
// answers --help with its help on standard output and exit status 0, and
// refuses a wrong argument with its synopsis on standard error and status 2,
// and neither starts any work. The programs that work would run first are
// stand-ins here that record each call, and the scripts' temporary folder must
// stay empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/LauncherProcess.h"
#include "support/TempDir.h"

namespace kv {

namespace {

const std::string kRoot = KV_SOURCE_DIR;

// Every script of scripts/ and tools/demo-game/.
const char* const kScripts[] = {
    "scripts/build",
    "scripts/check-build-types",
    "scripts/check-layers",
    "scripts/demo",
    "scripts/install-deps",
    "scripts/run-fuzzer",
    "scripts/run-under-xvfb",
    "scripts/test",
    "tools/demo-game/play-demo",
    "tools/demo-game/make-demo-game",
};

// What a script's work would start with: the build, the package tools, the X
// server and its tools, scratch folders, the demo game's data.
const char* const kWorkPrograms[] = {"cmake",   "ctest",  "ninja",  "apt-get", "sudo",    "dpkg-query", "Xvfb",
                                     "xdotool", "import", "mktemp", "setsid",  "openssl", "du"};

struct ScriptCase {
    std::string name;
    std::string script;
    std::vector<std::string> arguments;
    int status;  // 0: the help on standard output; 2: a refusal on standard error
};

std::vector<ScriptCase> Cases() {
    std::vector<ScriptCase> cases;
    for (const std::string script : kScripts) {
        cases.push_back({script + " help", script, {"--help"}, 0});
        cases.push_back({script + " unknown option", script, {"--bogus"}, 2});
    }
    const std::vector<ScriptCase> more = {
        {"build's kind, then an unknown option", "scripts/build", {"plain", "--bogus"}, 2},
        {"build's target without a name", "scripts/build", {"--target"}, 2},
        {"test given a word", "scripts/test", {"plain"}, 2},
        {"install-deps given an unknown group", "scripts/install-deps", {"build", "everything"}, 2},
        {"demo's option without its value", "scripts/demo", {"--time-limit"}, 2},
        {"demo's exit code out of range", "scripts/demo", {"--exit-code", "300"}, 2},
        {"check-build-types' out without a folder", "scripts/check-build-types", {"--out"}, 2},
        {"run-fuzzer without a target", "scripts/run-fuzzer", {}, 2},
        {"run-fuzzer given three", "scripts/run-fuzzer", {"a", "b", "c"}, 2},
        {"run-under-xvfb without a command", "scripts/run-under-xvfb", {}, 2},
        {"make-demo-game without its folder and program", "tools/demo-game/make-demo-game", {}, 2},
        {"make-demo-game's help after its folder and program",
         "tools/demo-game/make-demo-game",
         {"out", "client", "--help"},
         0},
        {"make-demo-game's pace not a number", "tools/demo-game/make-demo-game", {"out", "client", "--pace", "x"}, 2},
        {"play-demo without its launcher and address", "tools/demo-game/play-demo", {}, 2},
        {"play-demo's texts without a file", "tools/demo-game/play-demo", {"launcher", "uri", "--texts"}, 2},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

std::string Quoted(const std::string& word) {
    return "'" + word + "'";
}

class ScriptArgumentsTest : public testing::TestWithParam<ScriptCase> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(stubs.Path() + "/bin");
        for (const std::string program : kWorkPrograms)
            ASSERT_TRUE(WriteStub(program));
        std::filesystem::create_directory(dir / "tmp");
    }

    // A program of the given name that records its call and fails.
    bool WriteStub(const std::string& program) {
        const std::string path = stubs.Path() + "/bin/" + program;
        return WriteWholeFile(path, "#!/bin/sh\necho \"" + program + " $*\" >>'" + Record() + "'\nexit 1\n") &&
               ::chmod(path.c_str(), 0755) == 0;
    }
    std::string Record() const { return stubs / "started"; }

    // Runs the script from a scratch folder, the stand-ins first on PATH and
    // TMPDIR a folder of its own; its exit status.
    int Run(const ScriptCase& run) {
        std::string command = "cd " + Quoted(dir.Path()) + " && PATH=" + Quoted(stubs.Path() + "/bin") +
                              ":\"$PATH\" TMPDIR=" + Quoted(dir / "tmp") + " timeout 60 " +
                              Quoted(kRoot + "/" + run.script);
        for (const auto& argument : run.arguments)
            command += " " + Quoted(argument);
        return RunCommand(command + " >" + Quoted(dir / "out") + " 2>" + Quoted(dir / "err") + " </dev/null");
    }

    std::string Output(const std::string& name) const {
        std::string text;
        ReadWholeFile(dir / name, text);
        return text;
    }

    TempDir stubs;
    TempDir dir;
};

TEST_P(ScriptArgumentsTest, AnswersHelpOrRefusesAtOnce) {
    const ScriptCase& run = GetParam();
    EXPECT_EQ(Run(run), run.status);
    const std::string out = Output("out");
    const std::string err = Output("err");
    const std::string usage = "Usage: " + run.script;
    if (run.status == 0) {
        EXPECT_NE(out.find(usage), std::string::npos) << out;
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind(run.script + ": ", 0), 0u) << err;  // what is wrong first
        EXPECT_NE(err.find("\n" + usage), std::string::npos) << err;
    }
    std::string started;
    EXPECT_FALSE(ReadWholeFile(Record(), started)) << started;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptArgumentsTest, testing::ValuesIn(Cases()), CaseName());

// The table holds every script there is.
TEST(ScriptListTest, NamesEveryScriptOfTheTree) {
    std::set<std::string> found;
    for (const char* folder : {"scripts", "tools/demo-game"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kRoot + "/" + folder)) {
            if (entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0)
                found.insert(std::string(folder) + "/" + entry.path().filename().string());
        }
    }
    EXPECT_EQ(found, std::set<std::string>(std::begin(kScripts), std::end(kScripts)));
}

// A user without sudo is told which packages are missing and the command to
// run as root, and nothing is installed. PATH holds only what the script needs
// (no sudo), `id` says a user's id, and dpkg-query finds one package missing.
TEST(InstallDepsTest, WithoutSudoNamesTheMissingPackagesAndTheCommandForRoot) {
    TempDir dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directory(bin);
    for (const char* tool : {"bash", "dirname", "sort", "grep"})
        std::filesystem::create_symlink("/usr/bin/" + std::string(tool), bin + "/" + tool);
    const std::string record = dir / "started";
    const auto stub = [&](const std::string& name, const std::string& body) {
        ASSERT_TRUE(WriteWholeFile(bin + "/" + name, "#!/bin/sh\n" + body));
        ASSERT_EQ(::chmod((bin + "/" + name).c_str(), 0755), 0);
    };
    stub("id", "echo 1000\n");
    stub("dpkg-query", "[ \"$3\" = xdotool ] && exit 1\nprintf 'install ok installed'\n");
    stub("apt-get", "echo apt-get >>'" + record + "'\nexit 1\n");

    const int status = RunCommand("PATH=" + Quoted(bin) + " " + Quoted(kRoot + "/scripts/install-deps") + " demo >" +
                                  Quoted(dir / "out") + " 2>" + Quoted(dir / "err"));
    std::string out;
    std::string err;
    ReadWholeFile(dir / "out", out);
    ReadWholeFile(dir / "err", err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("missing Debian packages: xdotool\n"), std::string::npos) << err;
    EXPECT_NE(err.find("as root"), std::string::npos) << err;
    EXPECT_NE(err.find("su -c 'apt-get update && apt-get install --no-install-recommends xdotool'"), std::string::npos)
        << err;
    std::string started;
    EXPECT_FALSE(ReadWholeFile(record, started)) << started;
}

}  // namespace

}  // namespace kv
