/*
 * Table tests for the pure graphics-mode rules: which mode a level, vendor and device recommend,
 * which Intel device ids are on the compatibility list, how a stored forced choice survives a
 * change of adapter or driver, which step follows a failed start, what the switch button stores,
 * and how a driver's age in days is counted. Each test feeds a table through one free function and
 * names the failing row in the message. Modes and vendors are written as raw numbers and cast to
 * their enums, so each number must equal the enum value it stands in for.
 */
#include "launcher/graphics/GraphicsDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kv {

using Pref = std::optional<std::string>;

// The tables below give modes and vendors by their numbers.
GraphicsMode Mode(uint32_t number) {
    // The cast does no range check: 99 reaches the enum unchanged, so every number in the tables
    // has to be a defined enumerator.
    return static_cast<GraphicsMode>(number);
}

// Level 0 gives mode 99 for all four vendors in the table, and vendor -1 gives mode 1 at levels 1
// and 2. For vendor 1 at level 2, the listed ids 0x2A42, 0x0042 and 0x2E93 give mode 2, while
// unlisted ones such as 0x0166, 0x2E94 and 0x2A44 give mode 1. At level 1 the listed and unlisted
// vendor 1 rows both give 2. Vendor 2 gives 2 at level 1 and 1 at level 2.
TEST(GraphicsDecisionTest, RecommendationByVendorLevelAndDevice) {
    struct Case {
        uint32_t level;
        int32_t vendor;
        uint32_t device;
        uint32_t mode;
    };
    const Case cases[] = {
        {2, 1, 0x2A42, 2},  {1, 1, 0x2A42, 2},  {2, 1, 0x0166, 1}, {1, 1, 0x0166, 2},  {2, 1, 0x0042, 2},
        {2, 1, 0x2E93, 2},  {2, 1, 0x2E94, 1},  {2, 1, 0x2A44, 1}, {1, 2, 0x1B80, 2},  {2, 2, 0x1B80, 1},
        {1, 0, 0x73BF, 1},  {2, 0, 0x73BF, 1},  {1, -1, 0, 1},     {2, -1, 0x2A42, 1}, {0, 0, 0x73BF, 99},
        {0, 1, 0x2A42, 99}, {0, 2, 0x1B80, 99}, {0, -1, 0, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecommendGraphicsMode(c.level, static_cast<GpuVendor>(c.vendor), c.device), Mode(c.mode))
            << "level " << c.level << " vendor " << c.vendor << " device " << std::hex << c.device;
}

// Scanning all 65536 sixteen-bit ids means an id added to or removed from the list is caught:
// exactly the 20 ids below are accepted and nothing else.
TEST(GraphicsDecisionTest, EveryListedIntelDevice) {
    const uint32_t listed[] = {0x0042, 0x0046, 0x2982, 0x2983, 0x2A02, 0x2A03, 0x2A12, 0x2A13, 0x2A42, 0x2A43,
                               0x2E12, 0x2E13, 0x2E22, 0x2E23, 0x2E32, 0x2E33, 0x2E42, 0x2E43, 0x2E92, 0x2E93};
    int count = 0;
    for (uint32_t id = 0; id < 0x10000; ++id)
        count += IsCompatibilityIntelDevice(id);
    EXPECT_EQ(count, 20);
    for (uint32_t id : listed)
        EXPECT_TRUE(IsCompatibilityIntelDevice(id)) << std::hex << id;
}

// DecideGraphicsMode compares the stored device and driver version with the ones in use now, which
// are device 0x2A42 and driver v in every row.
TEST(GraphicsDecisionTest, ForcedModesKeptOrReset) {
    struct Case {
        Pref compatibility, device, version;
        uint32_t recommended;
        uint32_t mode;
        bool store;
        bool reset;
    };
    const std::string v = "Mesa 22.3.6";
    // Only the exact strings "true" and "false" force a mode; "TRUE", "default" and no value fall
    // back to the recommendation. The stored device is read as hex, so "0x2A42" matches 2a42. The
    // version must match byte for byte, so a trailing space counts as a driver update.
    const Case cases[] = {
        // Same adapter and driver: the forced choice wins, even over 99.
        {"true", "2a42", v, 1, 2, false, false},
        {"false", "2a42", v, 2, 1, false, false},
        {"true", "2a42", v, 99, 2, false, false},
        {"default", "2a42", v, 2, 2, false, false},
        {"TRUE", "2a42", v, 1, 1, false, false},
        {std::nullopt, "2a42", v, 1, 1, false, false},
        {"true", "0x2A42", v, 1, 2, false, false},
        // Driver updated: the recommendation, and a forced choice is dropped.
        {"true", "2a42", "Mesa 23.0.0", 1, 1, true, true},
        {"true", "2a42", "Mesa 22.3.6 ", 1, 1, true, true},
        {"false", "2a42", std::nullopt, 2, 2, true, true},
        // Another adapter, a zero or unreadable device, nothing stored yet.
        {"true", "2a43", v, 1, 1, true, true},
        {"true", "0", v, 1, 1, true, true},
        {"true", "zz", v, 1, 1, true, true},
        {"default", std::nullopt, std::nullopt, 2, 2, true, false},
        {std::nullopt, std::nullopt, std::nullopt, 99, 99, true, false},
    };
    for (const Case& c : cases) {
        // The last two arguments are the adapter and driver in use now; the first three are what
        // was stored before.
        GraphicsModeDecision d = DecideGraphicsMode(c.compatibility, c.device, c.version, Mode(c.recommended), 0x2A42,
                                                    v);
        std::string what = c.compatibility.value_or("(none)") + " / " + c.device.value_or("(none)") + " / " +
                           c.version.value_or("(none)");
        EXPECT_EQ(d.mode, Mode(c.mode)) << what;
        EXPECT_EQ(d.storeAdapter, c.store) << what;
        EXPECT_EQ(d.resetCompatibility, c.reset) << what;
        // Whenever the adapter is to be stored, it is written as lowercase hex without a prefix,
        // along with the current version, whatever form the old value had.
        if (d.storeAdapter) {
            EXPECT_EQ(d.graphicsDevice, "2a42");
            EXPECT_EQ(d.graphicsVersion, v);
        }
    }
}

// Device id 0 never counts as the same adapter, even against a stored "0" with the same version.
// So the forced "true" gives way to the recommendation, and the zero is stored again.
TEST(GraphicsDecisionTest, ASoftwareRendererWithoutDeviceIdNeverMatches) {
    GraphicsModeDecision d = DecideGraphicsMode(Pref("true"), Pref("0"), Pref("Mesa 22.3.6"), GraphicsMode::Normal, 0,
                                                "Mesa 22.3.6");
    EXPECT_EQ(d.mode, GraphicsMode::Normal);
    EXPECT_TRUE(d.storeAdapter);
    EXPECT_EQ(d.graphicsDevice, "0");
}

// The braces below fill GraphicsPromptFacts in this order: the don't-ask value, then the three
// flags, then the two counters.
TEST(GraphicsDecisionTest, PromptStepTable) {
    struct Case {
        Pref dontAsk;
        bool after, killStopped, confirm;
        uint32_t p1, p2;
        GraphicsPromptStep step;
    };
    using S = GraphicsPromptStep;
    // A don't-ask value of "1" or "01" skips whatever the other facts say, while "0", "2" and
    // "yes" do not, as if the value were read as the number 1. Without it, the flags and counters
    // in each row choose between showing the prompt and exiting the launcher.
    const Case cases[] = {
        {"1", true, false, false, 0, 0, S::Skip},
        {"1", false, true, true, 0, 0, S::Skip},
        {"01", true, false, false, 0, 0, S::Skip},
        {"0", true, false, false, 0, 0, S::Prompt},
        {"2", true, false, false, 0, 0, S::Prompt},
        {"yes", true, false, false, 0, 0, S::Prompt},
        {std::nullopt, true, false, false, 0, 0, S::Prompt},
        {std::nullopt, true, true, false, 0, 0, S::Prompt},
        {std::nullopt, true, false, true, 3, 0, S::ExitLauncher},
        {std::nullopt, false, true, false, 1, 0, S::ExitLauncher},
        {std::nullopt, false, false, false, 0, 0, S::ExitLauncher},
        {std::nullopt, false, false, false, 0, 2, S::Prompt},
        {std::nullopt, false, false, false, 1, 0, S::Prompt},
    };
    for (const Case& c : cases) {
        GraphicsPromptFacts f{c.dontAsk, c.after, c.killStopped, c.confirm, c.p1, c.p2};
        EXPECT_EQ(DecideGraphicsPrompt(f), c.step)
            << c.dontAsk.value_or("-") << " " << c.after << c.killStopped << c.confirm << " " << c.p1 << c.p2;
    }
}

// SwitchedCompatibility gives the value the switch button stores, or no value when it stores
// nothing.
TEST(GraphicsDecisionTest, SwitchButtonTable) {
    struct Case {
        Pref p;
        uint32_t r;
        Pref stored;
    };
    // With "true", the button stores "default" only when the recommendation is 1; with "false",
    // only when it is 2. Other forced rows, and every row with 99, store nothing. "default",
    // "True" and the empty string act like no value: then 1 stores "true" and 2 stores "false".
    const Case cases[] = {
        {"true", 1, "default"},     {"true", 2, std::nullopt},  {"true", 99, std::nullopt},
        {"false", 1, std::nullopt}, {"false", 2, "default"},    {"false", 99, std::nullopt},
        {std::nullopt, 1, "true"},  {std::nullopt, 2, "false"}, {std::nullopt, 99, std::nullopt},
        {"default", 1, "true"},     {"True", 2, "false"},       {"", 1, "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwitchedCompatibility(c.p, Mode(c.r)), c.stored) << c.p.value_or("(none)") << " " << c.r;
}

// An explicit "false" reads as normal and "true" as not normal, whatever the recommendation; with
// no value or "default", the recommended mode decides.
TEST(GraphicsDecisionTest, CurrentModeName) {
    EXPECT_TRUE(CurrentModeIsNormal(Pref("false"), GraphicsMode::Compatibility));
    EXPECT_FALSE(CurrentModeIsNormal(Pref("true"), GraphicsMode::Normal));
    EXPECT_TRUE(CurrentModeIsNormal(std::nullopt, GraphicsMode::Normal));
    EXPECT_FALSE(CurrentModeIsNormal(std::nullopt, GraphicsMode::Compatibility));
    EXPECT_FALSE(CurrentModeIsNormal(Pref("default"), GraphicsMode::Unusable));
}

TEST(GraphicsDecisionTest, PromptTextByLoadingPercent) {
    struct Case {
        int32_t percent;
        bool init;
    };
    // Only loading percentages 3 to 6 inclusive use the init wording; the rows sit on both sides
    // of each end.
    const Case cases[] = {{-1, false}, {0, false}, {2, false}, {3, true},
                          {5, true},   {6, true},  {7, false}, {24, false}};
    for (const Case& c : cases)
        EXPECT_EQ(UsesInitPromptText(c.percent), c.init) << c.percent;
}

TEST(GraphicsDecisionTest, DriverAgeThresholds) {
    const int64_t now = 1700000000;
    const int64_t day = 86400;
    struct Case {
        int64_t date;
        int64_t days;
        bool paragraph;
        bool warning;
    };
    // DriverAgeDays counts whole days, rounding down: one second short of 30 days gives 29. A date
    // of 0, a negative date or a future date gives -1. The paragraph starts at 30 days and the
    // warning at 365, as the rows on either side of each bound show. The last row works out as
    // (1700000000 - 1) / 86400 = 19675.
    const Case cases[] = {
        {now - 29 * day, 29, false, false},
        {now - 30 * day, 30, true, false},
        {now - 30 * day + 1, 29, false, false},
        {now - 364 * day, 364, true, false},
        {now - 365 * day, 365, true, true},
        {now + day, -1, false, false},
        {0, -1, false, false},
        {-5, -1, false, false},
        {1, (now - 1) / day, true, true},
    };
    for (const Case& c : cases) {
        int64_t days = DriverAgeDays(now, c.date);
        EXPECT_EQ(days, c.days) << c.date;
        EXPECT_EQ(days >= kDriverParagraphDays, c.paragraph) << c.date;
        EXPECT_EQ(days >= kDriverWarningDays, c.warning) << c.date;
    }
}

}  // namespace kv
