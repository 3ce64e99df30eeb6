/*
 * Tests turning code addresses into frames with a name, source file, line, symbol start and
 * module-relative address. ResolveFrame takes a flag that says whether the address is a return
 * address, which changes where the lookup lands. ResolveBackTrace resolves every entry of a
 * captured BackTrace. Resolving the same trace again must not add to SymbolLookup::FindCount().
 * The noinline target functions give the tests real, distinct code addresses whose names and lines
 * are known.
 */
#include "libs/errors/SymbolResolution.h"
#include "libs/platform/SymbolLookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace kv {

// The targets write to this volatile so each has an effect that cannot be optimised away.
volatile int resolutionSink = 0;

// Taking the next line makes kTargetLine the line of ResolutionTarget's opening.
const int kTargetLine = __LINE__ + 1;
[[gnu::noinline]] void ResolutionTarget() {
    resolutionSink = 1;
}

// Frame 0 of the trace resolves to this function, as the last test checks.
[[gnu::noinline]] void CaptureHere(BackTrace& backTrace) {
    CaptureBackTrace(backTrace, 0);
    resolutionSink = 2;
}

namespace {

uint64_t AddressOf(void (*function)()) {
    return reinterpret_cast<uint64_t>(function);
}

}  // namespace

TEST(SymbolResolutionTest, AFailedInstructionIsLookedUpWhereItStands) {
    // The first instruction of a function: taken as a return address it would
    // be looked up in whatever lies before the function.
    CallstackFrame exact;
    ResolveFrame(AddressOf(ResolutionTarget), false, exact);
    EXPECT_STREQ(exact.name, "kv::ResolutionTarget");
    EXPECT_STREQ(exact.file, "tests/libs/errors/SymbolResolutionTest.cpp");
    // Its opening line or its statement, as the optimiser placed the instruction.
    EXPECT_TRUE(exact.line == static_cast<uint32_t>(kTargetLine) ||
                exact.line == static_cast<uint32_t>(kTargetLine + 1))
        << exact.line;
    EXPECT_NE(exact.symbolStart, 0u);
    // The symbol start equals the address only when the lookup landed in ResolutionTarget itself.
    // This is possible here because the address is the function's first instruction.
    EXPECT_EQ(exact.symbolStart, exact.address);  // no offset into the function

    CallstackFrame returned;
    ResolveFrame(AddressOf(ResolutionTarget), true, returned);
    EXPECT_STRNE(returned.name, "kv::ResolutionTarget");
    // The lookup differs with the flag, but the address stored in the frame is the same either
    // way.
    EXPECT_EQ(returned.address, exact.address);
}

TEST(SymbolResolutionTest, AddressesBecomeRelativeToTheirModule) {
    CallstackFrame frame;
    ResolveFrame(AddressOf(ResolutionTarget), false, frame);
    // For the program's own code, the stored address is the absolute address minus
    // SymbolLookup::ProgramBase().
    EXPECT_EQ(frame.address, AddressOf(ResolutionTarget) - SymbolLookup::ProgramBase());

    // A function of the C library: relative to the library, not to the program.
    CallstackFrame library;
    ResolveFrame(reinterpret_cast<uint64_t>(&::getpid), false, library);
    // The library is loaded above zero, so an address made relative to it is below the absolute
    // one.
    EXPECT_LT(library.address, reinterpret_cast<uint64_t>(&::getpid));
    EXPECT_NE(library.name[0], '\0');
    EXPECT_STRNE(library.file, "?");
}

TEST(SymbolResolutionTest, AnAddressOutsideEveryModuleKeepsItsAddressAndNoName) {
    CallstackFrame frame;
    // The address is too low to lie in any loaded module.
    ResolveFrame(0x10, false, frame);
    EXPECT_EQ(frame.address, 0x10u);
    EXPECT_STREQ(frame.name, "");
    // This case shows "?" as the file, unlike a zero entry, which leaves the file empty.
    EXPECT_STREQ(frame.file, "?");
    EXPECT_EQ(frame.symbolStart, 0u);
}

TEST(SymbolResolutionTest, AZeroEntryGivesAnEmptyFrame) {
    BackTrace backTrace;
    backTrace.count = 2;
    backTrace.addresses[0] = 0;
    // The +1 keeps the entry inside ResolutionTarget even when trace entries are looked up as
    // return addresses, which would miss at its first byte as the first test shows.
    backTrace.addresses[1] = AddressOf(ResolutionTarget) + 1;
    std::vector<CallstackFrame> frames;
    ResolveBackTrace(frames, backTrace);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].address, 0u);
    EXPECT_STREQ(frames[0].name, "");
    EXPECT_STREQ(frames[0].file, "");
    EXPECT_STREQ(frames[1].name, "kv::ResolutionTarget");
}

TEST(SymbolResolutionTest, TheSameTraceResolvesTwiceWithOneLookUp) {
    BackTrace backTrace;
    CaptureHere(backTrace);
    ASSERT_GT(backTrace.count, 2);
    std::vector<CallstackFrame> first;
    ResolveBackTrace(first, backTrace);
    // The count is taken after the first resolution, so only the second resolution's lookups are
    // measured.
    const uint64_t lookups = SymbolLookup::FindCount();
    std::vector<CallstackFrame> second;
    ResolveBackTrace(second, backTrace);
    // An unchanged count means the second pass needed no new symbol lookups.
    EXPECT_EQ(SymbolLookup::FindCount(), lookups);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());
    EXPECT_STREQ(first[0].name, "kv::CaptureHere");
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].address, second[i].address);
        EXPECT_STREQ(first[i].name, second[i].name);
    }
}

}  // namespace kv
