// Where a dialog goes to stand clear of windows it covers (the open message
// boxes), without a display.
#include <gtest/gtest.h>

#include "launcher/ui/DialogPlacement.h"

namespace kv {

namespace {

// ApartFrom is a pure computation on rectangles, so these cases run on a fixed 1280 by 1024 area
// without a display.
TEST(DialogPlacement, ApartFromTable) {
    const wxRect area(0, 0, 1280, 1024);
    // Each expected position that moves a frame clear of a box keeps exactly this gap between the
    // two.
    const int gap = DialogPlacement::kGap;
    // Worked example for the second row: the box spans y 437 to 586. Below it the frame goes to
    // 586 + gap, about 97 + gap from its y of 489. Above it the frame goes to 437 - 46 - gap = 391
    // - gap, about 98 + gap away. So below is the nearer side.
    const struct {
        const char* what;
        wxRect frame;
        std::vector<wxRect> others;
        wxPoint expected;
    } cases[] = {
        {"covering nothing, it stays, even partly off the area",
         {1200, 1000, 351, 46},
         {{0, 0, 346, 149}},
         {1200, 1000}},
        {"centred on a centred box: below it, the nearer side",
         {464, 489, 351, 46},
         {{467, 437, 346, 149}},
         {464, 437 + 149 + gap}},
        {"a box higher up: above it", {464, 489, 351, 46}, {{467, 520, 346, 149}}, {464, 520 - 46 - gap}},
        {"no room above a box at the top: below it", {0, 20, 351, 46}, {{0, 0, 346, 149}}, {0, 149 + gap}},
        {"a box as high as the area: beside it, the nearer side",
         {480, 500, 351, 46},
         {{500, 0, 200, 1024}},
         {700 + gap, 500}},
        {"no room right of a box at the right edge: left of it",
         {900, 500, 351, 46},
         {{1000, 0, 280, 1024}},
         {1000 - 351 - gap, 500}},
        {"between two boxes it goes where it covers neither",
         {420, 380, 351, 46},
         {{400, 300, 400, 100}, {400, 420, 400, 100}},
         {420, 300 - 46 - gap}},
        {"no free place at all: it stays", {464, 489, 351, 46}, {area}, {464, 489}},
    };
    // The row's text names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(DialogPlacement::ApartFrom(c.frame, c.others, area), c.expected) << c.what;
}

}  // namespace

}  // namespace kv
