// The whole screen drawn again when what the program drew is gone: Ctrl-L after something else
// cleared the terminal, a continue after a stop that let the shell write over it, a change of
// the window's size. A window too small for the layout shows why, and the machine goes on.
#include <ostream>
#include <string>
#include <vector>

#include "bench_test.h"
#include "clock_file.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "frame_log.h"
#include "layout_check.h"
#include "state/state_files.h"

namespace {

using namespace bench;

constexpr const char* kClear = "\033[H\033[2J";
constexpr const char* kBeansWarning = "원두가 부족하니 원두 혹은 커피가루를 보충하세요";

class RedrawTest : public BenchTest {};

TEST_F(RedrawTest, CtrlLDrawsEverythingBackAfterTheScreenWasCleared) {
    Options options;
    options.files[kIngredientFile] = "700 30 1";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    const std::string water = b.Row(kWaterRow);
    b.WriteToScreen(kClear);
    ASSERT_EQ(b.Row(1), "");
    const std::string button = b.ReadFile(kButtonFile);
    SendKeys(b, "\x0c");
    ASSERT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_EQ(b.Row(kWaterRow), water);
    EXPECT_EQ(b.Row(kBasketRow), GroundCoffeeRow("O"));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.ReadFile(kButtonFile), button) << "a redraw changes no record";
}

const std::string kTypedTime = std::string(kExtractTimePrompt).replace(29, 5, "07:05");

// A dialog's key wait, how to reach it from idle, and what its rows show there.
struct DialogWait {
    const char* name;
    std::string keys;               // typed at idle
    std::vector<std::string> rows;  // rows 11 on, as the dialog shows them at the wait
    std::string finish;             // what closes the dialog from there
};

const DialogWait kWaits[] = {
    {"SupplyChoice", "S", {kSupplyChoice}, "3n"},
    {"GroundCoffeeQuestion", "S3", {kSupplyChoice, kGroundCoffeeQuestion}, "n"},
    {"ReservationChoice", "R", {kReservationChoice}, "2-1:-1\r"},
    {"ReservedStrength", "R107:05\r", {kReservationChoice, kTypedTime, kStrengthLine}, "21"},
    {"ReservedTemperature",
     "R107:05\r2",
     {kReservationChoice, kTypedTime, kStrengthLine, kTemperatureLine},
     "1"},
};

void PrintTo(const DialogWait& wait, std::ostream* out) { *out << wait.name; }

class CtrlLAtADialogTest : public BenchTest, public ::testing::WithParamInterface<DialogWait> {};

// Ctrl-L at a dialog's key wait draws the whole screen at once, the dialog's rows with it, and
// the dialog goes on waiting where it was; it closes as ever, and nothing draws it all twice.
TEST_P(CtrlLAtADialogTest, DrawsTheScreenAndTheDialogAtOnce) {
    const DialogWait& wait = GetParam();
    auto& b = Launch();
    WaitForFirstPanel(b);
    OutputLog output(b);
    SendKeys(b, wait.keys.c_str());
    const int below = 11 + static_cast<int>(wait.rows.size());
    ASSERT_TRUE(b.WaitForRow(below - 1, wait.rows.back()));
    ASSERT_TRUE(b.WaitForKeyRead());
    // The panel as the last tick drew it, its clock included: no tick runs in a dialog.
    std::vector<std::string> panel;
    for (int row = kStatusArea.first; row <= kStatusArea.Last(); ++row) panel.push_back(b.Row(row));
    ASSERT_NE(b.Row(kClockRow).find("현재 시간"), std::string::npos);
    b.WriteToScreen(kClear);
    ASSERT_EQ(b.Row(1), "");
    b.Send("\x0c");
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(1) == kMenu[0]; })) << "no redraw at once";
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(below - 1) == wait.rows.back(); }));
    for (int row = 2; row <= 10; ++row) EXPECT_EQ(b.Row(row), kMenu[row - 1]) << row;
    for (std::size_t i = 0; i < wait.rows.size(); ++i) {
        EXPECT_EQ(b.Row(11 + static_cast<int>(i)), wait.rows[i]) << "row " << 11 + i;
    }
    for (int row = kStatusArea.first; row <= kStatusArea.Last(); ++row) {
        EXPECT_EQ(b.Row(row), panel[static_cast<std::size_t>(row - kStatusArea.first)])
            << "row " << row << " of the panel behind the dialog";
    }
    EXPECT_EQ(b.Cursor(), std::make_pair(below, 1)) << "the cursor where the dialog waits";

    SendKeys(b, wait.finish.c_str());
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(output.Count(kClear), 1) << "one redraw for one Ctrl-L";
}

INSTANTIATE_TEST_SUITE_P(Waits, CtrlLAtADialogTest, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

// After a redraw the loop waits again for a key or the next second: a tick or two bring a
// few passes, each with its home repaint, not a pass after pass.
TEST_F(RedrawTest, AfterAResizeTheLoopWaitsAgain) {
    auto& b = Launch();
    WaitForFirstPanel(b);
    b.Resize(34, 52);
    ASSERT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    ASSERT_TRUE(b.WaitForTicks(1));
    OutputLog output(b);
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_LE(output.Count("\b-\b"), 3 * 3 + 5);
}

// The warning stands until the next tick's wipe, so a redraw before that shows it too.
TEST_F(RedrawTest, CtrlLWhileAWarningStandsDrawsItBack) {
    Options options;
    options.speed = 2;  // the bells hold the machine a real second
    options.files[kIngredientFile] = "1000 0 0";
    auto& b = Launch(options);
    FrameLog log(b);
    WaitForFirstPanel(b);
    b.Send("e");
    ASSERT_TRUE(b.WaitFor([&] { return !b.Bells().empty(); }));
    b.WriteToScreen(kClear);
    const std::size_t from = log.Size();
    b.Send("\x0c");
    const long redrawn = log.WaitForFrame(
        from, [](const Frame& f) { return f.rows[1] == kMenu[0] && f.rows[31] == kBeansWarning; });
    EXPECT_GE(redrawn, 0) << "no redraw with the warning";
}

// A key changes the records at once and the panel at the next tick: a redraw between the two
// draws the panel the last tick drew, whatever was pressed since.
TEST_F(RedrawTest, CtrlLRightAfterVShowsTheCupSizeOfTheLastTickUntilTheNextTick) {
    ClockFile clock("2026-12-18 10:00:00");
    Options options;
    options.clockFile = clock.Path();
    auto& b = Launch(options);
    FrameLog log(b);
    ASSERT_TRUE(b.WaitForKeyRead()) << "the start read the clock";
    clock.StandAt("2026-12-18 10:00:01");
    ASSERT_TRUE(log.WaitForSize(1));
    ASSERT_EQ(b.Row(kCupRow), "            선택 농도 200ml");
    SendKeys(b, "v");
    ASSERT_TRUE(b.WaitForKeyRead());
    b.WriteToScreen(kClear);
    b.Send("\x0c");
    ASSERT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_EQ(b.Row(kCupRow), "            선택 농도 200ml") << "no tick has taken the V yet";
    EXPECT_EQ(b.Row(kClockRow), log[0].rows[kClockRow]);
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1") << "a tick in the second";
    const std::size_t redrawn = log.Size();  // the redraw's panel counts as a frame
    clock.StandAt("2026-12-18 10:00:02");
    ASSERT_TRUE(log.WaitForSize(redrawn + 1));
    EXPECT_EQ(log[redrawn].Time(), "10:00:01");
    EXPECT_EQ(log[redrawn].rows[kCupRow], "            선택 농도 300ml");
    EXPECT_EQ(b.ReadFile(kButtonFile), "0 0 300 -1 -1 -1 -1 -1 -1");
}

TEST_F(RedrawTest, AContinueAfterAStopDrawsEverythingBack) {
    Options options;
    options.jobControl = true;
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    SendKeys(b, "\x1a");
    ASSERT_TRUE(b.WaitFor([&] { return b.ProgramState() == 'T'; }));
    b.WriteToScreen("\r\n[1]+  Stopped                 coffee-sim\r\n$ fg\r\ncoffee-sim\r\n");
    b.Kill(SIGCONT);
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

constexpr const char* kSupplyAndReserveLater = "S와 R은 창이 충분히 커지면 다시 됩니다";
constexpr const char* kSupplyAndReserveLaterInEnglish = "S, R work again once it is large enough";

// The message of a window too small: what the machine needs, what the window has, and that S
// and R work again once it is large enough.
void ExpectSmallWindowMessage(const TerminalBench& b, const std::string& has) {
    EXPECT_NE(b.Row(1).find("33행 50열"), std::string::npos) << b.Row(1);
    EXPECT_NE(b.Row(2).find("33 rows x 50 columns"), std::string::npos) << b.Row(2);
    EXPECT_NE(b.Row(3).find(has), std::string::npos) << b.Row(3);
    EXPECT_EQ(b.Row(4), kSupplyAndReserveLater);
    EXPECT_EQ(b.Row(5), kSupplyAndReserveLaterInEnglish);
    for (int row = 6; row <= 20; ++row) EXPECT_EQ(b.Row(row), "") << "row " << row;
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

// Each resize clears and draws the screen once; the ticks after it draw only their panels.
TEST_F(RedrawTest, AResizeTooSmallShowsWhyAndAResizeBackDrawsEverything) {
    auto& b = Launch();
    WaitForFirstPanel(b);
    OutputLog output(b);
    b.Resize(20, 40);
    ASSERT_TRUE(b.WaitForRowContaining(3, "20x40"));
    ExpectSmallWindowMessage(b, "20x40");
    EXPECT_EQ(output.Count(kClear), 1);
    // Keys are taken meanwhile, and ticks run off the screen; S and R open no dialog there,
    // so the 1 after each is no choice and the V after them still counts.
    SendKeys(b, "s1r1v");
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kButtonFile).starts_with("0 0 300 "); }));
    b.Pump(0.2);
    ExpectSmallWindowMessage(b, "20x40");
    EXPECT_EQ(output.Count(kClear), 1) << "the message drawn again";

    b.Resize(33, 50);
    ASSERT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_EQ(b.Row(kCupRow), "            선택 농도 300ml");
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_EQ(output.Count(kClear), 2) << "the screen cleared again after the redraw";
    KeyThenRow(b, "s", 11, kSupplyChoice);  // S works again in the window large enough
}

// The start asks the terminal for a window of 33 rows and 50 columns; one that keeps its own
// size, wide enough but too short, shows why in place of the menu.
TEST_F(RedrawTest, AStartAsksForThirtyThreeByFiftyAndATwentyFourByEightyWindowShowsWhy) {
    Options options;
    options.rows = 24;
    options.cols = 80;
    auto& b = Launch(options);
    OutputLog output(b);
    ASSERT_TRUE(b.WaitFor(
        [&] { return b.Row(3).find("24x80") != std::string::npos || b.Row(1) == kMenu[0]; }));
    EXPECT_EQ(output.Count("\033[8;33;50t"), 1) << "the window size request";
    EXPECT_EQ(b.Row(1), "창이 작습니다: 33행 50열이 필요합니다");
    EXPECT_EQ(b.Row(2), "Too small: needs 33 rows x 50 columns");
    EXPECT_EQ(b.Row(3), "지금 창 / window now: 24x80");
    EXPECT_EQ(b.Row(4), kSupplyAndReserveLater);
    EXPECT_EQ(b.Row(5), kSupplyAndReserveLaterInEnglish);
    ASSERT_TRUE(b.WaitFor([&] { return b.FileExists(kButtonFile); })) << "ticks run";
    b.Pump(0.2);
    for (int row = 6; row <= 24; ++row) EXPECT_EQ(b.Row(row), "") << "row " << row;
    EXPECT_EQ(b.Screen().find(kMenu[1]), std::string::npos) << "no menu";
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

// Windows smaller than the message itself: it is cut to their rows and columns (a Hangul
// syllable two columns wide, never split), so that nothing wraps and nothing scrolls its first
// line away.
struct TinyWindow {
    const char* name;
    int rows;
    int cols;
    std::vector<std::string> shown;  // rows 1 on, as the window shows them
};

void PrintTo(const TinyWindow& w, std::ostream* out) { *out << w.name; }

const TinyWindow kTinyWindows[] = {
    {"TenByTwenty",
     10,
     20,
     {"창이 작습니다: 33행", "Too small: needs 33", "지금 창 / window now", "S와 R은 창이 충분히",
      "S, R work again once"}},
    {"ThreeByThirty",
     3,
     30,
     {"창이 작습니다: 33행 50열이 필", "Too small: needs 33 rows x 50",
      "지금 창 / window now: 3x30"}},
    {"EightByTwelve",
     8,
     12,
     {"창이 작습니", "Too small: n", "지금 창 / wi", "S와 R은 창이", "S, R work ag"}},
};

class TinyWindowTest : public BenchTest, public ::testing::WithParamInterface<TinyWindow> {};

TEST_P(TinyWindowTest, TheMessageIsCutToTheWindowAndKeepsItsFirstLine) {
    const TinyWindow& w = GetParam();
    Options options;
    options.rows = w.rows;
    options.cols = w.cols;
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRow(1, w.shown[0]));
    ASSERT_TRUE(b.WaitFor([&] { return b.FileExists(kButtonFile); })) << "ticks run";
    b.Pump(0.3);  // ticks that draw nothing, and a V that changes nothing on the screen
    SendKeys(b, "v");
    b.Pump(0.2);
    for (int row = 1; row <= w.rows; ++row) {
        const auto i = static_cast<std::size_t>(row - 1);
        EXPECT_EQ(b.Row(row), i < w.shown.size() ? w.shown[i] : "") << "row " << row;
    }
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Windows, TinyWindowTest, ::testing::ValuesIn(kTinyWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RedrawTest, AStartInAWindowTooSmallShowsWhyKeepsTheFilesAndDrawsTheLayoutWhenItGrows) {
    Options options;
    options.rows = 20;
    options.cols = 40;
    options.files[kIngredientFile] = "1000 100 0";
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(3, "20x40"));
    ExpectSmallWindowMessage(b, "20x40");
    ASSERT_TRUE(b.WaitFor([&] { return b.FileExists(kButtonFile); }))
        << "the first tick writes its files";
    b.Pump(0.1);
    SendKeys(b, "c");  // a cleaning runs off the screen and draws its water
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kIngredientFile).starts_with("500 "); }, 20));
    ExpectSmallWindowMessage(b, "20x40");

    b.Resize(33, 50);
    ASSERT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_EQ(b.Row(kWaterRow), WaterRow(500));
}

}  // namespace
