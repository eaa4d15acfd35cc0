// The dialogs over a piped standard input: what their reads leave of the line an amount or a
// time was typed on is dropped when they close, its line end with it, and what follows that
// line is left for the main loop's keys. The reservation dialog's own key waits still take
// from the rest of the time's line first.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/input_stream.h"
#include "dialogs/reservation.h"
#include "dialogs/supply.h"

#include "stdin_fixture.h"

namespace {

struct TypedDialog {
    const char* name;
    char dialog;        // 'S' or 'R'
    std::string typed;  // everything typed after the dialog's key, in one write
    std::string left;   // what the main loop then finds in the stream
    int32_t water = 600;
    int32_t cleanHour = -1;
    int32_t cleanMinute = -1;
    int32_t reservedConcentration = -1;
    int32_t reservedTemperature = -1;
};

void PrintTo(const TypedDialog& c, std::ostream* out) { *out << c.name; }

const TypedDialog kTyped[] = {
    {.name = "LettersAfterAnAmount", .dialog = 'S', .typed = "112abc\n", .left = "", .water = 612},
    {.name = "QAfterAnAmount", .dialog = 'S', .typed = "15q\n", .left = "", .water = 605},
    {.name = "EAfterABlank", .dialog = 'S', .typed = "17 e\n", .left = "", .water = 607},
    {.name = "NextLinesOfAPaste",
     .dialog = 'S',
     .typed = "15q\nv\nc",
     .left = "v\nc",
     .water = 605},
    {.name = "RefusedLineThenAmount",
     .dialog = 'S',
     .typed = "1900 e\n7 c\nd",
     .left = "d",
     .water = 607},
    {.name = "AnswerToTheGroundCoffeeQuestion", .dialog = 'S', .typed = "3yc", .left = "c"},
    {.name = "CAfterACleaningTime",
     .dialog = 'R',
     .typed = "223:58 c\ne",
     .left = "e",
     .cleanHour = 23,
     .cleanMinute = 58},
    {.name = "CleaningTimeWithoutItsColon",
     .dialog = 'R',
     .typed = "27 30\n",
     .left = "",
     .cleanHour = 7},
    // The cup size wait takes the 3 left on the line, the temperature wait reads past the 0 and
    // the line end and takes the next key.
    {.name = "ExtractionTimeWithoutItsColon",
     .dialog = 'R',
     .typed = "17 30\n1e",
     .left = "e",
     .reservedConcentration = 300,
     .reservedTemperature = 0},
    {.name = "KeysOnTheTimesLineAndAfterIt",
     .dialog = 'R',
     .typed = "17:05 22 c\nv",
     .left = "v",
     .reservedConcentration = 200,
     .reservedTemperature = 1},
};

class DialogLine : public ::testing::TestWithParam<TypedDialog>,
                   protected stdin_fixture::StdinFixture {
protected:
    void SetUp() override { SetUpStdin(); }
    void TearDown() override { TearDownStdin(); }
};

TEST_P(DialogLine, WhatTheEntryLeavesOnItsLineIsDroppedAtTheClose) {
    const TypedDialog& c = GetParam();
    UsePipe();
    Type(c.typed);
    EndInput();
    IngredientSensingData ingredients{.water = 600, .beans = 0, .powder = 0};
    ButtonDetectionData button;
    const ScreenBehind behind = [] { return true; };
    testing::internal::CaptureStdout();
    if (c.dialog == 'S') {
        SupplyIngredient('S', ingredients, behind);
    } else {
        ReservationButtonInterface('R', button, behind);
    }
    testing::internal::GetCapturedStdout();
    std::string left;
    for (int byte = StandardInput().Take(); byte != EOF; byte = StandardInput().Take()) {
        left += static_cast<char>(byte);
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(ingredients.water, c.water);
    EXPECT_EQ(button.cleanHour, c.cleanHour);
    EXPECT_EQ(button.cleanMinute, c.cleanMinute);
    EXPECT_EQ(button.reservedConcentration, c.reservedConcentration);
    EXPECT_EQ(button.reservedTemperature, c.reservedTemperature);
}

INSTANTIATE_TEST_SUITE_P(Typed, DialogLine, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
