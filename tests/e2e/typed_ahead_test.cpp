// A typed entry that arrived before its dialog read it, pasted or typed ahead with the key that
// opened the dialog, was neither edited nor echoed: the dialog edits it with the terminal's own
// erase, kill and word-erase keys and shows it as the terminal would have, so its rows and its
// closing land where they would have, on a 50-column window or a wider one. A line too long
// for its row, a paste that scrolls the screen included, leaves the whole layout drawn again
// when the dialog closes. And an amount ended by the end-of-file key instead of Enter is taken.
#include <termios.h>

#include <map>
#include <ostream>
#include <string>

#include "bench_test.h"
#include "console/rows.h"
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

// A line of `length` bytes typed into the water entry: an amount after blanks.
std::string AmountAfterBlanks(std::size_t length, const std::string& amount) {
    return std::string(length - amount.size(), ' ') + amount;
}

const Paste kPastes[] = {
    {"AmountWithItsEnter", 50, "s1500\r", 900},
    {"AmountWithItsEnterOn80Columns", 80, "s1500\r", 900},
    {"RefusedThenAccepted", 50, "s1700\r500\r", 900},
    {"LongRefusedLine", 50, "s1" + std::string(70, '9') + "\r500\r", 900},
    {"KeysAfterTheEntry", 50, "s1500\rxz", 900},
    // The second dialog's keys and entry stand on the first entry's line, after its number:
    // they are dropped with the rest of that line when the first dialog closes.
    {"TwoDialogsEntriesOnOneLine", 50, "s1100s1234\r", 500},
    {"TwoDialogsEntriesOnOneLineOn80Columns", 80, "s1100s1234\r", 500},
    {"FifteenHundredDigitsThenZero", 50, "s1" + std::string(1500, '7') + "\r0\r", 400},
    {"FifteenHundredDigitsOn80Columns", 80, "s1" + std::string(1500, '7') + "\r0\r", 400},
    {"LongLineAccepted", 50, "s1" + AmountAfterBlanks(1500, "600") + "\r", 1000},
    {"LineOfTheChunkLessOne", 50, "s1" + AmountAfterBlanks(4094, "600") + "\r", 1000},
    {"LineOfTheChunk", 50, "s1" + AmountAfterBlanks(4095, "600") + "\r", 1000},
    {"LineOfTheChunkAndItsEnd", 50, "s1" + AmountAfterBlanks(4096, "600") + "\r", 1000},
    {"LineLongerThanTheChunk", 50, "s1" + AmountAfterBlanks(5000, "600") + "\r", 1000},
    // Past twice the chunk, the line's end may come after line mode has begun, which holds
    // 4095 bytes of a line: refused either way, and the next line taken.
    {"LineOfTwoChunksThenAnAmount", 50, "s1" + std::string(9000, '8') + "\r300\r", 700},
    {"LongRefusedLineOfTheChunk", 50, "s1" + std::string(4095, '8') + "\r300\r", 700},
};

void PrintTo(const Paste& paste, std::ostream* out) { *out << paste.name; }

class TypedAheadTest : public BenchTest, public ::testing::WithParamInterface<Paste> {};

TEST_P(TypedAheadTest, KeepsTheLayout) {
    Options options;
    options.cols = GetParam().cols;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(400)));
    SendKeys(b, GetParam().bytes.c_str());
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(GetParam().water), 20));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_TRUE(b.Running());
}

INSTANTIATE_TEST_SUITE_P(Pastes, TypedAheadTest, ::testing::ValuesIn(kPastes),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed into the water entry once its prompt is up, in the terminal's line mode: a line too long
// for its row, then a refused amount's answer or an accepted amount; or keys that follow the
// line before raw key mode is back.
struct LongLine {
    const char* name;
    std::string line;  // sent in one write, then Enter
    std::string then;  // sent after the refusal, when the line is refused
    int water;
    bool enter = true;  // false: the line holds its own Enter and what follows it, all sent
};

const LongLine kLongLines[] = {
    {"FifteenHundredDigitsThenZero", std::string(1500, '7'), "0\r", 400},
    {"LineOfTheChunkLessOneThenAnAmount", std::string(4094, '8'), "300\r", 700},
    {"LineOfTheChunkThenAnAmount", std::string(4095, '8'), "300\r", 700},
    {"LineLongerThanLineModeHolds", std::string(5000, '8'), "300\r", 700},
    {"LongLineAccepted", AmountAfterBlanks(1500, "600"), "", 1000},
    // Keys typed right after the Enter, before raw key mode is back: the terminal echoes them.
    {"KeysTypedRightAfterTheEnter", "500\rxz", "", 900},
    // A paste of an entry and a key after it: the key's echo stands below the entry until raw
    // key mode is back, and is read as the key it is.
    {"AKeyPastedAfterTheEntry", "100\rv", "", 500, false},
};

void PrintTo(const LongLine& line, std::ostream* out) { *out << line.name; }

class LongLineTest : public BenchTest, public ::testing::WithParamInterface<LongLine> {};

TEST_P(LongLineTest, LeavesTheMenuAndThePanelWholeAfterTheDialog) {
    Options options;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    KeyThenRow(b, "S", 11, kSupplyChoice);
    KeyThenRow(b, "1", 12, kWaterPrompt);
    ASSERT_TRUE(b.WaitFor([&] { return !b.InRawKeyMode(); })) << "not in line mode";
    b.Send(GetParam().line);
    if (GetParam().enter) b.Send("\r");
    if (!GetParam().then.empty()) {
        ASSERT_TRUE(b.WaitForRow(DialogRow(0), kWaterRefusal)) << "no refusal";
        ASSERT_TRUE(b.WaitFor([&] { return !b.InRawKeyMode(); })) << "not asked again";
        b.Send(GetParam().then);
    }
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(GetParam().water)));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

INSTANTIATE_TEST_SUITE_P(Lines, LongLineTest, ::testing::ValuesIn(kLongLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed while the beans warning rings are read raw, editing keys and all: the entry they
// hold is edited with the terminal's own erase, kill and word-erase keys, as its line mode
// would have edited it.
struct EditedAhead {
    const char* name;
    std::map<int, unsigned char> keys;  // the terminal's own editing keys, where not the usual
    std::string typed;                  // typed during the bells
    int water;                          // from 500
};

void PrintTo(const EditedAhead& c, std::ostream* out) { *out << c.name; }

const EditedAhead kEditedAhead[] = {
    {"Erase",
     {},
     "s115\x7f"
     "3\r",
     513},
    {"Kill",
     {},
     "s199\x15"
     "13\r",
     513},
    {"WordErase",
     {},
     "s199\x17"
     "13\r",
     513},
    {"WordEraseTakesTheBlanksBefore",
     {},
     "s113 99 \x17\x17"
     "5\r",
     505},
    {"EraseAtTheStartErasesNothing",
     {},
     "s1\x7f\x7f"
     "13\r",
     513},
    {"TheTerminalsOwnErase",
     {{VERASE, 0x08}},
     "s115\x08"
     "3\r",
     513},
    {"DelIsNoEraseWhereBackspaceIs",
     {{VERASE, 0x08}},
     "s115\x7f"
     "3\r",
     515},
    {"TheTerminalsOwnKill",
     {{VKILL, 0x18}},
     "s199\x18"
     "13\r",
     513},
    {"EditsStayWithinTheirLine",
     {},
     "s1700\r\x7f\x15"
     "500\r",
     1000},
};

class EditedAheadTest : public BenchTest, public ::testing::WithParamInterface<EditedAhead> {};

TEST_P(EditedAheadTest, TheEntryIsEditedAsLineModeWouldHave) {
    Options options;
    options.speed = 2;  // the bells hold the machine a real second
    options.controlChars = GetParam().keys;
    options.files[kIngredientFile] = "500 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    b.Send("e");
    ASSERT_TRUE(b.WaitFor([&] { return !b.Bells().empty(); })) << "no bell";
    b.Send(GetParam().typed);
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(GetParam().water)));
    ASSERT_TRUE(b.WaitForTicks(1));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditedAheadTest, ::testing::ValuesIn(kEditedAhead),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed ahead without its Enter: the prompt's row shows the entry as edited, and the line is
// finished in line mode.
TEST_F(BenchTest, AnEntryTypedAheadIsShownAsEdited) {
    Options options;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    SendKeys(b,
             "s115\x7f"
             "3 9\x17\x7f");
    ASSERT_TRUE(b.WaitForRow(DialogRow(1), std::string(kWaterPrompt) + " 13"));
    TypeLine(b, "0");
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(530)));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
}

// Typed ahead in part, the rest of the line typed once the dialog reads in line mode.
TEST_F(BenchTest, AnEntryTypedAheadInPartIsFinishedInLineMode) {
    Options options;
    options.files[kIngredientFile] = "400 0 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    SendKeys(b, "s15");
    ASSERT_TRUE(b.WaitForRow(DialogRow(1), std::string(kWaterPrompt) + " 5"));
    TypeLine(b, "00");
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(900)));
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
    ASSERT_TRUE(b.WaitForRowContaining(DialogRow(1), "600"));
    b.Send("\x04");
    ASSERT_TRUE(b.WaitForRow(kWaterRow, WaterRow(1000)));
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    KeyThenRow(b, "v", 18, "            선택 농도 300ml");
    EXPECT_TRUE(b.Running());
}

}  // namespace
