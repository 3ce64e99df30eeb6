// The walk from an estimate to the largest fitting point size, against a
// brute-force answer, with fonts of known line heights.
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "launcher/ui/SkinFontSize.h"

namespace kv {

namespace {

// A font whose lines are ratio em high, its metrics rounded up to pixels.
SkinFontSize::HeightAt LinesOf(double ratio, double dpi, int& measured) {
    // Each call bumps the caller's counter through the captured reference, so a test can bound how
    // many sizes were measured. The height is points turned to pixels at dpi/72, times the ratio,
    // rounded up: 11 points at 96 dpi and ratio 1.3 give 14.67 × 1.3 = 19.07, so 20 pixels.
    return [ratio, dpi, &measured](int points) {
        ++measured;
        return static_cast<int>(std::ceil(points * dpi / 72.0 * ratio));
    };
}

// Gives the reference answer by measuring every size from 1 to 499 and keeping the last that fits.
// With a positive ratio and dpi the heights never shrink as points grow, so that last one is the
// largest fitting size. Gives 0 when nothing fits.
int BruteForce(int pixels, double dpi, double ratio) {
    int measured = 0;
    const SkinFontSize::HeightAt height = LinesOf(ratio, dpi, measured);
    int best = 0;
    for (int points = 1; points < 500; ++points)
        if (height(points) <= pixels)
            best = points;
    return best;
}

struct SizeCase {
    const char* what;
    int pixels;
    double dpi;
    double ratio;
    // The most heights LargestFitting may measure for this case before it answers.
    int maxMeasured;
};

TEST(SkinFontSize, LargestFittingTable) {
    const SizeCase cases[] = {
        {"the skin font at 11 points, 96 dpi", 14, 96, 1.3, 2},
        {"the skin font at 72 dpi", 10, 72, 1.3, 2},
        {"the skin font at 120 dpi", 14, 120, 1.3, 2},
        {"large text", 48, 96, 1.3, 2},
        {"a face with shorter lines: the walk goes up", 20, 96, 1.1, 4},
        {"a face with taller lines: the walk goes down", 20, 96, 1.6, 4},
        {"one pixel above the skin font's 8 points", 15, 96, 1.3, 3},
    };
    for (const SizeCase& c : cases) {
        int measured = 0;
        // Worked case: 14 pixels at 96 dpi and ratio 1.3. The estimate is 8 points, which is
        // ceil(13.87) = 14 pixels and fits. 9 points is ceil(15.6) = 16 pixels and does not, so
        // the answer is 8 after two measurements.
        const std::optional<int> points = SkinFontSize::LargestFitting(c.pixels, c.dpi, LinesOf(c.ratio, c.dpi, measured));
        ASSERT_TRUE(points.has_value()) << c.what;
        EXPECT_EQ(*points, BruteForce(c.pixels, c.dpi, c.ratio)) << c.what;
        EXPECT_LE(measured, c.maxMeasured) << c.what;
    }
}

TEST(SkinFontSize, GivesUpWhereTheEstimateIsFarOffOrNothingFits) {
    int measured = 0;
    EXPECT_FALSE(SkinFontSize::LargestFitting(60, 96, LinesOf(0.5, 96, measured)))
        << "lines far shorter than estimated: left to the full search";
    // Allows one measurement for the estimate plus at most kMaxSteps more before the walk gives
    // up.
    EXPECT_LE(measured, 1 + SkinFontSize::kMaxSteps);
    measured = 0;
    EXPECT_FALSE(SkinFontSize::LargestFitting(60, 96, LinesOf(4.0, 96, measured))) << "far taller";
    EXPECT_LE(measured, 1 + SkinFontSize::kMaxSteps);
    measured = 0;
    EXPECT_FALSE(SkinFontSize::LargestFitting(1, 96, LinesOf(1.3, 96, measured))) << "not even 1 point fits";
    // 1 point is ceil(1.73) = 2 pixels, which is too tall for 1 pixel. The walk stops after
    // measuring the 1-point estimate and tries nothing smaller.
    EXPECT_EQ(measured, 1);
}

TEST(SkinFontSize, EstimateIsAtLeastOnePoint) {
    EXPECT_EQ(SkinFontSize::Estimate(14, 96), 8);
    EXPECT_EQ(SkinFontSize::Estimate(1, 96), 1);
    // A dpi of 0 still yields the 1-point floor instead of a division result.
    EXPECT_EQ(SkinFontSize::Estimate(14, 0), 1) << "no resolution known";
}

}  // namespace

}  // namespace kv
