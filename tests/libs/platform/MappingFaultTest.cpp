// A SIGBUS on a file mapping, as a file cut underneath raises it: caught by the
// guard of the thread that touched it, inside the guarded range only; every
// other SIGBUS stays a crash. The process's own fault handlers are in place,
// as in every program of ours.
#include "libs/platform/FaultSignals.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/FileMapping.h"
#include "libs/platform/MappingFault.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace kv {

namespace {

const uint64_t kPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));

// A file of some pages, mapped whole; Cut() takes every page from under the
// mapping, so the next touch faults.
class MappedFile {
public:
    explicit MappedFile(const std::string& path, uint64_t size = 8 * kPage) : size(size) {
        descriptor = OpenRegularFile(path, kOpenWriting | kOpenCreating);
        EXPECT_GE(descriptor, 0);
        EXPECT_TRUE(ResizeDescriptor(descriptor, size));
        EXPECT_TRUE(mapping.Map(descriptor, size));
    }
    ~MappedFile() {
        mapping.Unmap();
        CloseDescriptor(descriptor);
    }

    void Cut() { EXPECT_TRUE(ResizeDescriptor(descriptor, 0)); }
    uint8_t* Data() const { return mapping.Data(); }

    const uint64_t size;

private:
    int descriptor = -1;
    FileMapping mapping;
};

struct Touch {
    volatile uint8_t* at;
    bool write;
};

void TouchByte(void* context) {
    Touch& touch = *static_cast<Touch*>(context);
    if (touch.write)
        *touch.at = 7;
    else
        (void)*touch.at;
}

TEST(MappingFaultTest, AFaultInsideTheRangeEndsTheGuardedWorkAlone) {
    ASSERT_TRUE(FaultSignalsInstalled());
    TempDir dir;
    MappedFile file(dir / "mapped");
    uint64_t offset = 0;
    Touch whole{file.Data() + kPage + 3, true};
    EXPECT_TRUE(RunCatchingMappingFault(file.Data(), file.size, TouchByte, &whole, offset));
    EXPECT_EQ(file.Data()[kPage + 3], 7);

    file.Cut();
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "writing" : "reading");
        Touch cut{file.Data() + 5 * kPage + 11, write};
        EXPECT_FALSE(RunCatchingMappingFault(file.Data(), file.size, TouchByte, &cut, offset));
        EXPECT_EQ(offset, 5 * kPage + 11);
    }
    // The guard is had again, and the signal is not left blocked.
    Touch again{file.Data(), true};
    EXPECT_FALSE(RunCatchingMappingFault(file.Data(), file.size, TouchByte, &again, offset));
    EXPECT_EQ(offset, 0u);
    sigset_t blocked;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_FALSE(sigismember(&blocked, SIGBUS));
}

// Each thread has its own guard: two threads fault at once, each in its own
// range, and each sees its own fault.
TEST(MappingFaultTest, EachThreadCatchesItsOwnFault) {
    TempDir dir;
    MappedFile first(dir / "first");
    MappedFile second(dir / "second");
    first.Cut();
    second.Cut();
    uint64_t firstOffset = 0;
    uint64_t secondOffset = 0;
    bool firstCaught = false;
    bool secondCaught = false;
    std::thread other([&] {
        Touch touch{second.Data() + 2 * kPage, true};
        secondCaught = !RunCatchingMappingFault(second.Data(), second.size, TouchByte, &touch, secondOffset);
    });
    Touch touch{first.Data() + 6 * kPage, true};
    firstCaught = !RunCatchingMappingFault(first.Data(), first.size, TouchByte, &touch, firstOffset);
    other.join();
    EXPECT_TRUE(firstCaught);
    EXPECT_TRUE(secondCaught);
    EXPECT_EQ(firstOffset, 6 * kPage);
    EXPECT_EQ(secondOffset, 2 * kPage);
}

struct CrashCase {
    const char* name;
    void (*body)(MappedFile& guarded, MappedFile& other);
};

void OutsideTheRange(MappedFile& guarded, MappedFile& other) {
    uint64_t offset = 0;
    Touch touch{other.Data() + kPage, true};
    RunCatchingMappingFault(guarded.Data(), guarded.size, TouchByte, &touch, offset);
}

void OnAnotherThread(MappedFile& guarded, MappedFile&) {
    struct Unguarded {
        static void Run(void* context) {
            std::thread([context] { TouchByte(context); }).join();
        }
    };
    uint64_t offset = 0;
    Touch touch{guarded.Data() + kPage, true};
    RunCatchingMappingFault(guarded.Data(), guarded.size, Unguarded::Run, &touch, offset);
}

void Sent(MappedFile& guarded, MappedFile&) {
    struct Raise {
        static void Run(void*) { raise(SIGBUS); }
    };
    uint64_t offset = 0;
    RunCatchingMappingFault(guarded.Data(), guarded.size, Raise::Run, nullptr, offset);
}

void Unguarded(MappedFile& guarded, MappedFile&) {
    Touch touch{guarded.Data() + kPage, true};
    TouchByte(&touch);
}

const CrashCase kCrashCases[] = {
    {"outside the guarded range", OutsideTheRange},
    {"on another thread", OnAnotherThread},
    {"sent, not raised by a touch", Sent},
    {"with no guard", Unguarded},
};

// Every other SIGBUS is a crash, as before: the process ends killed by it.
// The signal kills each child before it can remove its files, so the children
// make them under a folder of this process (their TMPDIR; a child starts this
// test over, making its folders there too), which goes when the test ends.
TEST(MappingFaultTest, EveryOtherSigbusStaysACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir children;
    const char* const tmpdir = std::getenv("TMPDIR");
    const std::string kept = tmpdir != nullptr ? tmpdir : "";
    setenv("TMPDIR", children.Path().c_str(), 1);
    for (const CrashCase& crash : kCrashCases) {
        SCOPED_TRACE(crash.name);
        EXPECT_EXIT(
            {
                TempDir dir;
                MappedFile guarded(dir / "guarded");
                MappedFile other(dir / "other");
                guarded.Cut();
                other.Cut();
                crash.body(guarded, other);
                _exit(0);
            },
            testing::KilledBySignal(SIGBUS), "");
    }
    if (tmpdir != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace

}  // namespace kv
