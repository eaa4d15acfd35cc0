// The supply dialog: water and beans within their capacities, ground coffee by y or n, and the
// panel's first redraw after the dialog showing the change.
#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "state/state_files.h"

namespace {

using namespace bench;

class SupplyTest : public BenchTest {};

Options WithIngredients(const char* levels) {
    Options options;
    options.files[kIngredientFile] = levels;
    return options;
}

TEST_F(SupplyTest, WaterUpToCapacityShowsOnTheFirstTickAfterTheDialog) {
    auto& b = Launch(WithIngredients("400 0 0"));
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(400)));
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);

    // No tick runs while the dialog waits: the clock on row 16 stands still.
    const std::string clockWhileOpen = b.Row(kClockRow);
    b.Pump(0.5);  // ten fake seconds
    EXPECT_EQ(b.Row(kClockRow), clockWhileOpen);
    EXPECT_EQ(b.Row(kWaterRow), WaterRow(400));

    TypeLine(b, "600");
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(kClockRow) != clockWhileOpen; }));
    const std::string firstTick = b.Row(kClockRow);
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(1000), 2));
    EXPECT_EQ(b.Row(kClockRow), firstTick) << "the change shows at the first tick after the dialog";
    ExpectDialogClosed(b);

    // The line end left after the number was read as a key and ignored; keys still work.
    KeyThenRow(b, "V", 18, "            선택 농도 300ml");
    EXPECT_EQ(b.Row(kWaterRow), WaterRow(1000));
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

// An amount over the capacity, typed twice, then one within it.
struct OverCapacity : NamedRow {
    const char* choice;
    const char* levels;
    const char* refused;
    const char* accepted;
    const char* prompt;
    const char* refusal;
    int panelRow;
    std::string before;
    std::string after;
};

// clang-format off
const OverCapacity kOverCapacity[] = {
    {{"water 601"}, "1", "400 0 0", "601", "600", kWaterPrompt, kWaterRefusal, 20,
     WaterRow(400), WaterRow(1000)},
    {{"beans 6"}, "2", "0 95 0", "6", "5", kBeansPrompt, kBeansRefusal, 21,
     BeansRow(95), BeansRow(100)},
    {{"water -5"}, "1", "400 0 0", "-5", "0", kWaterPrompt, kWaterRefusal, 20,
     WaterRow(400), WaterRow(400)},
    {{"water 2147483647"}, "1", "0 0 0", "2147483647", "1000", kWaterPrompt, kWaterRefusal, 20,
     WaterRow(0), WaterRow(1000)},
    {{"beans 123456789012"}, "2", "0 0 0", "123456789012", "100", kBeansPrompt, kBeansRefusal, 21,
     BeansRow(0), BeansRow(100)},
};
// clang-format on

class OverCapacityTest : public SupplyTest, public ::testing::WithParamInterface<OverCapacity> {};

TEST_P(OverCapacityTest, IsRefusedAndAskedForAgain) {
    const OverCapacity& c = GetParam();
    auto& b = Launch(WithIngredients(c.levels));
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(c.panelRow, c.before));
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, c.choice, 12, c.prompt);
    TypeLine(b, c.refused);
    ASSERT_TRUE(b.WaitForRow(DialogRow(1), c.prompt));
    EXPECT_EQ(b.Row(DialogRow(0)), c.refusal);
    EXPECT_EQ(b.Row(DialogRow(2)), "");
    EXPECT_EQ(b.Cursor().first, 12);
    // A second refusal lands on the same rows.
    TypeLine(b, c.refused);
    ASSERT_TRUE(b.WaitForRow(DialogRow(1), c.prompt));
    EXPECT_EQ(b.Row(DialogRow(0)), c.refusal);
    EXPECT_EQ(b.Row(DialogRow(2)), "");

    TypeLine(b, c.accepted);
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.Row(c.panelRow), c.after);
    ExpectDialogClosed(b);
}

INSTANTIATE_TEST_SUITE_P(Amounts, OverCapacityTest, ::testing::ValuesIn(kOverCapacity), RowName());

// The answer to the ground-coffee question and the basket it leaves.
struct GroundCoffee : NamedRow {
    const char* levels;
    const char* answer;
    const char* present;
    const char* spent;
};

const GroundCoffee kGroundCoffee[] = {
    {{"y over spent grounds"}, "0 0 2", "y", "O", "X"},  // spent grounds become ground coffee
    {{"y over an empty basket"}, "0 0 0", "y", "O", "X"},
    {{"n over spent grounds"}, "0 0 2", "n", "X", "O"},
    {{"n over ground coffee"}, "0 0 1", "n", "O", "X"},
};

class GroundCoffeeTest : public SupplyTest, public ::testing::WithParamInterface<GroundCoffee> {};

TEST_P(GroundCoffeeTest, IsAddedOnLowerCaseYOnly) {
    const GroundCoffee& c = GetParam();
    auto& b = Launch(WithIngredients(c.levels));
    WaitForFirstPanel(b);
    KeyThenRow(b, "S", 11, kSupplyChoice);
    SendKeys(b, "9xS");  // not choices: ignored, nothing written
    b.Pump(0.1);
    EXPECT_EQ(b.Row(DialogRow(1)), "");
    KeyThenRow(b, "3", 12, kGroundCoffeeQuestion);
    SendKeys(b, "YN");  // upper case is not an answer
    b.Pump(0.3);
    EXPECT_EQ(b.Row(DialogRow(1)), kGroundCoffeeQuestion);
    SendKeys(b, c.answer);
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.Row(kBasketRow), GroundCoffeeRow(c.present));
    EXPECT_EQ(b.Row(kSpentRow), SpentGroundsRow(c.spent));
    ExpectDialogClosed(b);
}

INSTANTIATE_TEST_SUITE_P(Answers, GroundCoffeeTest, ::testing::ValuesIn(kGroundCoffee), RowName());

}  // namespace
