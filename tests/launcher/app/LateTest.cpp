#include "launcher/app/Late.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct Part {
    int value = 0;
};

TEST(Late, ReachesThePartItIsBoundTo) {
    Part part;
    Late<Part> late;
    late.Bind(part);
    late->value = 5;
    EXPECT_EQ(part.value, 5);
    EXPECT_EQ(&*late, &part);
}

// A wiring mistake ends the launcher with a line that says so, never a wild
// read through an empty reference.
TEST(LateDeathTest, AUseBeforeTheBindingEndsClearly) {
    const Late<Part> late;
    EXPECT_DEATH((void)late->value, "used before the part it needs was made");
}

}  // namespace

}  // namespace kv
