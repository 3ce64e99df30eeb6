// The launcher's side of the client's file moves: what each sequence of the
// client's messages leaves behind (counters, pending moves, the progress
// window, the batch itself and the moves kept for the end), the failure texts,
// and the retry at exit on real files.
#include "launcher/client/ClientFileMoves.h"
#include "launcher/config/ConfigDocument.h"
#include "libs/files/FileSystem.h"
#include "launcher/ui/MessageBoxQueue.h"
#include "libs/text/SystemErrorText.h"

#include "support/TempDir.h"
#include "support/fakes/FakeMoveProgress.h"
#include "support/fakes/QueuedUiThread.h"
#include "support/fakes/RecordingDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv {

namespace {

constexpr const char* kTexts = "msg=zel_cannot_move_file=Cannot move %s.\n"
                               "msg=zel_retry_move_at_exit=It is moved again when the launcher ends.\n";

// One message of the client: B begins, Q queues, R a result (error 0 is a
// success), E ends. A move named "x" goes from "/old/x" to "/new/x".
struct Step {
    char kind;
    const char* name = "";
    int error = 0;
};

std::string Source(const std::string& name) {
    return "/old/" + name;
}
std::string Target(const std::string& name) {
    return "/new/" + name;
}

std::vector<std::string> Names(const FileMoveList& moves) {
    std::vector<std::string> names;
    for (const FileMove& move : moves)
        names.push_back(std::string(move.source) + ">" + std::string(move.target));
    return names;
}

std::vector<std::string> Moves(std::initializer_list<const char*> names) {
    std::vector<std::string> moves;
    for (const char* name : names)
        moves.push_back(Source(name) + ">" + Target(name));
    return moves;
}

struct SequenceCase {
    const char* what;
    std::vector<Step> steps;
    bool batchAlive;
    uint32_t done, failed, total;
    std::vector<std::string> pending;
    bool dialogOpen;
    bool running;
    std::vector<std::string> retryList;
    size_t boxes;
};

const SequenceCase kSequences[] = {
    {"nothing without a begin", {{'Q', "a"}, {'R', "a", 2}, {'E'}}, false, 0, 0, 0, {}, false, false, {}, 0},
    {"a begin alone opens nothing", {{'B'}}, true, 0, 0, 0, {}, false, true, {}, 0},
    {"the first move opens the window", {{'B'}, {'Q', "a"}}, true, 0, 0, 1, Moves({"a"}), true, true, {}, 0},
    {"a batch never ended keeps its moves",
     {{'B'}, {'Q', "a"}, {'Q', "b"}, {'R', "a"}},
     true,
     1,
     0,
     2,
     Moves({"b"}),
     true,
     true,
     {},
     0},
    {"results then the end: the batch stays with its failed move",
     {{'B'}, {'Q', "a"}, {'Q', "b"}, {'Q', "c"}, {'R', "a"}, {'R', "b", 13}, {'R', "c"}, {'E'}},
     true,
     2,
     1,
     3,
     Moves({"b"}),
     false,
     false,
     {},
     1},
    {"the end then results: the batch goes, its failed move is kept",
     {{'B'}, {'Q', "a"}, {'Q', "b"}, {'Q', "c"}, {'E'}, {'R', "a"}, {'R', "b", 13}, {'R', "c"}},
     false,
     0,
     0,
     0,
     {},
     false,
     false,
     Moves({"b"}),
     1},
    {"the end before the last result keeps quitting waiting",
     {{'B'}, {'Q', "a"}, {'Q', "b"}, {'E'}, {'R', "a"}},
     true,
     1,
     0,
     2,
     Moves({"b"}),
     true,
     true,
     {},
     0},
    {"a new begin keeps the failed moves of the batch before",
     {{'B'}, {'Q', "a"}, {'Q', "b"}, {'R', "a", 5}, {'B'}},
     true,
     0,
     0,
     0,
     {},
     true,
     true,
     Moves({"a"}),
     1},
    {"a success for a move not announced only counts",
     {{'B'}, {'Q', "a"}, {'R', "z"}},
     true,
     1,
     0,
     1,
     Moves({"a"}),
     true,
     true,
     {},
     0},
    {"an empty batch ends finished", {{'B'}, {'E'}}, true, 0, 0, 0, {}, false, false, {}, 0},
};

// The error boxes as the launcher shows them: through its real box queue,
// one at a time, each recorded as it opens.
class QueuedDialogs : public RecordingDialogs {
public:
    explicit QueuedDialogs(UiThread& ui) : queue(ui, [] { return false; }) {}
    void ShowError(const std::string& text) override {
        queue.Show(text, [this, text] { RecordingDialogs::ShowError(text); });
    }
    MessageBoxQueue queue;
};

// The moves with the real configuration and fakes for the window and the boxes.
struct MovesRig {
    MovesRig() { config.Parse(kTexts); }
    void Run(const Step& step) {
        switch (step.kind) {
        case 'B': moves.Begin(); break;
        case 'Q': moves.Queued(Source(step.name), Target(step.name)); break;
        case 'R': moves.Result(step.error, 0, Source(step.name), Target(step.name)); break;
        case 'E': moves.End(); break;
        }
    }

    QueuedUiThread ui;
    ConfigDocument config;
    QueuedDialogs dialogs{ui};
    FakeMoveProgress progress;
    ClientFileMoves moves{config.View(), dialogs, progress};
};

std::string ErrnoText(int error) {
    std::string text;
    FormatErrno(error, text);
    return text;
}

}  // namespace

TEST(ClientFileMovesTest, EachSequenceLeavesWhatItShould) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.what);
        MovesRig rig;
        for (const Step& step : c.steps)
            rig.Run(step);
        const FileMoveBatch* batch = rig.moves.Batch();
        ASSERT_EQ(batch != nullptr, c.batchAlive);
        if (batch) {
            EXPECT_EQ(batch->Done(), c.done);
            EXPECT_EQ(batch->Failed(), c.failed);
            EXPECT_EQ(batch->Total(), c.total);
            EXPECT_EQ(Names(batch->Pending()), c.pending);
        }
        EXPECT_EQ(rig.progress.open, c.dialogOpen);
        EXPECT_EQ(rig.moves.Running(), c.running);
        EXPECT_EQ(Names(rig.moves.RetryList()), c.retryList);
        EXPECT_EQ(rig.dialogs.Errors().size(), c.boxes);
    }
}

TEST(ClientFileMovesTest, TheBarCountsResultsOfAnnouncedMoves) {
    MovesRig rig;
    for (const Step& step : {Step{'B'}, Step{'Q', "a"}, Step{'Q', "b"}, Step{'Q', "c"}, Step{'R', "a", 2}})
        rig.Run(step);
    EXPECT_EQ(rig.progress.finished, 1u);
    EXPECT_EQ(rig.progress.total, 3u);
}

// On Linux two names that differ in case are two files: a success for one
// leaves the other pending.
TEST(ClientFileMovesTest, ASuccessDifferingInCaseLeavesTheMovePending) {
    MovesRig rig;
    rig.moves.Begin();
    rig.moves.Queued("/old/Save.dat", "/new/Save.dat");
    rig.moves.Result(0, 0, "/old/save.dat", "/new/save.dat");
    ASSERT_NE(rig.moves.Batch(), nullptr);
    EXPECT_EQ(rig.moves.Batch()->Done(), 1u);
    EXPECT_EQ(Names(rig.moves.Batch()->Pending()), std::vector<std::string>{"/old/Save.dat>/new/Save.dat"});
}

TEST(ClientFileMovesTest, TheErrorTextNamesTheFileTheCauseAndTheRetry) {
    struct Case {
        const char* source;
        int runtimeError;
        int windowsError;
        const char* name;
    };
    const Case cases[] = {
        {"a/b\\c:d", 2, 0, "d"},
        {"none", 13, 0, "none"},
        {"/old/x.dat", 2, 5, "x.dat"},  // the system's code wins over the runtime's
        {"/old/dir/", 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        MovesRig rig;
        rig.moves.Begin();
        rig.moves.Queued(c.source, "/new/x");
        rig.moves.Result(c.runtimeError, c.windowsError, c.source, "/new/x");
        std::string cause;
        if (c.windowsError != 0)
            FormatSystemError(static_cast<uint32_t>(c.windowsError), cause);
        else
            FormatErrno(c.runtimeError, cause);
        ASSERT_EQ(rig.dialogs.Errors().size(), 1u);
        EXPECT_EQ(rig.dialogs.Errors()[0], std::string("Cannot move ") + c.name + ".\n\n" + cause +
                                               "\n\nIt is moved again when the launcher ends.");
    }
}

TEST(ClientFileMovesTest, TheErrorTextIsBoundedAndNeverAFormat) {
    MovesRig rig;
    rig.config.Parse("msg=zel_cannot_move_file=%s %d%n %%\n");
    const std::string longName = "/old/" + std::string(3000, 'x');
    rig.moves.Begin();
    rig.moves.Result(2, 0, "/old/%n%s", "/new/y");
    rig.moves.Result(2, 0, longName, "/new/y");
    ASSERT_EQ(rig.dialogs.Errors().size(), 2u);
    EXPECT_EQ(rig.dialogs.Errors()[0].substr(0, 12), "%n%s %d%n %\n");
    EXPECT_EQ(rig.dialogs.Errors()[1].size(), 1023u);
}

// A failure that arrives while a box is open waits for it instead of opening
// a second box inside the first one's loop.
TEST(ClientFileMovesTest, FailureBoxesOpenOneAtATime) {
    MovesRig rig;
    rig.moves.Begin();
    rig.moves.Queued(Source("a"), Target("a"));
    rig.moves.Queued(Source("b"), Target("b"));
    rig.moves.End();
    rig.dialogs.whileErrorOpen = [&] { rig.moves.Result(13, 0, Source("b"), Target("b")); };
    rig.moves.Result(2, 0, Source("a"), Target("a"));
    rig.ui.RunPending();  // the second box opens from the event loop
    EXPECT_EQ(rig.dialogs.DeepestErrorNesting(), 1);
    ASSERT_EQ(rig.dialogs.Errors().size(), 2u);
    EXPECT_EQ(rig.dialogs.Errors()[0].find(ErrnoText(2)) != std::string::npos, true);
    EXPECT_EQ(rig.dialogs.Errors()[1].find(ErrnoText(13)) != std::string::npos, true);
    EXPECT_EQ(rig.moves.Batch(), nullptr) << "the last result after the end finishes the batch";
    EXPECT_EQ(rig.moves.RetryList().size(), 2u);
}

// What the client announces is kept within bounds: a path past the system's
// limit is counted but not kept, and so are moves past the batch's budget.
TEST(ClientFileMovesTest, AnnouncedMovesAreKeptWithinBounds) {
    MovesRig rig;
    rig.moves.Begin();
    const std::string tooLong = "/old/" + std::string(5000, 'x');
    rig.moves.Queued(tooLong, "/new/x");
    rig.moves.Queued("/old/y", "/new/" + std::string(4091, 'y'));
    rig.moves.Queued("/old/with\0nul", std::string("/new/a\0b", 8));
    ASSERT_NE(rig.moves.Batch(), nullptr);
    EXPECT_EQ(rig.moves.Batch()->Total(), 3u);
    EXPECT_EQ(rig.moves.Batch()->Pending().size(), 0u) << "4096 bytes with the NUL is one too many";

    const std::string longName(4000, 'p');
    size_t keptBytes = 0;
    for (size_t i = 0; i < 3000; ++i)
        rig.moves.Queued("/old/" + longName + std::to_string(i), "/new/" + longName);
    for (const FileMove& move : rig.moves.Batch()->Pending())
        keptBytes += move.source.size() + move.target.size();
    EXPECT_EQ(rig.moves.Batch()->Total(), 3003u);
    EXPECT_LE(keptBytes, MoveBudget::kMaxPathBytes);
    EXPECT_GT(rig.moves.Batch()->Pending().size(), 1000u) << "the budget holds many long moves";
    EXPECT_LT(rig.moves.Batch()->Pending().size(), 3000u);

    // The moves kept for the end share such a budget too, across batches.
    for (int batch = 0; batch < 3; ++batch) {
        rig.moves.Begin();
        for (size_t i = 0; i < 1500; ++i) {
            const std::string source = "/old/" + longName + std::to_string(batch) + "-" + std::to_string(i);
            rig.moves.Queued(source, "/new/" + longName);
            rig.moves.Result(13, 0, source, "/new/" + longName);
        }
    }
    rig.moves.Begin();
    keptBytes = 0;
    for (const FileMove& move : rig.moves.RetryList())
        keptBytes += move.source.size() + move.target.size();
    EXPECT_LE(keptBytes, MoveBudget::kMaxPathBytes);
    EXPECT_GT(rig.moves.RetryList().size(), 1000u);
}

// A flood of failures opens one box and lets at most a fixed number wait;
// the rest are not shown, and their moves still wait for the end.
TEST(ClientFileMovesTest, AFloodOfFailuresWaitsInABoundedQueue) {
    MovesRig rig;
    rig.moves.Begin();
    const int flood = 500;
    rig.dialogs.whileErrorOpen = [&] {
        for (int i = 0; i < flood; ++i) {
            const std::string name = std::string(1, 'f').append(std::to_string(i));
            rig.moves.Queued(Source(name), Target(name));
            rig.moves.Result(13, 0, Source(name), Target(name));
        }
    };
    rig.moves.Queued(Source("a"), Target("a"));
    rig.moves.Result(2, 0, Source("a"), Target("a"));
    EXPECT_EQ(rig.dialogs.queue.Waiting(), MessageBoxQueue::kMaxWaiting);
    EXPECT_EQ(rig.dialogs.queue.Dropped(), flood - MessageBoxQueue::kMaxWaiting);
    rig.ui.RunPending();
    EXPECT_EQ(rig.dialogs.DeepestErrorNesting(), 1);
    EXPECT_EQ(rig.dialogs.Errors().size(), 1 + MessageBoxQueue::kMaxWaiting);
    ASSERT_NE(rig.moves.Batch(), nullptr);
    EXPECT_EQ(rig.moves.Batch()->Pending().size(), size_t{flood} + 1) << "every failed move is tried at exit";
}

// The retry at exit on real files: only between the folders the launcher named,
// never over what is at the target.
class ClientFileMovesRetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"oldcache", "olduser", "newcache", "newuser", "elsewhere"})
            ASSERT_TRUE(CreateDirectories(dir / folder));
        rig.moves.FoldersGiven(dir / "oldcache", dir / "olduser");
        rig.moves.FoldersGiven(dir / "newcache", dir / "newuser");
    }
    // A failed move from source to target, kept for the end.
    void FailedMove(const std::string& source, const std::string& target) {
        rig.moves.Begin();
        rig.moves.Queued(source, target);
        rig.moves.End();
        rig.moves.Result(2, 0, source, target);
    }
    std::string Read(const std::string& path) {
        std::string bytes;
        return ReadWholeFile(path, bytes) ? bytes : "<none>";
    }

    TempDir dir;
    MovesRig rig;
};

TEST_F(ClientFileMovesRetryTest, AMoveBetweenTheNamedFoldersIsMadeAtExit) {
    ASSERT_TRUE(WriteWholeFile(dir / "oldcache/a.dat", "a"));
    FailedMove(dir / "oldcache/a.dat", dir / "newcache/a.dat");
    EXPECT_EQ(rig.moves.RetryAtExit(), 1u);
    EXPECT_EQ(Read(dir / "newcache/a.dat"), "a");
    EXPECT_FALSE(PathExists(dir / "oldcache/a.dat"));
    EXPECT_TRUE(rig.moves.RetryList().empty());
}

TEST_F(ClientFileMovesRetryTest, AnExistingTargetLeavesBothFilesUntouched) {
    ASSERT_TRUE(WriteWholeFile(dir / "olduser/s.cfg", "old"));
    ASSERT_TRUE(WriteWholeFile(dir / "newuser/s.cfg", "newer"));
    FailedMove(dir / "olduser/s.cfg", dir / "newuser/s.cfg");
    EXPECT_EQ(rig.moves.RetryAtExit(), 0u);
    EXPECT_EQ(Read(dir / "olduser/s.cfg"), "old");
    EXPECT_EQ(Read(dir / "newuser/s.cfg"), "newer");
}

TEST_F(ClientFileMovesRetryTest, PathsOutsideTheNamedFoldersAreNotTouched) {
    ASSERT_TRUE(WriteWholeFile(dir / "elsewhere/x", "x"));
    ASSERT_TRUE(WriteWholeFile(dir / "oldcache/y", "y"));
    const std::vector<std::pair<std::string, std::string>> moves = {
        {dir / "elsewhere/x", dir / "newcache/x"},              // source outside
        {dir / "oldcache/y", dir / "elsewhere/y"},              // target outside
        {dir / "oldcache/../elsewhere/x", dir / "newcache/x"},  // leads outside
        {dir / "oldcache/y", dir / "newcache/../../y"},
        {"oldcache/y", "newcache/y"},               // relative
        {dir / "oldcachex/y", dir / "newcache/y"},  // a sibling with a longer name
    };
    for (const auto& [source, target] : moves)
        FailedMove(source, target);
    EXPECT_EQ(rig.moves.RetryList().size(), moves.size());
    EXPECT_EQ(rig.moves.RetryAtExit(), 0u);
    EXPECT_EQ(Read(dir / "elsewhere/x"), "x");
    EXPECT_EQ(Read(dir / "oldcache/y"), "y");
    EXPECT_FALSE(PathExists(dir / "newcache/x"));
    EXPECT_FALSE(PathExists(dir / "elsewhere/y"));
}

// Nothing moves through a symbolic link: neither one inside a named folder
// that leads out of it, nor a named folder that is a link itself. What the
// links point at (the launcher's preferences among it) stays where it is.
TEST_F(ClientFileMovesRetryTest, NothingMovesThroughASymbolicLink) {
    ASSERT_TRUE(WriteWholeFile(dir / "elsewhere/preferences.cfg", "prefs"));
    ASSERT_TRUE(WriteWholeFile(dir / "elsewhere/outside.dat", "outside"));
    ASSERT_TRUE(CreateDirectories(dir / "oldcache/sub"));
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "oldcache/out");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "newuser/out");
    // A named folder that is itself a link to the folder outside.
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "linked");
    rig.moves.FoldersGiven(dir / "linked", dir / "olduser");
    ASSERT_TRUE(WriteWholeFile(dir / "oldcache/sub/inside.dat", "inside"));
    const std::vector<std::pair<std::string, std::string>> moves = {
        {dir / "oldcache/out/outside.dat", dir / "newcache/outside.dat"},     // a file outside moved in
        {dir / "oldcache/sub/inside.dat", dir / "newuser/out/planted.dat"},   // a file planted outside
        {dir / "linked/preferences.cfg", dir / "newcache/preferences.cfg"},  // the folder is a link
        {dir / "oldcache/out", dir / "newcache/out-moved"},                   // the link itself may move
    };
    for (const auto& [source, target] : moves)
        FailedMove(source, target);
    EXPECT_EQ(rig.moves.RetryAtExit(), 1u);
    EXPECT_EQ(Read(dir / "elsewhere/preferences.cfg"), "prefs");
    EXPECT_EQ(Read(dir / "elsewhere/outside.dat"), "outside");
    EXPECT_EQ(Read(dir / "oldcache/sub/inside.dat"), "inside");
    EXPECT_FALSE(PathExists(dir / "newcache/outside.dat"));
    EXPECT_FALSE(PathExists(dir / "newcache/preferences.cfg"));
    EXPECT_FALSE(PathExists(dir / "elsewhere/planted.dat"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "newcache/out-moved")) << "the link moved as a link";
}

// A whole named folder moves as one entry, still never over what is there.
TEST_F(ClientFileMovesRetryTest, ANamedFolderItselfMovesWhole) {
    ASSERT_TRUE(WriteWholeFile(dir / "olduser/s.cfg", "s"));
    ASSERT_TRUE(std::filesystem::remove(dir / "newuser"));
    FailedMove(dir / "olduser", dir / "newuser");
    FailedMove(dir / "oldcache", dir / "newcache");  // the target is there: not replaced
    EXPECT_EQ(rig.moves.RetryAtExit(), 1u);
    EXPECT_EQ(Read(dir / "newuser/s.cfg"), "s");
    EXPECT_TRUE(IsDirectory(dir / "oldcache"));
}

// A batch the client never ended still has its moves tried at exit.
TEST_F(ClientFileMovesRetryTest, PendingMovesOfTheBatchAreTriedToo) {
    ASSERT_TRUE(WriteWholeFile(dir / "oldcache/p", "p"));
    rig.moves.Begin();
    rig.moves.Queued(dir / "oldcache/p", dir / "newcache/p");
    EXPECT_EQ(rig.moves.RetryAtExit(), 1u);
    EXPECT_EQ(Read(dir / "newcache/p"), "p");
    EXPECT_EQ(rig.moves.Batch(), nullptr);
}

}  // namespace kv
