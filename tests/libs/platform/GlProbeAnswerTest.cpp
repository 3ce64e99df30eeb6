#include "libs/platform/EglProbe.h"
#include "libs/platform/GlProbeAnswer.h"
#include "support/HeldGlProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

void ExpectSame(const GlProbeResult& a, const GlProbeResult& b) {
    EXPECT_EQ(a.libraryLoaded, b.libraryLoaded);
    EXPECT_EQ(a.contextMade, b.contextMade);
    EXPECT_EQ(a.glMajor, b.glMajor);
    EXPECT_EQ(a.glMinor, b.glMinor);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.renderer, b.renderer);
    EXPECT_EQ(a.vendor, b.vendor);
}

const std::string kValid = FormatGlProbeAnswer(SoftwareRenderingGl());

std::string Replaced(const std::string& from, const std::string& to) {
    std::string text = kValid;
    text.replace(text.find(from), from.size(), to);
    return text;
}

}  // namespace

TEST(GlProbeAnswerTest, ReadsBackWhatItWrites) {
    GlProbeResult read;
    ASSERT_TRUE(ParseGlProbeAnswer(kValid, read));
    ExpectSame(read, SoftwareRenderingGl());

    GlProbeResult failed;  // a probe that found nothing answers so too
    ASSERT_TRUE(ParseGlProbeAnswer(FormatGlProbeAnswer(failed), read));
    ExpectSame(read, failed);
}

TEST(GlProbeAnswerTest, DriverTextsAlwaysReadBack) {
    GlProbeResult odd = SoftwareRenderingGl();
    odd.renderer = "two\nlines\tand\x7f";
    odd.vendor = std::string(5000, 'v');
    GlProbeResult read;
    ASSERT_TRUE(ParseGlProbeAnswer(FormatGlProbeAnswer(odd), read));
    EXPECT_EQ(read.renderer, "two lines and ");
    EXPECT_EQ(read.vendor, std::string(kGlProbeTextMaxBytes, 'v'));
}

TEST(GlProbeAnswerTest, RejectsAnythingElse) {
    const std::string cases[] = {
        "",
        "garbage\n",
        kValid.substr(0, kValid.size() - 1),                          // the last newline missing
        kValid + "more=1\n",                                          // a line too many
        Replaced("kelvane-gl-probe 1", "kelvane-gl-probe 2"),         // another version of the format
        Replaced("library=1", "library=yes"),                         // flags are 0 or 1
        Replaced("library=1", "library=0"),                           // a context without the library
        Replaced("major=4", "major=-4"),                              // numbers are digits
        Replaced("major=4", "major=12345"),                           // of at most four
        Replaced("minor=5", "minor="),                                // and at least one
        Replaced("minor=5\n", ""),                                    // every line, in order
        Replaced("vendor=Mesa", "vendor=Me\rsa"),                     // no control characters
        Replaced("vendor=Mesa", "vendor=" + std::string(1025, 'x')),  // no text over the limit
        Replaced("renderer=", "vendor="),                             // names as given
        std::string(kGlProbeAnswerMaxBytes + 1, '\n'),                // nothing over the size limit
    };
    for (const std::string& answer : cases) {
        GlProbeResult read;
        read.vendor = "untouched";
        EXPECT_FALSE(ParseGlProbeAnswer(answer, read)) << answer;
        EXPECT_EQ(read.vendor, "untouched");
    }
}

}  // namespace kv
