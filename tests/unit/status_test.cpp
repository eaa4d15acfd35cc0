// The status panel's exact bytes: labels right-aligned by byte count, the state word by its
// rules in order, levels against the fixed capacities, basket marks and reservation times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/status.h"

#include "tick_time.h"

namespace {

// The fourteen lines of the panel, each without its line end; the panel must start with the
// move down to row 15 and end with the move back home.
std::vector<std::string> Lines(const std::string& panel) {
    const std::string down = "\033[14B";
    const std::string up = "\033[28A";
    EXPECT_EQ(panel.substr(0, down.size()), down);
    EXPECT_EQ(panel.substr(panel.size() - up.size()), up);
    std::string body = panel.substr(down.size(), panel.size() - down.size() - up.size());
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = body.find('\n', from)) != std::string::npos; from = end + 1) {
        lines.push_back(body.substr(from, end - from));
    }
    EXPECT_EQ(from, body.size()) << "the last line has no line end";
    EXPECT_EQ(lines.size(), 14u);
    lines.resize(14);
    return lines;
}

// The line of a given screen row, 15 to 28.
std::string Row(const ButtonDetectionData& b, const IngredientSensingData& i, const BackUpData& p,
                int row) {
    return Lines(StatusPanelText(At(10, 0, 0), b, i, p))[row - 15];
}

TEST(StatusPanel, AnEmptyMachineShowsItsDefaultsByteForByte) {
    const std::string want =
        "\033[14B"
        "----------STATUS DISPLAY---------\n"
        "            현재 시간 09:05:07\n"
        "            현재 상태 대기중\n"
        "            선택 농도 200ml\n"
        "            선택 온도 온\n"
        "              물 잔량 0/1000ml   \n"
        "            원두 잔량 0/100g    \n"
        "       커피 가루 유무 X\n"
        "  커피 가루 청소 필요 X\n"
        "       추출 예약 시간 --:--\n"
        "       청소 예약 시간 --:--\n"
        "       커피 예약 농도 --\n"
        "       커피 예약 온도 --\n"
        "---------------------------------\n"
        "\033[28A";
    EXPECT_EQ(StatusPanelText(At(9, 5, 7), {}, {}, {}), want);
}

TEST(StatusPanel, FullLevelsKeepTheirTrailingSpaces) {
    const IngredientSensingData full{1000, 100, 0};
    EXPECT_EQ(Row({}, full, {}, 20), "              물 잔량 1000/1000ml   ");
    EXPECT_EQ(Row({}, full, {}, 21), "            원두 잔량 100/100g    ");
    EXPECT_EQ(Row({}, {-200, -4, 0}, {}, 20), "              물 잔량 -200/1000ml   ");
    EXPECT_EQ(Row({}, {-200, -4, 0}, {}, 21), "            원두 잔량 -4/100g    ");
}

TEST(StatusPanel, BasketMarks) {
    struct Case {
        int32_t powder;
        const char* present;
        const char* spent;
    };
    // A hand-edited basket outside 0 to 2 shows a one-column dash that the next mark covers.
    const Case cases[] = {
        {0, "X", "X"}, {1, "O", "X"}, {2, "X", "O"}, {3, "-", "X"}, {-1, "-", "X"}};
    for (const Case& c : cases) {
        const IngredientSensingData i{0, 0, c.powder};
        EXPECT_EQ(Row({}, i, {}, 22), std::string("       커피 가루 유무 ") + c.present)
            << c.powder;
        EXPECT_EQ(Row({}, i, {}, 23), std::string("  커피 가루 청소 필요 ") + c.spent) << c.powder;
    }
}

TEST(StatusPanel, ReservationTimesJudgeHourAndMinuteSeparately) {
    struct Case {
        int32_t hour, minute;
        const char* shown;
    };
    const Case cases[] = {
        {7, 5, "07:05"},   {0, 0, "00:00"},     {23, 59, "23:59"}, {24, 0, "--:00"},
        {23, 60, "23:--"}, {7, 75, "07:--"},    {-1, -1, "--:--"}, {-5, 30, "--:30"},
        {12, -3, "12:--"}, {100, 100, "--:--"},
    };
    for (const Case& c : cases) {
        ButtonDetectionData b;
        b.extractHour = c.hour;
        b.extractMinute = c.minute;
        b.cleanHour = c.hour;
        b.cleanMinute = c.minute;
        EXPECT_EQ(Row(b, {}, {}, 24), std::string("       추출 예약 시간 ") + c.shown) << c.hour;
        EXPECT_EQ(Row(b, {}, {}, 25), std::string("       청소 예약 시간 ") + c.shown) << c.hour;
    }
}

TEST(StatusPanel, SettingsAndReservedSettings) {
    struct Case {
        int32_t concentration, temperature, reservedConcentration, reservedTemperature;
        const char *cup, *temp, *reservedCup, *reservedTemp;
    };
    const Case cases[] = {
        {100, 1, 300, 0, "100ml", "냉", "300ml", "온"},
        {300, 0, 100, 1, "300ml", "온", "100ml", "냉"},
        {250, 0, 150, -1, "250ml", "온", "--", "--"},  // the chosen size is shown whatever it is
        {-7, 2, 200, 2, "-7ml", "--", "200ml", "--"},  // a temperature off the two is a dash pair
    };
    for (const Case& c : cases) {
        ButtonDetectionData b;
        b.concentration = c.concentration;
        b.temperature = c.temperature;
        b.reservedConcentration = c.reservedConcentration;
        b.reservedTemperature = c.reservedTemperature;
        EXPECT_EQ(Row(b, {}, {}, 18), std::string("            선택 농도 ") + c.cup);
        EXPECT_EQ(Row(b, {}, {}, 19), std::string("            선택 온도 ") + c.temp);
        EXPECT_EQ(Row(b, {}, {}, 26), std::string("       커피 예약 농도 ") + c.reservedCup);
        EXPECT_EQ(Row(b, {}, {}, 27), std::string("       커피 예약 온도 ") + c.reservedTemp);
    }
}

TEST(StatusPanel, TheTickTimeHasTwoDigitsEach) {
    EXPECT_EQ(Row({}, {}, {}, 16), "            현재 시간 10:00:00");
    EXPECT_EQ(Lines(StatusPanelText(At(23, 59, 9), {}, {}, {}))[1],
              "            현재 시간 23:59:09");
}

TEST(StateWord, TheFirstRuleThatHoldsWins) {
    struct Case {
        BackUpData progress;
        const char* word;
    };
    // brewing, heating, grinding, extracting, cleaning, start levels
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, "대기중"},
        {{0, 1, 1, 1, 0, 500, 50}, "대기중"},
        {{0, 0, 0, 0, 1, 0, 0}, "청소중"},
        {{1, 1, 1, 1, 1, 0, 0}, "청소중"},
        {{1, 2, 0, 0, 0, 0, 0}, "준비중"},
        {{1, 0, 0, 0, 0, 0, 0}, "준비중"},
        {{1, 1, 0, 0, 0, 0, 0}, "가열중"},
        {{1, 1, 1, 1, 0, 0, 0}, "가열중"},
        {{1, 2, 1, 0, 0, 0, 0}, "분쇄중"},
        {{1, 2, 1, 1, 0, 0, 0}, "분쇄중"},
        {{1, 2, 0, 1, 0, 0, 0}, "추출중"},
        {{1, 0, 0, 1, 0, 0, 0}, "추출중"},
        // Only hand-edited files reach these: no rule holds, or a later one for brewing 2.
        {{2, 0, 0, 0, 0, 0, 0}, "--    "},
        {{0, 0, 0, 0, 2, 0, 0}, "--    "},
        {{2, 1, 0, 0, 0, 0, 0}, "가열중"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(StateWord(c.progress)), c.word)
            << c.progress.brewing << c.progress.heating << c.progress.grinding
            << c.progress.extracting << c.progress.cleaning;
        EXPECT_EQ(Row({}, {}, c.progress, 17), std::string("            현재 상태 ") + c.word);
    }
}

}  // namespace
