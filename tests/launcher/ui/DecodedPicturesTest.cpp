// Pictures decoded once while a scope lives, waited for while another thread
// decodes them, and gone with the last scope.
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "launcher/ui/DecodedPictures.h"

namespace kv {

namespace {

// Only the addresses are used, as two distinct sources; the values do not matter.
const char kFirst = 0;
const char kSecond = 0;

// A decoder that counts its calls and makes a small picture.
struct CountingDecoder {
    // Atomic because a decoder may be called from another thread.
    std::atomic<int> calls{0};
    wxImage operator()() {
        ++calls;
        return wxImage(4, 3);
    }
};

// Calls Find the given number of times, each needing a valid picture, and returns the decoder's
// total calls so far. The count is cumulative, so a result equal to the last one means nothing was
// decoded again.
int DecodesOf(const void* source, int finds, CountingDecoder& decoder) {
    for (int i = 0; i < finds; ++i)
        EXPECT_TRUE(DecodedPictures::Find(source, [&] { return decoder(); }).IsOk());
    return decoder.calls.load();
}

// With no scope alive each Find decodes, so three finds give three calls. Inside nested scopes the
// picture is decoded once, and it outlives the inner scope. Once the last scope ends it is
// dropped, so a new scope decodes again and the total becomes 2.
TEST(DecodedPictures, OnceWhileAScopeLivesEveryTimeWithout) {
    CountingDecoder unscoped;
    EXPECT_EQ(DecodesOf(&kFirst, 3, unscoped), 3) << "no scope: nothing is kept";
    CountingDecoder first, second;
    {
        const DecodedPictures scope;
        {
            const DecodedPictures inner;
            EXPECT_EQ(DecodesOf(&kFirst, 3, first), 1);
        }
        EXPECT_EQ(DecodesOf(&kFirst, 2, first), 1) << "kept while the outer scope lives";
        EXPECT_EQ(DecodesOf(&kSecond, 2, second), 1) << "each picture by its own source";
    }
    const DecodedPictures later;
    EXPECT_EQ(DecodesOf(&kFirst, 1, first), 2) << "gone with the last scope";
}

// An invalid picture is kept like a valid one, so the second Find does not call the decoder again.
TEST(DecodedPictures, FailedDecodeIsNotRetriedWithinTheScope) {
    std::atomic<int> calls{0};
    const DecodedPictures scope;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(DecodedPictures::Find(&kFirst, [&] { return ++calls, wxImage(); }).IsOk());
    EXPECT_EQ(calls.load(), 1);
}

// A picture prepared on another thread is found by this one without decoding, and a second Prepare
// finds it kept.
TEST(DecodedPictures, PreparedAheadOnAnotherThread) {
    CountingDecoder decoder;
    const DecodedPictures scope;
    std::thread([&] { DecodedPictures::Prepare(&kFirst, [&] { return decoder(); }); }).join();
    EXPECT_EQ(DecodesOf(&kFirst, 2, decoder), 1) << "found, not decoded again";
    DecodedPictures::Prepare(&kFirst, [&] { return decoder(); });
    EXPECT_EQ(decoder.calls.load(), 1) << "a kept picture is not prepared twice";
}

// The preparer signals started from inside its decoder and then blocks. A Find on another thread
// must still be waiting after 100 ms, and once released it returns the prepared 7 by 5 picture,
// not its own 1 by 1.
TEST(DecodedPictures, APictureBeingPreparedIsWaitedFor) {
    const DecodedPictures scope;
    std::promise<void> started;
    std::promise<void> release;
    std::thread preparer([&] {
        DecodedPictures::Prepare(&kFirst, [&] {
            started.set_value();
            release.get_future().wait();
            return wxImage(7, 5);
        });
    });
    started.get_future().wait();
    auto found = std::async(std::launch::async,
                            [] { return DecodedPictures::Find(&kFirst, [] { return wxImage(1, 1); }).GetSize(); });
    EXPECT_EQ(found.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "waits";
    release.set_value();
    EXPECT_EQ(found.get(), wxSize(7, 5)) << "the prepared picture, not a second decoding";
    preparer.join();
}

// The only scope ends while the decoder is still running; when it finishes, no scope is alive, so
// its result is not kept and the next scope decodes the picture again.
TEST(DecodedPictures, APreparationOutlivingTheScopesKeepsNothing) {
    std::promise<void> started;
    std::promise<void> release;
    std::thread preparer;
    {
        const DecodedPictures scope;
        preparer = std::thread([&] {
            DecodedPictures::Prepare(&kSecond, [&] {
                started.set_value();
                release.get_future().wait();
                return wxImage(2, 2);
            });
        });
        started.get_future().wait();
    }
    release.set_value();
    preparer.join();
    CountingDecoder decoder;
    const DecodedPictures next;
    EXPECT_EQ(DecodesOf(&kSecond, 1, decoder), 1) << "decoded anew";
}

}  // namespace

}  // namespace kv
