// Typed numbers and times read from the operator's line, and what each read leaves in the
// stream for the key reads that follow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogs/line_input.h"
#include "text_input.h"

namespace {

// A stream over fixed text, as standard input would deliver it, and what is left of it.
std::string Rest(InputStream& in) {
    std::string rest;
    for (int c = in.Take(); c != EOF; c = in.Take()) rest.push_back(static_cast<char>(c));
    return rest;
}

struct NumberCase {
    const char* typed;
    EntryStatus status;
    int32_t value;
    const char* rest;
    bool inputEnded = false;
};

TEST(ReadNumber, TakesOneNumberAndLeavesTheRestOfTheLine) {
    const NumberCase cases[] = {
        {"600\n", EntryStatus::Number, 600, "\n"},
        {"  \t 42\n", EntryStatus::Number, 42, "\n"},
        {"-5\n", EntryStatus::Number, -5, "\n"},
        {"+7x\n", EntryStatus::Number, 7, "x\n"},
        {"0\n", EntryStatus::Number, 0, "\n"},
        {"12 34\n", EntryStatus::Number, 12, " 34\n"},
        {"2147483647\n", EntryStatus::Number, 2147483647, "\n"},
        {"-2147483648\n", EntryStatus::Number, INT32_MIN, "\n"},
        {"2147483648\n", EntryStatus::OutOfRange, 0, "\n"},
        {"-2147483649\n", EntryStatus::OutOfRange, 0, "\n"},
        {"123456789012\n", EntryStatus::OutOfRange, 0, "\n"},
        {"99999999999999999999999999999999999999999e\n", EntryStatus::OutOfRange, 0, "e\n"},
        {"abc\n", EntryStatus::NoNumber, 0, "abc\n"},
        {"-x\n", EntryStatus::NoNumber, 0, "x\n"},
        {"\x01\x02\n", EntryStatus::NoNumber, 0, "\x01\x02\n"},
        // An empty line is an answer with no number, not a wait for the next line.
        {"\n", EntryStatus::NoNumber, 0, "\n"},
        {"   \n5\n", EntryStatus::NoNumber, 0, "\n5\n"},
        {"", EntryStatus::EndOfInput, 0, "", true},
        {"   ", EntryStatus::EndOfInput, 0, "", true},
        // Digits that the end of input follows are a number, as formatted input takes them.
        {"600", EntryStatus::Number, 600, "", true},
        {"-", EntryStatus::EndOfInput, 0, "", true},
    };
    for (const NumberCase& c : cases) {
        InputStream in = StreamOverText(c.typed);
        std::string taken;
        const NumberEntry entry = ReadNumber(in, &taken);
        EXPECT_EQ(entry.status, c.status) << c.typed;
        if (c.status == EntryStatus::Number) {
            EXPECT_EQ(entry.value, c.value) << c.typed;
        }
        EXPECT_EQ(entry.inputEnded, c.inputEnded) << c.typed;
        const std::string rest = Rest(in);
        EXPECT_EQ(rest, c.rest) << c.typed;
        EXPECT_EQ(taken + rest, c.typed) << "taken bytes are exactly the ones read";
    }
}

struct TimeCase {
    const char* typed;
    bool hasHour;
    int32_t hour;
    bool hasMinute;
    int32_t minute;
    const char* rest;
    bool inputEnded = false;
};

TEST(ReadTime, ReadsHourColonMinuteAsTypedAndLeavesTheRest) {
    const TimeCase cases[] = {
        {"7:05\n", true, 7, true, 5, "\n"},
        {"23:59\n", true, 23, true, 59, "\n"},
        {"25:30\n", true, 25, true, 30, "\n"},
        {"-1:-1\n", true, -1, true, -1, "\n"},
        {"7: 30\n", true, 7, true, 30, "\n"},
        {"  10:00\n", true, 10, true, 0, "\n"},
        // Without the colon only the hour is read; the rest reaches the key reads.
        {"7 30\n", true, 7, false, 0, " 30\n"},
        {"7:\n", true, 7, false, 0, "\n"},
        {"7:x\n", true, 7, false, 0, "x\n"},
        {"7:99999999999\n", true, 7, false, 0, "\n"},
        {"99999999999:05\n", false, 0, false, 0, ":05\n"},
        {"ab:cd\n", false, 0, false, 0, "ab:cd\n"},
        {"\n", false, 0, false, 0, "\n"},
        // Whatever of the time came before the end of input is taken, as formatted input takes it.
        {"", false, 0, false, 0, "", true},
        {"  ", false, 0, false, 0, "", true},
        {"7", true, 7, false, 0, "", true},
        {"7:", true, 7, false, 0, "", true},
        {"7:05", true, 7, true, 5, "", true},
    };
    for (const TimeCase& c : cases) {
        InputStream in = StreamOverText(c.typed);
        std::string taken;
        const TimeEntry time = ReadTime(in, &taken);
        if (!c.inputEnded) {
            EXPECT_NE(time.status, EntryStatus::EndOfInput) << c.typed;
        }
        EXPECT_EQ(time.inputEnded, c.inputEnded) << c.typed;
        EXPECT_EQ(time.hasHour, c.hasHour) << c.typed;
        if (c.hasHour) {
            EXPECT_EQ(time.hour, c.hour) << c.typed;
        }
        EXPECT_EQ(time.hasMinute, c.hasMinute) << c.typed;
        if (c.hasMinute) {
            EXPECT_EQ(time.minute, c.minute) << c.typed;
        }
        const std::string rest = Rest(in);
        EXPECT_EQ(rest, c.rest) << c.typed;
        EXPECT_EQ(taken + rest, c.typed) << c.typed;
    }
}

TEST(DiscardLine, DropsThroughTheLineEndOnly) {
    InputStream in = StreamOverText("abc 12\nS");
    std::string taken;
    EXPECT_TRUE(DiscardLine(in, &taken));
    EXPECT_EQ(taken, "abc 12");
    EXPECT_EQ(Rest(in), "S");

    InputStream ended = StreamOverText("abc");
    EXPECT_FALSE(DiscardLine(ended));
}

TEST(ExtraEchoRows, CountsTheRowsAnEchoRunsPastThePromptRow) {
    struct Case {
        int prompt;
        std::string typed;
        int extra;
        int columns = 50;
    };
    const Case cases[] = {
        {21, "600", 0},
        {21, std::string(29, 'x'), 0},  // fills the row to its last column: the wrap is held
        {21, std::string(30, 'x'), 1},
        {21, std::string(100, 'x'), 2},
        {21, std::string(15, '\x01'), 1},  // ^A echoes two columns wide
        {21, std::string(14, '\x01'), 0},
        {0, "", 0},
        {20, "한글한글한글한글한글한글한글한글", 1},  // 16 syllables of two columns
        {21, "한글한글한글한글한글한글한글", 0},      // 14 syllables: 28 columns, to the last
        {48, "\t\t\t", 0},                            // tabs stop at the last column
        // A wider window wraps later.
        {21, std::string(30, 'x'), 0, 80},
        {21, std::string(59, 'x'), 0, 80},
        {21, std::string(60, 'x'), 1, 80},
        {21, std::string(100, 'x'), 1, 80},
        {78, "\t\t", 0, 80},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtraEchoRows(c.prompt, c.typed, c.columns), c.extra)
            << c.typed << " in " << c.columns;
    }
}

}  // namespace
