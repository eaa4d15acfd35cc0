// Nothing typed on a dialog's line reaches the main loop as a key: what the dialog's reads
// leave of the line its number or time was typed on, up to and including its Enter, is dropped
// when the dialog closes, so a letter typed after the number runs no command. Keys after the
// Enter, the next lines of a paste, are keys as ever.
#include <ostream>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "state/state_files.h"

namespace {

using namespace bench;

struct DialogLine {
    const char* name;
    void (*type)(TerminalBench&);
    const char* levels;      // the ingredient file afterwards
    const char* buttonFile;  // the button file afterwards
};

void PrintTo(const DialogLine& c, std::ostream* out) { *out << c.name; }

void WaterEntry(TerminalBench& b, const std::string& line) {
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);
    TypeLine(b, line);
}

void CleaningTime(TerminalBench& b, const std::string& line) {
    KeyThenRow(b, "R", 11, kReservationChoice);
    KeyThenRow(b, "2", 12, kCleanTimePrompt);
    TypeLine(b, line);
}

// The machine waits with 600 ml of water and 100 g of beans: enough for a cleaning and a cup.
const DialogLine kLines[] = {
    {"LettersAfterAnAmount", [](TerminalBench& b) { WaterEntry(b, "12abc"); }, "612 100 0",
     "0 0 200 -1 -1 -1 -1 -1 -1"},
    {"QAfterAnAmount", [](TerminalBench& b) { WaterEntry(b, "5q"); }, "605 100 0",
     "0 0 200 -1 -1 -1 -1 -1 -1"},
    {"EAfterAnAmountAndABlank", [](TerminalBench& b) { WaterEntry(b, "7 e"); }, "607 100 0",
     "0 0 200 -1 -1 -1 -1 -1 -1"},
    {"CAfterACleaningTime", [](TerminalBench& b) { CleaningTime(b, "23:58 c"); }, "600 100 0",
     "0 0 200 23 58 -1 -1 -1 -1"},
    // One paste at idle, three lines: the reservation's line with a c after its time, the
    // supply's with a q after its amount, and a V after the last line end, which is a key.
    {"PasteOfSeveralLines",
     [](TerminalBench& b) {
         SendKeys(b, "r223:58 c\rs15q\rv");
         ASSERT_TRUE(b.WaitForRow(kCupRow, "            선택 농도 300ml"));
     },
     "605 100 0", "0 0 300 23 58 -1 -1 -1 -1"},
};

class DialogLineTest : public BenchTest, public ::testing::WithParamInterface<DialogLine> {};

TEST_P(DialogLineTest, WhatFollowsTheEntryOnItsLineRunsNoCommand) {
    const DialogLine& c = GetParam();
    Options options;
    options.files[kIngredientFile] = "600 100 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    c.type(b);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    ASSERT_TRUE(b.WaitForTicks(3)) << "the program goes on";
    EXPECT_TRUE(b.Running());
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중") << "no run was started";
    EXPECT_EQ(b.ReadFile(kIngredientFile), c.levels);
    EXPECT_EQ(b.ReadFile(kButtonFile), c.buttonFile);
    ExpectDialogClosed(b);
}

INSTANTIATE_TEST_SUITE_P(Lines, DialogLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
