// A typed entry that arrived before its dialog read it, pasted or typed ahead with the key that
// opened the dialog, was not echoed: the dialog shows it as the terminal would have, so its
// rows and its closing land where they would have, on a 50-column window or a wider one. And
// an amount ended by the end-of-file key instead of Enter is taken.
#include <string>

#include "bench_test.h"
#include "dialog_steps.h"
#include "layout_check.h"
#include "state/state_files.h"

namespace {

using namespace bench;

struct Paste {
    const char* name;
    int cols;           // the window's width
    std::string bytes;  // sent in one write at idle
    int water;          // the level afterwards
};

const Paste kPastes[] = {
    {"AmountWithItsEnter", 50, "s1500\r", 900},
    {"AmountWithItsEnterOn80Columns", 80, "s1500\r", 900},
    {"RefusedThenAccepted", 50, "s1700\r500\r", 900},
    {"LongRefusedLine", 50, "s1" + std::string(70, '9') + "\r500\r", 900},
    {"KeysAfterTheEntry", 50, "s1500\rxz", 900},
};

class TypedAheadTest : public BenchTest, public ::testing::WithParamInterface<Paste> {};

TEST_P(TypedAheadTest, KeepsTheLayout) {
    Options options;
    options.cols = GetParam().cols;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(20, WaterRow(400)));
    SendKeys(b, GetParam().bytes.c_str());
    ASSERT_TRUE(b.WaitForRow(20, WaterRow(GetParam().water)));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_TRUE(b.Running());
}

INSTANTIATE_TEST_SUITE_P(Pastes, TypedAheadTest, ::testing::ValuesIn(kPastes),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed ahead in part, the rest of the line typed once the dialog reads in line mode.
TEST_F(BenchTest, AnEntryTypedAheadInPartIsFinishedInLineMode) {
    Options options;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    SendKeys(b, "s15");
    ASSERT_TRUE(b.WaitForRow(12, std::string(kWaterPrompt) + " 5"));
    TypeLine(b, "00");
    ASSERT_TRUE(b.WaitForRow(20, WaterRow(900)));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

// The end-of-file key after the digits sends them without a line end: the amount is taken as
// formatted input takes it, the dialog closes, and the machine goes on reading keys.
TEST_F(BenchTest, AnAmountEndedByTheEndOfFileKeyIsTaken) {
    Options options;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);
    b.Send("600");
    ASSERT_TRUE(b.WaitForRowContaining(12, "600"));
    b.Send("\x04");
    ASSERT_TRUE(b.WaitForRow(20, WaterRow(1000)));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    KeyThenRow(b, "v", 18, "            선택 농도 300ml");
    EXPECT_TRUE(b.Running());
}

}  // namespace
