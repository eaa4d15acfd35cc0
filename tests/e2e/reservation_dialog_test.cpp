// The reservation dialog: the fields each path writes and the panel's first redraw after it;
// and the first tick after it or the supply dialog, which shows the second the dialog closed in.
#include <string>

#include "bench_test.h"
#include "clock_file.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using namespace bench;

class ReservationDialogTest : public BenchTest {};

TEST_F(ReservationDialogTest, ExtractionReservationShowsTimeStrengthAndTemperature) {
    auto& b = Launch();
    WaitForFirstPanel(b);
    KeyThenRow(b, "r", 11, kReservationChoice);
    KeyThenRow(b, "1", 12, kExtractTimePrompt);
    EXPECT_EQ(b.Cursor(), std::make_pair(12, 22)) << "on the template's first character";

    const std::string clockWhileOpen = b.Row(kClockRow);
    TypeLine(b, "7:05");
    ASSERT_TRUE(b.WaitForRow(DialogRow(2), kStrengthLine));
    EXPECT_EQ(b.Row(DialogRow(1)), "추출예약 시간 설정 : 7:05_");
    KeyThenRow(b, "2", 14, kTemperatureLine);
    b.Pump(0.5);
    EXPECT_EQ(b.Row(kClockRow), clockWhileOpen) << "no tick while the dialog is open";
    SendKeys(b, "1");

    ASSERT_TRUE(b.WaitFor([&] { return b.Row(kClockRow) != clockWhileOpen; }));
    ASSERT_TRUE(b.WaitForRow(kReservedTemperatureRow, ReservedTemperatureRow("온"), 2));
    EXPECT_EQ(b.Row(kExtractTimeRow), ExtractTimeRow("07:05"));
    EXPECT_EQ(b.Row(kCleanTimeRow), CleanTimeRow("--:--"));
    EXPECT_EQ(b.Row(kReservedCupRow), ReservedStrengthRow("200ml"));
    ExpectDialogClosed(b);
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 7 5 0 200");
}

TEST_F(ReservationDialogTest, CleaningReservationLeavesTheReservedSettings) {
    Options options;
    options.files[kButtonFile] = "0 0 200 -1 -1 8 30 1 300\n";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(kReservedCupRow, ReservedStrengthRow("300ml")));
    KeyThenRow(b, "R", 11, kReservationChoice);
    KeyThenRow(b, "2", 12, kCleanTimePrompt);
    TypeLine(b, "23:59");
    ASSERT_TRUE(b.WaitForRow(kCleanTimeRow, CleanTimeRow("23:59")));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.Row(kExtractTimeRow), ExtractTimeRow("08:30"));
    EXPECT_EQ(b.Row(kReservedCupRow), ReservedStrengthRow("300ml"));
    EXPECT_EQ(b.Row(kReservedTemperatureRow), ReservedTemperatureRow("냉"));
    ExpectDialogClosed(b);
}

TEST_F(ReservationDialogTest, WhatATimeLeavesOnItsLineIsReadByTheKeyWaits) {
    struct Case {
        const char* choice;
        const char* typed;
        const char* extract;
        const char* clean;
        const char* strength;  // what the panel shows once the path is done
    };
    const Case cases[] = {
        // "7 30": the hour only; the strength wait takes the 3 left on the line.
        {"1", "7 30", "07:--", "--:--", "300ml"},
        {"2", "7 30", "--:--", "07:--", "--"},
        {"2", "25:30", "--:--", "--:30", "--"},
        {"2", "-1:-1", "--:--", "--:--", "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto& b = Launch();
        WaitForFirstPanel(b);
        KeyThenRow(b, "R", 11, kReservationChoice);
        KeyThenRow(b, c.choice, 12, c.choice[0] == '1' ? kExtractTimePrompt : kCleanTimePrompt);
        TypeLine(b, c.typed);
        if (c.choice[0] == '1') {
            ASSERT_TRUE(b.WaitForRow(DialogRow(3), kTemperatureLine))
                << "the strength came from the line";
            SendKeys(b, "2");
        }
        ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
        ASSERT_TRUE(b.WaitForTicks(1));
        EXPECT_EQ(b.Row(kExtractTimeRow), ExtractTimeRow(c.extract));
        EXPECT_EQ(b.Row(kCleanTimeRow), CleanTimeRow(c.clean));
        EXPECT_EQ(b.Row(kReservedCupRow), ReservedStrengthRow(c.strength));
        ExpectDialogClosed(b);
        // The rest of the line reached the main loop as keys and matched no command.
        EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중");
        EXPECT_EQ(b.Row(kCupRow), "            선택 농도 200ml");
    }
}

// A dialog held open while the clock moves on, and what it changes on the panel.
struct HeldDialog : NamedRow {
    void (*open)(TerminalBench&);
    void (*answer)(TerminalBench&);
    int row;
    std::string shows;
};

const HeldDialog kHeldDialogs[] = {
    {{"supply"},
     [](TerminalBench& b) {
         KeyThenRow(b, "S", 11, kSupplyChoice);
         KeyThenRow(b, "1", 12, kWaterPrompt);
     },
     [](TerminalBench& b) { TypeLine(b, "100"); },
     20,
     WaterRow(500)},
    {{"reservation"},
     [](TerminalBench& b) {
         KeyThenRow(b, "R", 11, kReservationChoice);
         KeyThenRow(b, "2", 12, kCleanTimePrompt);
     },
     [](TerminalBench& b) { TypeLine(b, "10:30"); },
     25,
     CleanTimeRow("10:30")},
};

class HeldDialogTest : public BenchTest, public ::testing::WithParamInterface<HeldDialog> {};

// The clock stands between the test's moves: the dialog opens at 10:00:01 and closes at
// 10:00:05, and the next tick, at 10:00:06, is the first after it and shows 10:00:05. A tick
// that took the time from before the dialog would come at once and show 10:00:01.
TEST_P(HeldDialogTest, TheFirstTickAfterItShowsTheSecondItClosedIn) {
    const HeldDialog& c = GetParam();
    ClockFile clock("2026-12-18 10:00:00");
    Options options;
    options.clockFile = clock.Path();
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    FrameLog log(b);
    ASSERT_TRUE(b.WaitForKeyRead()) << "the start read the clock";
    clock.StandAt("2026-12-18 10:00:01");
    ASSERT_TRUE(log.WaitForSize(1));
    ASSERT_EQ(log.Last().Time(), "10:00:00");
    c.open(b);
    clock.StandAt("2026-12-18 10:00:05");
    b.Pump(0.1);
    const std::size_t before = log.Size();
    c.answer(b);
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    b.Pump(0.1);
    EXPECT_EQ(log.Size(), before) << "a tick in the second the dialog closed in";
    clock.StandAt("2026-12-18 10:00:06");
    ASSERT_GE(log.WaitForFrame(before, [](const Frame&) { return true; }), 0);
    EXPECT_EQ(log[before].Time(), "10:00:05");
    EXPECT_EQ(log[before].rows[static_cast<std::size_t>(c.row)], c.shows);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HeldDialogTest, ::testing::ValuesIn(kHeldDialogs), RowName());

}  // namespace
