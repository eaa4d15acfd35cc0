// Arrow, Home/End and function keys, plain or with modifiers, and Alt with a key send escape
// sequences whose bytes hold command letters (C cleans, D empties the basket, Q quits...). Each
// sequence is one key that nothing answers to: at idle no run starts and the basket stays full,
// in every dialog key wait nothing is chosen, and the key typed right after a sequence still
// counts. Over a slow link the bytes of one sequence come apart, up to the escape time, and
// are still one key, while the machine ticks on meanwhile.
#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using namespace bench;

struct Sequence {
    const char* name;
    const char* bytes;
};

void PrintTo(const Sequence& c, std::ostream* out) { *out << c.name; }

const Sequence kSequences[] = {
    {"Up", "\033[A"},           {"Down", "\033[B"},          {"Right", "\033[C"},
    {"Left", "\033[D"},         {"UpSs3", "\033OA"},         {"RightSs3", "\033OC"},
    {"LeftSs3", "\033OD"},      {"Home", "\033[H"},          {"End", "\033[F"},
    {"HomeSs3", "\033OH"},      {"EndSs3", "\033OF"},        {"HomeTilde", "\033[1~"},
    {"EndTilde", "\033[4~"},    {"F1Ss3", "\033OP"},         {"F2Ss3", "\033OQ"},
    {"F3Ss3", "\033OR"},        {"F4Ss3", "\033OS"},         {"F1", "\033[11~"},
    {"F2", "\033[12~"},         {"F3", "\033[13~"},          {"F4", "\033[14~"},
    {"F5", "\033[15~"},         {"F6", "\033[17~"},          {"F7", "\033[18~"},
    {"F8", "\033[19~"},         {"F9", "\033[20~"},          {"F10", "\033[21~"},
    {"F11", "\033[23~"},        {"F12", "\033[24~"},         {"CtrlRight", "\033[1;5C"},
    {"ShiftLeft", "\033[1;2D"}, {"ShiftF1", "\033[1;2P"},    {"CtrlF3", "\033[1;5R"},
    {"AltF4", "\033[1;3S"},     {"CtrlDelete", "\033[3;5~"}, {"AltE", "\033e"},
    {"AltC", "\033c"},          {"AltShiftD", "\033D"},      {"AltDigit", "\0331"},
    {"AltSpace", "\033 "},
};

// Water for a cleaning and a basket full of spent grounds: C and D would both show.
Options Ready() {
    Options options;
    options.files[kIngredientFile] = "1000 100 2";
    return options;
}

class EscapeSequenceTest : public BenchTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(EscapeSequenceTest, AtIdleIsOneIgnoredKeyAndTheKeyAfterItCounts) {
    auto& b = Launch(Ready());
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(kSpentRow, SpentGroundsRow("O")));
    SendKeys(b, GetParam().bytes);
    ASSERT_TRUE(b.WaitForTicks(3));
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중") << "no run starts";
    EXPECT_EQ(b.Row(kWaterRow), WaterRow(1000));
    EXPECT_EQ(b.Row(kSpentRow), SpentGroundsRow("O")) << "the basket stays full";
    EXPECT_EQ(b.ReadFile(kButtonFile).substr(0, 2), "0 ");
    EXPECT_TRUE(b.Bells().empty()) << "no extraction was asked for and refused";
    EXPECT_TRUE(b.Running());

    SendKeys(b, (std::string(GetParam().bytes) + "D").c_str());
    EXPECT_TRUE(b.WaitForRow(kSpentRow, SpentGroundsRow("X")))
        << "D right after the sequence empties the basket";
    EXPECT_EQ(b.Cursor(), std::make_pair(1, 1));
}

// At each wait the sequence comes first and a choice after it: the choice made is the one
// typed after the sequence, never a digit from inside it.
TEST_P(EscapeSequenceTest, InEveryDialogKeyWaitChoosesNothing) {
    const std::string seq = GetParam().bytes;
    auto& b = Launch(Ready());
    WaitForFirstPanel(b);
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, (seq + "3").c_str(), 12, kGroundCoffeeQuestion);
    SendKeys(b, (seq + "n").c_str());
    ASSERT_TRUE(b.WaitFor([&] { return b.Row(DialogRow(0)).empty(); }));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_EQ(b.Row(kSpentRow), SpentGroundsRow("O")) << "n kept the basket as it was";

    KeyThenRow(b, "R", 11, kReservationChoice);
    KeyThenRow(b, (seq + "2").c_str(), 12, kCleanTimePrompt);
    TypeLine(b, "8:30");
    ASSERT_TRUE(b.WaitForRow(kCleanTimeRow, CleanTimeRow("08:30")));

    KeyThenRow(b, "R", 11, kReservationChoice);
    KeyThenRow(b, "1", 12, kExtractTimePrompt);
    TypeLine(b, "7:05");
    ASSERT_TRUE(b.WaitForRow(DialogRow(2), kStrengthLine));
    KeyThenRow(b, (seq + "3").c_str(), 14, kTemperatureLine);
    SendKeys(b, (seq + "2").c_str());
    ASSERT_TRUE(b.WaitForRow(kReservedCupRow, ReservedStrengthRow("300ml")));
    EXPECT_EQ(b.Row(kReservedTemperatureRow), ReservedTemperatureRow("냉"));
    EXPECT_EQ(b.Row(kExtractTimeRow), ExtractTimeRow("07:05"));
    ExpectDialogClosed(b);
    EXPECT_EQ(b.ReadFile(kButtonFile).substr(0, 2), "0 ");
}

INSTANTIATE_TEST_SUITE_P(Keys, EscapeSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends `bytes` in pieces, a pause before each piece after the first, and reads the output
// meanwhile; the real clock, as the simulator runs at the fake clock's speed of 1 here.
void SendApart(TerminalBench& b, const std::vector<std::string>& pieces, double pause) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) b.Pump(pause);
        b.Send(pieces[i]);
    }
}

// A key's bytes as a slow link delivers them: one piece, then the rest after a pause.
struct SlowKey {
    const char* name;
    std::vector<std::string> pieces;
    double pause;  // real seconds between the pieces, within the escape time
};

void PrintTo(const SlowKey& c, std::ostream* out) { *out << c.name; }

const SlowKey kSlowKeys[] = {
    {"RightArrowParted150ms", {"\033", "[C"}, 0.15},
    {"RightArrowParted300ms", {"\033[", "C"}, 0.3},
    {"AltEParted150ms", {"\033", "e"}, 0.15},
    {"AltCParted300ms", {"\033", "c"}, 0.3},
    {"CtrlRightByteByByte", {"\033", "[", "1", ";", "5", "C"}, 0.3},
    {"ApplicationRightParted", {"\033O", "C"}, 0.3},
};

class SlowLinkTest : public BenchTest, public ::testing::WithParamInterface<SlowKey> {};

// Water, beans and a basket of spent grounds: C would clean, E would warn, D would empty it.
Options RealTime() {
    Options options = Ready();
    options.speed = 1;
    return options;
}

TEST_P(SlowLinkTest, APartedSequenceIsOneIgnoredKey) {
    auto& b = Launch(RealTime());
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    SendApart(b, GetParam().pieces, GetParam().pause);
    ASSERT_TRUE(b.WaitForTicks(2));
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중") << "no run starts";
    EXPECT_TRUE(b.Bells().empty()) << "no extraction was asked for and refused";
    EXPECT_EQ(b.Row(kSpentRow), SpentGroundsRow("O"));
    EXPECT_EQ(b.ReadFile(kButtonFile).substr(0, 2), "0 ");
    SendKeys(b, "d");
    EXPECT_TRUE(b.WaitForRow(kSpentRow, SpentGroundsRow("X")))
        << "the key after the sequence counts";
}

INSTANTIATE_TEST_SUITE_P(Keys, SlowLinkTest, ::testing::ValuesIn(kSlowKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// A sequence dribbled in a byte every 0.3 s stays pending for seconds; the ticks keep their
// one-second rhythm all the while, and the whole of it is still one ignored key.
TEST_F(BenchTest, TicksComeOnTimeWhileASequenceIsPending) {
    auto& b = Launch(RealTime());
    FrameLog log(b);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForKeyRead());
    const std::size_t from = log.Size();
    SendApart(b, {"\033", "[", "1", ";", "2", ";", "3", ";", "4", ";", "5", ";", "6", "C"}, 0.3);
    ASSERT_TRUE(b.WaitForTicks(1));
    const std::size_t to = log.Size();
    ASSERT_GE(to - from, 3u) << "ticks stopped while the sequence was pending";
    for (std::size_t i = from + 1; i < to; ++i) {
        EXPECT_EQ(SecondsOfDay(log[i].Time()) - SecondsOfDay(log[i - 1].Time()), 1) << i;
        EXPECT_LT(log[i].fakeSeconds - log[i - 1].fakeSeconds, 1.25)
            << "frame " << i << " came late";
    }
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중") << "no run starts";
    EXPECT_EQ(b.Row(kSpentRow), SpentGroundsRow("O"));
}

// ESC alone is a key of its own once the escape time is up, even with no tick between: the
// key after it counts then.
TEST_F(BenchTest, AKeyWellAfterEscAloneCounts) {
    auto& b = Launch(RealTime());
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForTicks(1));  // both bytes come within the second that follows
    SendApart(b, {"\033", "d"}, 0.7);
    EXPECT_TRUE(b.WaitForRow(kSpentRow, SpentGroundsRow("X")))
        << "d after ESC alone empties the basket";
}

}  // namespace
