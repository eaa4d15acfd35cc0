// The front-panel buttons give the next value of their field from any value, and the key table
// acts on them in either case.
#include <gtest/gtest.h>

#include "control/buttons.h"
#include "control/keys.h"
#include "control/machine.h"

namespace {

// Only 300 wraps round to 100; the other values here gain 100, even those that are no cup size,
// such as 250 or -1.
TEST(Buttons, VStepsThroughTheCupSizesAndShiftsOtherValues) {
    const std::pair<int32_t, int32_t> cases[] = {
        {100, 200}, {200, 300}, {300, 100}, {250, 350}, {0, 100}, {-1, 99},
    };
    for (auto [from, to] : cases) EXPECT_EQ(CupSizeButtonInterface(from), to) << from;
}

TEST(Buttons, TemperatureTogglesByTheLowestBit) {
    // The result is 0 or 1 whatever the input: 2 has its lowest bit clear and gives 1, while -1
    // has it set and gives 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 0}, {2, 1}, {-1, 0}};
    for (auto [from, to] : cases) EXPECT_EQ(HotColdButtonInterface(from), to) << from;
}

// One machine takes all the keys in turn, so each expectation builds on the presses before it.
TEST(KeyTable, KeysActInEitherCaseAndOthersChangeNothing) {
    Machine m;
    // Some powder must be there at the start, or the check after 'd' would pass without the key
    // doing anything.
    m.ingredients.powder = 2;
    EXPECT_EQ(DispatchKey('e', m), KeyOutcome::Continue);
    EXPECT_EQ(m.button.mode, 1);
    DispatchKey('C', m);
    EXPECT_EQ(m.button.mode, 2);  // the last key wins
    DispatchKey('v', m);
    EXPECT_EQ(m.button.concentration, 300);
    DispatchKey('T', m);
    EXPECT_EQ(m.button.temperature, 1);
    DispatchKey('d', m);
    EXPECT_EQ(m.ingredients.powder, 0);

    Machine before = m;
    for (int key : {int{'x'}, int{'\n'}, int{'1'}, 0x1b, 0xff, int{'z'}})
        EXPECT_EQ(DispatchKey(key, m), KeyOutcome::Continue);
    EXPECT_EQ(m.button, before.button);
    EXPECT_EQ(m.ingredients, before.ingredients);
    EXPECT_EQ(DispatchKey('q', m), KeyOutcome::Quit);
    EXPECT_EQ(DispatchKey('Q', m), KeyOutcome::Quit);
}

}  // namespace
