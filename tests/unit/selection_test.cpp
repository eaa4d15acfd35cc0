// At each idle tick one request is taken by priority and checked against the ingredients;
// a check writes one field, and the reservation states move armed -> running -> done -> armed.
#include <gtest/gtest.h>

#include "control/selection.h"

#include "model_machine.h"
#include "tick_time.h"

namespace {

using enum ReservationState;

TEST(ExtractCheck, TheFirstFailingTestDecides) {
    struct Case {
        int32_t water, beans, powder, temperature, cup;
        ExecutionCommand want;
    };
    const Case cases[] = {
        {200, 10, 0, 0, 200, {.executionCode = 2}},   // water equal to the cup size passes
        {199, 10, 0, 0, 200, {.warningCode = 1}},     // one ml less does not
        {1000, 10, 0, 1, 300, {.executionCode = 6}},  // 10 g with an empty basket pass
        {1000, 9, 0, 1, 300, {.warningCode = 2}},     // 9 g do not
        {1000, 0, 1, 0, 100, {.executionCode = 1}},  // with ground coffee ready no beans are needed
        {1000, -5, 1, 1, 100, {.executionCode = 4}},
        {0, 0, 2, 0, 200, {.warningCode = 3}},  // spent grounds win over water and beans
        {0, 0, 0, 0, 200, {.warningCode = 1}},  // then water over beans
        {1000, 100, 2, 0, 200, {.warningCode = 3}},
        {200, 100, 0, 0, 250, {.warningCode = 1}},  // an off-table cup still meets the water test
        {1000, 100, 0, 0, 250, {}},                 // and otherwise yields nothing
        {1000, 100, 0, 2, 200, {}},                 // as does a temperature off the table
        {1000, 100, 0, -1, 100, {}},
    };
    for (const Case& c : cases) {
        ExecutionCommand command;
        ExtractCheck(c.temperature, c.cup, {.water = c.water, .beans = c.beans, .powder = c.powder},
                     command);
        EXPECT_EQ(command, c.want) << c.water << " ml " << c.beans << " g basket " << c.powder
                                   << " temperature " << c.temperature << " cup " << c.cup;
    }
}

TEST(ExtractCheck, CodesFollowTemperatureAndCupSize) {
    const int32_t want[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int32_t temperature : {0, 1}) {
        for (int32_t size = 0; size < 3; ++size) {
            ExecutionCommand command;
            ExtractCheck(temperature, 100 * (size + 1), {.water = 1000, .beans = 100}, command);
            EXPECT_EQ(command, (ExecutionCommand{.executionCode = want[temperature][size]}));
        }
    }
}

TEST(CleanCheck, NeedsFiveHundredMillilitres) {
    const std::pair<int32_t, ExecutionCommand> cases[] = {{500, {.executionCode = 7}},
                                                          {499, {.warningCode = 1}},
                                                          {1000, {.executionCode = 7}},
                                                          {0, {.warningCode = 1}},
                                                          {-50, {.warningCode = 1}}};
    for (auto [water, want] : cases) {
        ExecutionCommand command;
        CleanCheck({.water = water}, command);
        EXPECT_EQ(command, want) << water;
    }
}

TEST(ExecuteController, RoutesByRequestType) {
    // Spent grounds and no beans: an extraction check refuses with 3, the cleaning check
    // ignores the basket and the beans.
    const IngredientSensingData ingredients{.water = 600, .beans = 0, .powder = 2};
    const std::pair<int32_t, ExecutionCommand> cases[] = {
        {1, {.warningCode = 3}},
        {3, {.warningCode = 3}},
        {2, {.executionCode = 7}},
        {4, {.executionCode = 7}},
        {0, {}},
        {5, {}},
        {9, {}},
        {-1, {}},
    };
    for (auto [type, want] : cases) {
        ExecutionCommand command;
        ExecuteController(type, 0, 200, ingredients, command);
        EXPECT_EQ(command, want) << type;
    }
}

TEST(ReArming, OnlyADoneReservationIsArmedAgainOutsideItsMinute) {
    struct Case {
        ReservationState state;
        std::tm time;
        ReservationState after;
    };
    const Case cases[] = {
        {Done, At(10, 0, 0), Done},   {Done, At(10, 0, 59), Done},
        {Done, At(10, 1, 0), Armed},  {Done, At(11, 0, 0), Armed},
        {Done, At(9, 59, 59), Armed}, {Running, At(10, 5, 0), Running},
        {Armed, At(10, 0, 0), Armed},
    };
    for (const Case& c : cases) {
        const ButtonDetectionData button{
            .cleanHour = 10, .cleanMinute = 0, .extractHour = 10, .extractMinute = 0};
        Reservations states{.clean = c.state, .extract = c.state};
        ReArmReservations(c.time, button, states);
        EXPECT_EQ(states, (Reservations{.clean = c.after, .extract = c.after}))
            << testing::PrintToString(c.state) << " at " << c.time.tm_hour << ":" << c.time.tm_min;
    }
    // Each reservation is judged by its own time.
    const ButtonDetectionData button{
        .cleanHour = 10, .cleanMinute = 0, .extractHour = 10, .extractMinute = 1};
    Reservations states{.clean = Done, .extract = Done};
    ReArmReservations(At(10, 1, 0), button, states);
    EXPECT_EQ(states.clean, Armed);
    EXPECT_EQ(states.extract, Done);
}

// A machine past its first tick with a full tank and hopper.
RecordTicks Idle() { return RecordTicks::Running({.water = 1000, .beans = 100}); }

TEST(ReservationCheck, CleaningComesBeforeExtractionInTheSameMinute) {
    RecordTicks t = Idle();
    t.m.button = {.cleanHour = 10,
                  .cleanMinute = 0,
                  .extractHour = 10,
                  .extractMinute = 0,
                  .reservedTemperature = 1,  // cold 100 ml reserved
                  .reservedConcentration = 100};
    t.m.ingredients.water = 2000;  // enough for every run below
    std::tm time = t.TickFor(At(9, 59, 58), 2);
    EXPECT_EQ(t.m.command.executionCode, 0);

    time = t.TickFor(time, 1);  // 10:00:00
    EXPECT_EQ(t.m.button.mode, 4);
    EXPECT_EQ(t.m.command.executionCode, 7);
    EXPECT_EQ(t.m.reservations.clean, Running);
    EXPECT_EQ(t.m.reservations.extract, Armed);

    time = t.TickFor(time, 9);  // the cleaning ends at 10:00:09
    EXPECT_EQ(t.m.command.executionCode, 0);
    EXPECT_EQ(t.m.reservations.clean, Done);

    time = t.TickFor(time, 1);  // 10:00:10: the extraction's turn
    EXPECT_EQ(t.m.button.mode, 3);
    EXPECT_EQ(t.m.command.executionCode, 4);
    EXPECT_EQ(t.m.reservations.extract, Running);
    EXPECT_EQ(t.m.reservations.clean, Done);

    time = t.TickFor(time, 13);  // 14 ticks in all, ending at 10:00:23
    EXPECT_EQ(t.m.command.executionCode, 0);
    EXPECT_EQ(t.m.reservations.extract, Done);

    // Neither is taken again in its minute; front-panel requests are served meanwhile.
    t.m.button.mode = 2;
    time = t.TickFor(time, 1);
    EXPECT_EQ(t.m.command.executionCode, 7);
    EXPECT_EQ(t.m.button.mode, 2);
    time = t.TickFor(time, 9);
    ASSERT_EQ(t.m.command.executionCode, 0);
    time = t.TickFor(time, 60 - time.tm_sec);  // up to 10:00:59
    EXPECT_EQ(t.m.reservations.clean, Done);
    EXPECT_EQ(t.m.reservations.extract, Done);
    EXPECT_EQ(t.m.command.executionCode, 0);

    t.TickFor(time, 1);  // 10:01:00 re-arms both
    EXPECT_EQ(t.m.reservations.clean, Armed);
    EXPECT_EQ(t.m.reservations.extract, Armed);
    for (int32_t warning : t.warnings) EXPECT_EQ(warning, 0);
}

TEST(ReservationCheck, ARefusedReservationIsRetriedAtEveryIdleTickOfItsMinute) {
    RecordTicks t = Idle();
    t.m.button = {.cleanHour = 10,
                  .cleanMinute = 0,
                  .extractHour = 10,
                  .extractMinute = 0,
                  .reservedTemperature = 0,
                  .reservedConcentration = 100};
    t.m.ingredients = {.water = 400, .beans = 100};  // too little for a cleaning, enough for 100 ml
    std::tm time = At(10, 0, 0);
    for (int i = 0; i < 30; ++i) {
        t.m.button.mode = 1;  // a front-panel request in the same tick is lost
        time = t.TickFor(time, 1);
        EXPECT_EQ(t.warnings.back(), 1) << i;
        EXPECT_EQ(t.m.button.mode, 0) << i;
        EXPECT_EQ(t.m.reservations.clean, Armed) << i;
        EXPECT_EQ(t.m.reservations.extract, Armed) << i;  // never tried while the cleaning is due
        EXPECT_EQ(t.m.command.executionCode, 0) << i;
    }
    t.m.ingredients.water = 1000;  // the operator tops up at 10:00:30
    t.TickFor(time, 1);
    EXPECT_EQ(t.m.command.executionCode, 7);
    EXPECT_EQ(t.m.reservations.clean, Running);
    EXPECT_EQ(t.m.button.mode, 4);
}

TEST(ReservationCheck, AReservationTakenOverwritesAFrontPanelRequest) {
    RecordTicks t = Idle();
    t.m.button = {.mode = 1,
                  .extractHour = 10,
                  .extractMinute = 0,
                  .reservedTemperature = 1,
                  .reservedConcentration = 300};
    t.TickFor(At(10, 0, 0), 1);
    EXPECT_EQ(t.m.button.mode, 3);
    EXPECT_EQ(t.m.command.executionCode, 6);  // the reserved settings, not the front panel's
    EXPECT_EQ(t.m.reservations.extract, Running);
}

TEST(ReservationCheck, AReservationWhoseMinutePassesDuringARunIsMissed) {
    RecordTicks t = Idle();
    t.m.button = {.mode = 1, .cleanHour = 10, .cleanMinute = 0};
    t.TickFor(At(9, 59, 59), 1);  // a hot front-panel run starts
    ASSERT_EQ(t.m.command.executionCode, 2);
    // Slow ticks, three seconds apart, carry the run past the whole of 10:00.
    std::tm time = At(10, 0, 2);
    while (t.m.command.executionCode != 0) {
        t.Tick(time);
        EXPECT_EQ(t.m.reservations.clean, Armed);
        time = RecordTicks::Later(time, 3);
    }
    EXPECT_GE(time.tm_min, 1);
    t.Tick(time);
    EXPECT_EQ(t.m.command.executionCode, 0);
    EXPECT_EQ(t.m.button.mode, 0);
}

TEST(ReservationCheck, TheBusyGateKeepsRequestsWaiting) {
    RecordTicks t = Idle();
    t.m.button = {.mode = 2,
                  .cleanHour = 10,
                  .cleanMinute = 0,
                  .extractHour = 10,
                  .extractMinute = 0,
                  .reservedTemperature = 0,
                  .reservedConcentration = 100};
    t.m.backup.brewing = 1;  // a run under way that this tick does not advance
    t.Tick(At(10, 0, 0));
    EXPECT_EQ(t.m.button.mode, 2);
    EXPECT_EQ(t.m.command, ExecutionCommand{});
    EXPECT_EQ(t.m.reservations.clean, Armed);
}

TEST(ReservationCheck, ARunningReservationOutlastingItsMinuteStaysRunningUntilItEnds) {
    RecordTicks t = Idle();
    t.m.button = {.extractHour = 10,
                  .extractMinute = 0,
                  .reservedTemperature = 0,  // a hot 200 ml, 23 ticks
                  .reservedConcentration = 200};
    std::tm time = t.TickFor(At(10, 0, 50), 1);
    ASSERT_EQ(t.m.reservations.extract, Running);
    time = t.TickFor(time, 21);  // past the minute, not yet ended
    EXPECT_EQ(t.m.reservations.extract, Running);
    time = t.TickFor(time, 1);
    EXPECT_EQ(t.m.command.executionCode, 0);
    EXPECT_EQ(t.m.reservations.extract, Done);
    t.TickFor(time, 1);
    EXPECT_EQ(t.m.reservations.extract, Armed);
}

TEST(ReservationCheck, AnOffTableCupSizeKeepsItsRequestForTheNextIdleTick) {
    RecordTicks t = Idle();
    t.m.button.mode = 1;
    t.m.button.concentration = 250;
    std::tm time = t.TickFor(At(12, 0, 0), 3);
    EXPECT_EQ(t.m.button.mode, 1);
    EXPECT_EQ(t.m.command, ExecutionCommand{});
    t.m.button.concentration = 300;  // the next idle tick checks it again
    t.TickFor(time, 1);
    EXPECT_EQ(t.m.command.executionCode, 3);
}

TEST(ReservationCheck, ReservedModesOnTheFrontPanelUseItsSettings) {
    for (int32_t mode : {3, 4}) {
        RecordTicks t = Idle();
        t.m.button = {.mode = mode,
                      .temperature = 1,
                      .concentration = 100,
                      .reservedTemperature = 0,
                      .reservedConcentration = 300};
        t.TickFor(At(8, 0, 0), 1);
        EXPECT_EQ(t.m.command.executionCode, mode == 3 ? 4 : 7) << mode;
        EXPECT_EQ(t.m.reservations.clean, Armed) << mode;
        EXPECT_EQ(t.m.reservations.extract, Armed) << mode;
    }
}

// A time off the clock (a hand-edited file) is no other time of day: each is tried at the time
// that a reading carried over into the next hour or day would make of it.
TEST(ReservationCheck, TimesOffTheClockNeverComeDue) {
    struct Case {
        int32_t hour, minute;
        std::tm carriedOver;
    };
    const Case cases[] = {
        {-1, -1, At(22, 59, 0)},  // no reservation
        {24, 0, At(0, 0, 0)},
        {10, 60, At(11, 0, 0)},
        {-10, 0, At(14, 0, 0)},
    };
    for (const Case& c : cases) {
        RecordTicks t = Idle();
        t.m.button = {.cleanHour = c.hour,
                      .cleanMinute = c.minute,
                      .extractHour = c.hour,
                      .extractMinute = c.minute,
                      .reservedTemperature = 0,
                      .reservedConcentration = 100};
        t.TickFor(c.carriedOver, 1);
        EXPECT_EQ(t.m.command.executionCode, 0) << c.hour << ":" << c.minute;
        EXPECT_EQ(t.m.button.mode, 0) << c.hour << ":" << c.minute;
    }
}

// The first tick belongs to start-up recovery: no reservation is considered, even in its minute.
TEST(FirstTick, ConsidersNoRequest) {
    RecordTicks t;
    t.FirstTick({"0 0 200 10 0 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"}, At(10, 0, 0));
    EXPECT_EQ(t.m.command, ExecutionCommand{});
    EXPECT_EQ(t.m.button.mode, 0);
    EXPECT_EQ(t.m.reservations.clean, Armed);
    t.Tick(At(10, 0, 1));
    EXPECT_EQ(t.m.command.executionCode, kCodeCleaning) << "the second tick takes it";
}

}  // namespace
