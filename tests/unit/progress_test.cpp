// A run goes step by step through heating, grinding and extraction, or cleaning, drawing fixed
// amounts, saving at the end of every tick but an unfinished heating one, and closing the
// reservation it came from.
#include <gtest/gtest.h>

#include <vector>

#include "control/progress.h"

#include "record_printers.h"

namespace {

using enum ReservationState;

// The machine as the progress step sees it, with a run accepted by this tick's check.
struct StepBench {
    ControllerRecords m;

    StepBench(int32_t code, int32_t water, int32_t beans, int32_t powder, int32_t mode = 1) {
        m.command.executionCode = code;
        m.button.mode = mode;
        m.ingredients = {.water = water, .beans = beans, .powder = powder};
    }

    RunStep Step() {
        return AdvanceRun(m.button, m.ingredients, m.backup, m.command, m.reservations,
                          m.heatTicks);
    }

    // Steps until the run ends (at most 100 steps); the number of steps, and the last save.
    int RunToEnd(RunStep* lastSave = nullptr) {
        int ticks = 0;
        while (m.command.executionCode != 0 && ticks < 100) {
            const RunStep save = Step();
            if (lastSave != nullptr) *lastSave = save;
            ++ticks;
        }
        return ticks;
    }
};

// One tick of an extraction as the tables show it.
struct ExtractionTick {
    int32_t heating, heatTicks, grinding, extracting, beans, powder, water;
};

void ExpectExtractionRun(StepBench& run, const std::vector<ExtractionTick>& table, int32_t code) {
    const int32_t startWater = run.m.ingredients.water;
    const int32_t startBeans = run.m.ingredients.beans;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ExtractionTick& want = table[i];
        const bool last = i + 1 == table.size();
        const RunStep save = run.Step();
        const ControllerRecords& m = run.m;
        SCOPED_TRACE(testing::Message() << "tick " << i + 1);
        EXPECT_EQ(m.backup.heating, want.heating);
        EXPECT_EQ(m.heatTicks, want.heatTicks);
        EXPECT_EQ(m.backup.grinding, want.grinding);
        EXPECT_EQ(m.backup.extracting, want.extracting);
        EXPECT_EQ(m.ingredients.beans, want.beans);
        EXPECT_EQ(m.ingredients.powder, want.powder);
        EXPECT_EQ(m.ingredients.water, want.water);
        // The heating steps before the tenth save no progress; the last step ends the run.
        const RunStep wantStep = last                       ? RunStep::Ended
                                 : want.heating == kHeating ? RunStep::Heating
                                                            : RunStep::Going;
        EXPECT_EQ(save, wantStep);
        EXPECT_EQ(m.backup.brewing, last ? 0 : 1);
        EXPECT_EQ(m.backup.cleaning, 0);
        EXPECT_EQ(m.command.executionCode, last ? 0 : code);
        EXPECT_EQ(m.button.mode, last ? 0 : 1);
        EXPECT_EQ(m.backup.startWater, startWater);
        EXPECT_EQ(m.backup.startBeans, startBeans);
    }
}

TEST(ProgressTables, HotTwoHundredFromAFullMachineTakesTwentyThreeTicks) {
    StepBench run(2, 1000, 100, 0);
    std::vector<ExtractionTick> table;
    for (int t = 1; t <= 9; ++t) table.push_back({1, t, 0, 0, 100, 0, 1000});
    table.push_back({2, 10, 1, 0, 98, 0, 1000});
    table.push_back({2, 10, 1, 0, 96, 0, 1000});
    table.push_back({2, 10, 1, 0, 94, 0, 1000});
    table.push_back({2, 10, 1, 0, 92, 0, 1000});
    table.push_back({2, 10, 0, 1, 90, 1, 980});
    for (int32_t water : {960, 940, 920, 900, 880, 860, 840, 820}) {
        table.push_back({2, 10, 0, 1, 90, 1, water});
    }
    table.push_back({0, 0, 0, 0, 90, 2, 800});
    ASSERT_EQ(table.size(), 23u);
    ExpectExtractionRun(run, table, 2);
}

TEST(ProgressTables, ColdHundredFromHalfATankTakesFourteenTicks) {
    StepBench run(4, 500, 15, 0);
    std::vector<ExtractionTick> table = {
        {0, 0, 1, 0, 13, 0, 500}, {0, 0, 1, 0, 11, 0, 500}, {0, 0, 1, 0, 9, 0, 500},
        {0, 0, 1, 0, 7, 0, 500},  {0, 0, 0, 1, 5, 1, 490},
    };
    for (int32_t water : {480, 470, 460, 450, 440, 430, 420, 410}) {
        table.push_back({0, 0, 0, 1, 5, 1, water});
    }
    table.push_back({0, 0, 0, 0, 5, 2, 400});
    ASSERT_EQ(table.size(), 14u);
    ExpectExtractionRun(run, table, 4);
}

TEST(ProgressTables, CleaningFromEightHundredTakesTenTicks) {
    StepBench run(7, 800, 40, 2, 2);
    const int32_t waterAfter[] = {750, 700, 650, 600, 550, 500, 450, 400, 350, 300};
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE(testing::Message() << "tick " << t + 1);
        const bool last = t == 9;
        EXPECT_EQ(run.Step(), last ? RunStep::Ended : RunStep::Going);
        EXPECT_EQ(run.m.ingredients.water, waterAfter[t]);
        EXPECT_EQ(run.m.backup.cleaning, last ? 0 : 1);
        EXPECT_EQ(run.m.command.executionCode, last ? 0 : 7);
        EXPECT_EQ(run.m.button.mode, last ? 0 : 2);
        EXPECT_EQ(run.m.backup.startWater, 800);
        // A cleaning touches neither beans nor basket nor the extraction flags.
        EXPECT_EQ(run.m.ingredients.beans, 40);
        EXPECT_EQ(run.m.ingredients.powder, 2);
        EXPECT_EQ(run.m.backup.brewing, 0);
    }
}

// Steps a run to its end; how many ticks it took, and when grinding and extraction began.
struct Length {
    int ticks = 0;
    int firstGrinding = 0;
    int firstExtracting = 0;
};

Length RunToEnd(int32_t code, int32_t powder) {
    StepBench run(code, 1000, 100, powder, code == 7 ? 2 : 1);
    Length length;
    while (run.m.command.executionCode != 0 && length.ticks < 100) {
        run.Step();
        ++length.ticks;
        if (run.m.backup.grinding == 1 && length.firstGrinding == 0) {
            length.firstGrinding = length.ticks;
        }
        if (run.m.backup.extracting == 1 && length.firstExtracting == 0) {
            length.firstExtracting = length.ticks;
        }
    }
    return length;
}

TEST(ProgressTables, RunLengthsAreTheSameForEveryCupSize) {
    struct Case {
        int32_t temperature, powder;
        int ticks, firstGrinding, firstExtracting;
    };
    // Grinding and extraction begin on the tick the phase before them ends (0: no grinding).
    const Case cases[] = {
        {0, 0, 23, 10, 14},
        {0, 1, 19, 0, 10},
        {1, 0, 14, 1, 5},
        {1, 1, 10, 0, 1},
    };
    for (const Case& c : cases) {
        for (int32_t size = 0; size < 3; ++size) {
            const int32_t code = 1 + 3 * c.temperature + size;
            SCOPED_TRACE(testing::Message() << "code " << code << " powder " << c.powder);
            const Length length = RunToEnd(code, c.powder);
            EXPECT_EQ(length.ticks, c.ticks);
            EXPECT_EQ(length.firstGrinding, c.firstGrinding);
            EXPECT_EQ(length.firstExtracting, c.firstExtracting);
        }
    }
    EXPECT_EQ(RunToEnd(7, 0).ticks, 10);
}

TEST(ProgressSteps, EveryCupSizeDrawsItsWaterAndLeavesSpentGrounds) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 900}, {2, 800}, {3, 700},
                                                 {4, 900}, {5, 800}, {6, 700}};
    for (auto [code, water] : cases) {
        StepBench run(code, 1000, 100, 1);
        while (run.m.command.executionCode != 0) run.Step();
        EXPECT_EQ(run.m.ingredients.water, water) << code;
        EXPECT_EQ(run.m.ingredients.powder, 2) << code;
        EXPECT_EQ(run.m.ingredients.beans, 100) << code;  // ground coffee was ready
        EXPECT_EQ(run.m.backup.startBeans, 100) << code;  // yet recorded
    }
}

TEST(ProgressSteps, LevelsOutsideTheUsualRangeStillTakeTheFixedSteps) {
    struct Case {
        int32_t code, water, beans;
        int ticks;
        int32_t waterAfter, beansAfter;
    };
    const Case cases[] = {
        {4, 500, 11, 14, 400, 1},  // an odd amount grinds down by the same 10 g
        {6, 300, 10, 14, 0, 0},    // water equal to the cup size ends at 0 ml
        {7, 500, 0, 10, 0, 0},     // a cleaning from 500 ml ends at 0 ml
    };
    for (const Case& c : cases) {
        StepBench run(c.code, c.water, c.beans, 0);
        const int ticks = run.RunToEnd();
        EXPECT_EQ(ticks, c.ticks) << c.code << " " << c.water << " " << c.beans;
        EXPECT_EQ(run.m.ingredients.water, c.waterAfter) << c.code << " " << c.water;
        EXPECT_EQ(run.m.ingredients.beans, c.beansAfter) << c.code << " " << c.beans;
    }
}

TEST(ProgressSteps, NoRunChangesNothing) {
    for (int32_t code : {0, 8, -1}) {
        StepBench run(code, 300, 20, 2, 0);
        run.m.backup = {.startWater = 1000, .startBeans = 100};
        const ControllerRecords before = run.m;
        EXPECT_EQ(run.Step(), RunStep::None) << code;
        EXPECT_EQ(run.m.ingredients, before.ingredients) << code;
        EXPECT_EQ(run.m.backup, before.backup) << code;  // start levels of the last run stay
        EXPECT_EQ(run.m.button, before.button) << code;
        EXPECT_EQ(run.m.command, before.command) << code;
    }
}

TEST(ProgressSteps, ARunResumedWithItsFlagSetKeepsItsStartLevels) {
    StepBench run(7, 550, 0, 0, 4);
    // Four steps taken before the process ended.
    run.m.backup = {.cleaning = 1, .startWater = 800, .startBeans = 0};
    run.m.reservations = {
        .clean = Running, .extract = Armed, .origin = RunOrigin::CleanReservation};
    EXPECT_EQ(run.RunToEnd(), 5);
    EXPECT_EQ(run.m.ingredients.water, 300);
    EXPECT_EQ(run.m.backup.startWater, 800);
}

// A run's end closes the reservation it came from, not the one of its kind: a front-panel
// cleaning under way while the cleaning reservation is marked running leaves it running.
TEST(ProgressReservations, AnEndingRunClosesTheReservationItCameFrom) {
    struct Case {
        int32_t code;
        RunOrigin origin;
        ReservationState clean, extract;
        ReservationState cleanAfter, extractAfter;
    };
    const Case cases[] = {
        {7, RunOrigin::CleanReservation, Running, Running, Done, Running},
        {7, RunOrigin::FrontPanel, Running, Armed, Running, Armed},
        {7, RunOrigin::CleanReservation, Done, Done, Done, Done},
        {4, RunOrigin::ExtractReservation, Running, Running, Running, Done},
        {4, RunOrigin::FrontPanel, Armed, Running, Armed, Running},
        {4, RunOrigin::None, Armed, Armed, Armed, Armed},
    };
    for (const Case& c : cases) {
        StepBench run(c.code, 1000, 100, 1, c.code == 7 ? 4 : 3);
        run.m.reservations = {.clean = c.clean, .extract = c.extract, .origin = c.origin};
        int ticks = 0;
        while (run.m.command.executionCode != 0 && ticks < 100) {
            run.Step();
            ++ticks;
            if (run.m.command.executionCode != 0) {
                // A running reservation stays running for the whole run.
                EXPECT_EQ(
                    run.m.reservations,
                    (Reservations{.clean = c.clean, .extract = c.extract, .origin = c.origin}));
            }
        }
        SCOPED_TRACE(testing::Message()
                     << "code " << c.code << " origin " << static_cast<int>(c.origin));
        EXPECT_EQ(run.m.button.mode, 0);
        EXPECT_EQ(run.m.reservations,
                  (Reservations{.clean = c.cleanAfter, .extract = c.extractAfter}));
    }
}

// A level reset from outside during a run (the ingredient file deleted) must not leave a run
// that never ends.
TEST(ProgressReset, ALevelEmptiedDuringARunStillEndsIt) {
    StepBench cleaning(7, 800, 0, 0, 2);
    for (int t = 0; t < 3; ++t) cleaning.Step();
    cleaning.m.ingredients = {};
    cleaning.Step();
    EXPECT_EQ(cleaning.m.command.executionCode, 0);
    EXPECT_EQ(cleaning.m.backup.cleaning, 0);
    EXPECT_EQ(cleaning.m.button.mode, 0);

    StepBench cold(5, 1000, 100, 0);
    for (int t = 0; t < 7; ++t) cold.Step();  // grinding done, extracting
    ASSERT_EQ(cold.m.backup.extracting, 1);
    cold.m.ingredients = {};
    cold.Step();  // the empty basket grinds and brews at once from nothing
    EXPECT_LT(1 + cold.RunToEnd(), 100);
    EXPECT_EQ(cold.m.backup.brewing, 0);
    EXPECT_EQ(cold.m.button.mode, 0);
}

// A step never draws what is not there: levels short of the next step end the run before it,
// as a finished run ends, and no level falls below 0.
TEST(ProgressRunsOut, LevelsShortOfTheNextStepEndTheRunAndStayAtOrAboveZero) {
    struct Case {
        const char* name;
        int32_t code, water, beans, powder;
        int ticks;  // the steps until the run has ended, the one that finds the level short
                    // included
        IngredientSensingData after;
    };
    const Case cases[] = {
        {"a cleaning from 300 ml", 7, 300, 0, 0, 7, {.water = 0, .beans = 0, .powder = 0}},
        {"a cleaning from 30 ml", 7, 30, 0, 0, 1, {.water = 30, .beans = 0, .powder = 0}},
        {"a cleaning from below 0", 7, -20, 0, 0, 1, {.water = -20, .beans = 0, .powder = 0}},
        {"grinding from 6 g", 4, 500, 6, 0, 4, {.water = 500, .beans = 0, .powder = 0}},
        {"grinding from 1 g", 4, 500, 1, 0, 1, {.water = 500, .beans = 1, .powder = 0}},
        // 30 ml a step from 200 ml: six steps to 20 ml, then the run ends with spent grounds.
        {"brewing 300 ml from 200 ml", 6, 200, 100, 1, 7, {.water = 20, .beans = 100, .powder = 2}},
        // No water went through the ground coffee: it stays ready for the next run.
        {"brewing from 5 ml", 4, 5, 100, 1, 1, {.water = 5, .beans = 100, .powder = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepBench run(c.code, c.water, c.beans, c.powder);
        RunStep last = RunStep::None;
        EXPECT_EQ(run.RunToEnd(&last), c.ticks);
        EXPECT_EQ(last, RunStep::Ended);
        EXPECT_EQ(run.m.ingredients, c.after);
        EXPECT_FALSE(RunUnderWay(run.m.backup));
        EXPECT_EQ(run.m.button.mode, 0);
    }
}

// The ingredient file deleted during a run empties the levels: the run ends at its next step
// and draws nothing from the empty levels.
TEST(ProgressRunsOut, LevelsEmptiedDuringARunEndItAtZero) {
    struct Case {
        const char* name;
        int32_t code;
        int stepsBefore;
    };
    const Case cases[] = {{"cleaning", 7, 3},
                          {"cold grinding", 4, 2},
                          {"cold brewing", 4, 7},
                          {"hot heating", 2, 4},
                          {"hot brewing", 2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepBench run(c.code, 1000, 100, 0);
        for (int t = 0; t < c.stepsBefore; ++t) run.Step();
        ASSERT_TRUE(RunUnderWay(run.m.backup));
        run.m.ingredients = {};
        run.RunToEnd();
        EXPECT_FALSE(RunUnderWay(run.m.backup));
        EXPECT_EQ(run.m.ingredients, (IngredientSensingData{}));
    }
}

// A run set going with spent grounds in the basket can neither grind nor brew; once any
// heating is over it ends as a finished run would, so the machine waits again.
TEST(ProgressReset, SpentGroundsEndARunOnceHeatingIsOver) {
    struct Case {
        int32_t code, powder;
        int ticks;
    };
    const Case cases[] = {{2, 2, 10}, {1, 3, 10}, {5, 2, 1}, {6, -1, 1}};
    for (const Case& c : cases) {
        StepBench run(c.code, 1000, 100, c.powder, 3);
        run.m.reservations = {
            .clean = Armed, .extract = Running, .origin = RunOrigin::ExtractReservation};
        RunStep save = RunStep::Going;
        const int ticks = run.RunToEnd(&save);
        SCOPED_TRACE(testing::Message() << "code " << c.code << " powder " << c.powder);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(save, RunStep::Ended);
        EXPECT_EQ(run.m.backup, (BackUpData{.startWater = 1000, .startBeans = 100}));
        EXPECT_EQ(run.m.ingredients,
                  (IngredientSensingData{.water = 1000, .beans = 100, .powder = c.powder}));
        EXPECT_EQ(run.m.heatTicks, 0);
        EXPECT_EQ(run.m.button.mode, 0);
        EXPECT_EQ(run.m.reservations.extract, Done);
    }
}

TEST(CommandStage, ARefusedRequestIsDropped) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {-1, 1}};
    for (auto [warning, mode] : cases) {
        ButtonDetectionData button;
        button.mode = 1;
        ExecutionCommand command{.warningCode = warning};
        DropRefusedRequest(button, command);
        EXPECT_EQ(button.mode, mode) << warning;
        EXPECT_EQ(command.warningCode, warning);  // the speaker clears it later
    }
}

}  // namespace
