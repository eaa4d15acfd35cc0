// The decisions the dialogs make: which amounts are taken, what the ground-coffee answer does,
// and what a typed time or a key stores.
#include <gtest/gtest.h>

#include "dialogs/reservation.h"
#include "dialogs/supply.h"

namespace {

// Builds an entry whose read succeeded; entries with another status are spelled out in the table,
// because their value of 0 is not an amount.
NumberEntry Typed(int32_t value) { return {EntryStatus::Number, value}; }

// An amount passes when a number was read, it is not negative, and it is either 0 or fits on top
// of the level. The sum has to be the true one: 2147483647 onto 400 wrapped to 32 bits would be
// -2147483249, which looks well below capacity.
TEST(AmountAccepted, OnlyAmountsThatKeepTheTrueSumWithinCapacity) {
    struct Case {
        NumberEntry amount;
        int32_t level;
        int32_t capacity;
        bool accepted;
    };
    const Case cases[] = {
        {Typed(600), 400, kWaterCapacity, true},
        {Typed(601), 400, kWaterCapacity, false},
        {Typed(5), 95, kBeansCapacity, true},
        {Typed(6), 95, kBeansCapacity, false},
        {Typed(0), 0, kWaterCapacity, true},
        {Typed(0), 1000, kWaterCapacity, true},
        {Typed(1000), 0, kWaterCapacity, true},
        {Typed(-5), 400, kWaterCapacity, false},
        {Typed(-5), 1000, kWaterCapacity, false},
        {Typed(2147483647), 400, kWaterCapacity, false},
        {Typed(2147483647), 0, kBeansCapacity, false},
        // A number typed outside 32 bits, such as a twelve-digit one.
        {{EntryStatus::OutOfRange, 0}, 0, kWaterCapacity, false},
        {{EntryStatus::NoNumber, 0}, 0, kWaterCapacity, false},
        {{EntryStatus::EndOfInput, 0}, 0, kWaterCapacity, false},
        // A level only a hand-edited file can bring: the sum would leave 32 bits.
        {Typed(2147483647), 2147483647, kWaterCapacity, false},
        {Typed(2147483647), -2147483647 - 1, kWaterCapacity, true},
        // Above capacity already: only 0 lets the operator leave.
        {Typed(0), 1500, kWaterCapacity, true},
        {Typed(1), 1500, kWaterCapacity, false},
    };
    for (const Case& c : cases) {
        // The status is not printed, so a failing entry without a number reads as 0 onto 0, just
        // like the typed 0.
        EXPECT_EQ(AmountAccepted(c.amount, c.level, c.capacity), c.accepted)
            << c.amount.value << " onto " << c.level << " of " << c.capacity;
    }
}

// Starting from 2 shows that 'y' sets the level to 1 and does not add to it.
TEST(GroundCoffeeAnswer, YFillsTheBasketNLeavesItOtherKeysAreIgnored) {
    for (int32_t powder : {0, 1, 2}) {
        EXPECT_EQ(GroundCoffeeAnswer('y', powder), 1) << powder;
        EXPECT_EQ(GroundCoffeeAnswer('n', powder), powder) << powder;
        // The braces make each character an int like EOF, since the loop's list must have one
        // element type. An ignored key gives nullopt, which stays distinct from the unchanged
        // level that 'n' returns.
        for (int key : {int{'Y'}, int{'N'}, int{'\n'}, int{'1'}, EOF}) {
            EXPECT_EQ(GroundCoffeeAnswer(key, powder), std::nullopt) << powder << " " << key;
        }
    }
}

// Range is not checked at this step: 25:30 and -1:-1 are stored as they were read.
TEST(ApplyTime, StoresOnlyTheHalvesThatWereRead) {
    struct Case {
        TimeEntry time;
        int32_t hour;
        int32_t minute;
    };
    const Case cases[] = {
        {{EntryStatus::Number, true, true, 7, 5}, 7, 5},
        {{EntryStatus::Number, true, true, 23, 59}, 23, 59},
        {{EntryStatus::Number, true, true, 25, 30}, 25, 30},
        {{EntryStatus::Number, true, true, -1, -1}, -1, -1},
        {{EntryStatus::Number, true, false, 7, 0}, 7, 44},  // typed as 7 30
        {{EntryStatus::NoNumber, false, false, 0, 0}, 11, 44},
    };
    for (const Case& c : cases) {
        // Each case starts again from 11:44, so a half that was not read shows up as its old
        // value: 7 without a minute gives 7:44, not 7:00.
        int32_t hour = 11;
        int32_t minute = 44;
        ApplyTime(c.time, hour, minute);
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ(minute, c.minute);
    }
}

TEST(ReservationKeys, CupSizeAndTemperatureComeFromTheirOwnKeysOnly) {
    EXPECT_EQ(ReservedCupSizeForKey('1'), 100);
    EXPECT_EQ(ReservedCupSizeForKey('2'), 200);
    EXPECT_EQ(ReservedCupSizeForKey('3'), 300);
    for (int key : {'0', '4', ' ', '\n', 'a'}) EXPECT_EQ(ReservedCupSizeForKey(key), 0) << key;
    EXPECT_EQ(ReservedTemperatureForKey('1'), 0);
    EXPECT_EQ(ReservedTemperatureForKey('2'), 1);
    // The refusal is -1 here, not 0 as for the cup size, because 0 is what key '1' stores.
    for (int key : {'0', '3', ' ', '\n'}) EXPECT_EQ(ReservedTemperatureForKey(key), -1) << key;
}

}  // namespace
