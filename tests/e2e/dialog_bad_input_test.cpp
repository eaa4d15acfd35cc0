// Input no dialog asked for: letters, empty lines, a very long line, control bytes and the
// end of input at every wait. The program goes on, the screen keeps its rows, and no level
// or reservation changes that should not.
#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "state/state_files.h"

namespace {

using namespace bench;

struct BadInputCase : NamedRow {
    bool stdinPipe;
    void (*drive)(TerminalBench&, OutputLog&);
    // What the panel shows afterwards: the water level, the reserved strength and temperature,
    // and the extraction's reserved time.
    int water = 400;
    const char* reservedStrength = "--";
    const char* reservedTemperature = "--";
    const char* extractTime = "--:--";
};

class DialogBadInputTest : public BenchTest, public ::testing::WithParamInterface<BadInputCase> {};

// Types a line the supply dialog must refuse and waits until the refusal has been written.
void TypeRefusedLine(TerminalBench& b, OutputLog& log, const std::string& text,
                     const char* prompt = kWaterPrompt, const char* refusal = kWaterRefusal) {
    const int refusals = log.Count(refusal);
    b.Send(text + "\r");  // the terminal echoes the line before the dialog can read it
    ASSERT_TRUE(
        b.WaitFor([&] { return log.Count(refusal) > refusals && b.Row(DialogRow(1)) == prompt; }));
    EXPECT_EQ(b.Row(DialogRow(0)), refusal);
    for (int row = 13; row <= 14; ++row) EXPECT_EQ(b.Row(row), "") << "row " << row;
}

void OpenWaterEntry(TerminalBench& b) {
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);
}

// Sends a typed line through the pipe and shows it as the terminal would have echoed it.
void PipeLine(TerminalBench& b, const std::string& line) {
    b.Send(line + "\n");
    b.EchoAsTerminal(line + "\n");
}

// Puts `to` in place of the row `from` in a screen's text.
void ReplaceRow(std::string& screen, const std::string& from, const std::string& to) {
    screen.replace(screen.find(from), from.size(), to);
}

const std::string kLongLine(100, 'x');
const std::string kControlBytes = "\x01\x02\x05\x06\x0b\x0e\x10\x1b";

const BadInputCase kCases[] = {
    {{"letters at the amount"},
     false,
     [](TerminalBench& b, OutputLog& log) {
         OpenWaterEntry(b);
         TypeRefusedLine(b, log, "abc");
         TypeRefusedLine(b, log, "1200 5");  // refused, and the rest of the line is dropped
         TypeLine(b, "0");
     }},
    {{"empty lines at the amount"},
     false,
     [](TerminalBench& b, OutputLog& log) {
         OpenWaterEntry(b);
         TypeRefusedLine(b, log, "");
         TypeRefusedLine(b, log, "");
         TypeRefusedLine(b, log, "   ");
         TypeLine(b, "600");
     },
     1000},
    {{"a very long line at the amount"},
     false,
     [](TerminalBench& b, OutputLog& log) {
         OpenWaterEntry(b);
         TypeRefusedLine(b, log, kLongLine);
         TypeRefusedLine(b, log, std::string(60, '9'));
         TypeLine(b, "600");
     },
     1000},
    // Lines that end at the prompt's row's last column, or one past it: the echo's rows are
    // counted from each prompt's own width.
    {{"lines at the edge of the water prompt's row"},
     false,
     [](TerminalBench& b, OutputLog& log) {
         OpenWaterEntry(b);
         TypeRefusedLine(b, log, std::string(29, '9'));
         TypeRefusedLine(b, log, std::string(30, '9'));
         TypeLine(b, "0");
     }},
    {{"lines at the edge of the beans prompt's row"},
     false,
     [](TerminalBench& b, OutputLog& log) {
         KeyThenRow(b, "S", 11, kSupplyChoice);
         KeyThenRow(b, "2", 12, kBeansPrompt);
         TypeRefusedLine(b, log, std::string(30, '9'), kBeansPrompt, kBeansRefusal);
         TypeRefusedLine(b, log, std::string(31, '9'), kBeansPrompt, kBeansRefusal);
         TypeLine(b, "0");
     }},
    {{"control bytes at the amount"},
     false,
     [](TerminalBench& b, OutputLog& log) {
         OpenWaterEntry(b);
         b.Send(kControlBytes);
         ASSERT_TRUE(b.WaitForRowContaining(DialogRow(1), "^A^B"));
         TypeRefusedLine(b, log, "");
         TypeLine(b, "0");
     }},
    {{"end of input at the amount"},
     false,
     [](TerminalBench& b, OutputLog&) {
         OpenWaterEntry(b);
         b.CloseInput();  // ^D at the start of the line
     }},
    {{"stray keys at the supply waits"},
     false,
     [](TerminalBench& b, OutputLog&) {
         KeyThenRow(b, "S", 11, kSupplyChoice);
         SendKeys(b, ("abc" + kLongLine + kControlBytes + "\n\n").c_str());
         KeyThenRow(b, "3", 12, kGroundCoffeeQuestion);
         SendKeys(b, ("YN" + kLongLine + kControlBytes + "\n").c_str());
         SendKeys(b, "n");
     }},
    {{"stray keys and lines at the reservation waits"},
     false,
     [](TerminalBench& b, OutputLog&) {
         KeyThenRow(b, "R", 11, kReservationChoice);
         SendKeys(b, ("x" + kLongLine + kControlBytes + "\n").c_str());
         KeyThenRow(b, "1", 12, kExtractTimePrompt);
         TypeLine(b, "ab:cd");  // no time: the key waits read through the letters
         ASSERT_TRUE(b.WaitForRow(DialogRow(2), kStrengthLine));
         SendKeys(b, (kLongLine + kControlBytes + "\n").c_str());
         KeyThenRow(b, "1", 14, kTemperatureLine);
         SendKeys(b, (kLongLine + "\n").c_str());
         SendKeys(b, "1");
         ASSERT_TRUE(b.WaitForRow(kReservedCupRow, ReservedStrengthRow("100ml")));
         EXPECT_EQ(b.Row(kExtractTimeRow), ExtractTimeRow("--:--"));
         // The same on the cleaning path, with an empty line and control bytes for a time.
         KeyThenRow(b, "R", 11, kReservationChoice);
         KeyThenRow(b, "2", 12, kCleanTimePrompt);
         b.Send("\r");
         ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
         KeyThenRow(b, "R", 11, kReservationChoice);
         KeyThenRow(b, "2", 12, kCleanTimePrompt);
         b.Send(kControlBytes);
         ASSERT_TRUE(b.WaitForRowContaining(DialogRow(1), "^A^B"));
         b.Send("\r");
         ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
     },
     400,
     "100ml",
     "온"},
    {{"a forty-character line at the reservation time"},
     false,
     [](TerminalBench& b, OutputLog&) {
         KeyThenRow(b, "R", 11, kReservationChoice);
         KeyThenRow(b, "1", 12, kExtractTimePrompt);
         // Past the prompt's 21 columns, the echo runs 11 columns into the next row.
         b.Send("10:30" + std::string(35, 'x'));
         ASSERT_TRUE(b.WaitForRow(DialogRow(2), std::string(11, 'x')));
         b.Send("\r");
         ASSERT_TRUE(b.WaitForRow(DialogRow(3), kStrengthLine)) << "below the echo's two rows";
         SendKeys(b, "2");
         ASSERT_TRUE(b.WaitForRowContaining(kStatusTopRow, kTemperatureLine))
             << "over the panel's top";
         SendKeys(b, "1");
     },
     400,
     "200ml",
     "온",
     "10:30"},
    {{"end of input after a time with no line end"},
     false,
     [](TerminalBench& b, OutputLog&) {
         KeyThenRow(b, "R", 11, kReservationChoice);
         KeyThenRow(b, "1", 12, kExtractTimePrompt);
         b.Send("10:30");
         ASSERT_TRUE(b.WaitForRowContaining(DialogRow(1), "10:30"));
         b.Send("\x04");  // the time is taken, and the dialog closes without its keys
     },
     400,
     "--",
     "--",
     "10:30"},
    {{"end of input at the reservation time"},
     false,
     [](TerminalBench& b, OutputLog&) {
         KeyThenRow(b, "R", 11, kReservationChoice);
         KeyThenRow(b, "2", 12, kCleanTimePrompt);
         b.CloseInput();
     }},
    // A pipe for standard input: the end of input can come at a single-key wait too.
    {{"end of input at the supply choice"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("S");
         ASSERT_TRUE(b.WaitForRow(DialogRow(0), kSupplyChoice));
         b.CloseInput();
     }},
    {{"end of input at the ground-coffee question"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("S3");
         ASSERT_TRUE(b.WaitForRow(DialogRow(1), kGroundCoffeeQuestion));
         b.CloseInput();
     }},
    {{"end of the pipe at the amount"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("S1");
         ASSERT_TRUE(b.WaitForRow(DialogRow(1), kWaterPrompt));
         b.CloseInput();  // no line can come: the entry ends, and so does the dialog
     }},
    {{"end of input after an amount with no line end"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("S1");
         ASSERT_TRUE(b.WaitForRow(DialogRow(1), kWaterPrompt));
         b.Send("600");
         b.EchoAsTerminal("600");
         b.CloseInput();  // the amount is taken, as formatted input takes it
     },
     1000},
    {{"end of input at the reservation choice"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("R");
         ASSERT_TRUE(b.WaitForRow(DialogRow(0), kReservationChoice));
         b.CloseInput();
     }},
    {{"end of the pipe at the reservation time"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("R2");
         ASSERT_TRUE(b.WaitForRow(DialogRow(1), kCleanTimePrompt));
         b.CloseInput();
     }},
    {{"end of input at the reserved strength"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("R1");
         ASSERT_TRUE(b.WaitForRow(DialogRow(1), kExtractTimePrompt));
         PipeLine(b, "7:05");
         ASSERT_TRUE(b.WaitForRow(DialogRow(2), kStrengthLine));
         b.CloseInput();
     }},
    {{"end of input at the reserved temperature"},
     true,
     [](TerminalBench& b, OutputLog&) {
         b.Send("R1");
         ASSERT_TRUE(b.WaitForRow(DialogRow(1), kExtractTimePrompt));
         PipeLine(b, "7:05");
         ASSERT_TRUE(b.WaitForRow(DialogRow(2), kStrengthLine));
         b.Send("3");
         ASSERT_TRUE(b.WaitForRow(DialogRow(3), kTemperatureLine));
         b.CloseInput();
     }},
};
TEST_P(DialogBadInputTest, TheProgramGoesOnAndTheScreenKeepsItsRows) {
    const BadInputCase& c = GetParam();
    Options options;
    options.files[kIngredientFile] = "400 0 0";
    options.stdinPipe = c.stdinPipe;
    auto& b = Launch(options);
    OutputLog log(b);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(400)));
    const std::string before = RowsOutsideDialog(b);

    c.drive(b, log);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    ASSERT_TRUE(b.WaitForTicks(2)) << "ticking goes on after the dialog";
    EXPECT_TRUE(b.Running());
    EXPECT_EQ(b.Row(kWaterRow), WaterRow(c.water));
    ExpectDialogClosed(b);
    std::string expected = before;
    ReplaceRow(expected, WaterRow(400), WaterRow(c.water));
    ReplaceRow(expected, ReservedStrengthRow("--"), ReservedStrengthRow(c.reservedStrength));
    ReplaceRow(expected, ReservedTemperatureRow("--"),
               ReservedTemperatureRow(c.reservedTemperature));
    ReplaceRow(expected, ExtractTimeRow("--:--"), ExtractTimeRow(c.extractTime));
    EXPECT_EQ(RowsOutsideDialog(b), expected);
    EXPECT_EQ(b.ReadFile(kButtonFile).substr(0, 13), "0 0 200 -1 -1");
}

INSTANTIATE_TEST_SUITE_P(Inputs, DialogBadInputTest, ::testing::ValuesIn(kCases), RowName());

}  // namespace
