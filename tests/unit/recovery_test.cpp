// Start-up recovery: from every set of state files the first tick carries on the run they
// record, or lets the machine wait, and no files can lock it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "control/resume.h"
#include "display/status.h"
#include "state/state_files.h"

#include "model_machine.h"
#include "tick_time.h"

#include "env_number.h"

namespace {

using bench::EnvNumber;
using enum ReservationState;

// The first tick's time in these tests; a reservation for 12:34 is due at it.
const std::tm kStart = At(12, 34, 0);

// A process started at kStart that finds these files: its first tick, and the time of its next.
struct Restart {
    RecordTicks t;
    std::tm time = RecordTicks::Later(kStart, 1);

    explicit Restart(const StateFileTexts& files) { t.FirstTick(files, kStart); }

    // Ticks until the machine waits; the tick at whose end it does, or 0.
    int TicksUntilWaiting(int limit) { return t.TicksUntilWaiting(time, limit); }
};

struct Case {
    const char* name = "";
    StateFileTexts files;
    int32_t firstCode = kCodeNone;  // the execution code after the first tick's step
    int waitsAt = 0;                // the tick at whose end the machine waits again
    IngredientSensingData after;    // the levels then
    int32_t modeAfter = kModeNone;
    ReservationState cleanAfter = ReservationState::Armed;
    ReservationState extractAfter = ReservationState::Armed;
};

const Case kCases[] = {
    {.name = "cleaning resumed at 800 ml ends at 500 ml on the sixth tick",
     .files = {"2 0 200 -1 -1 -1 -1 -1 -1", "800 50 0", "0 0 0 0 1 1000 0"},
     .firstCode = 7,
     .waitsAt = 6,
     .after = {.water = 500, .beans = 50}},
    {.name = "hot run cut short during heating starts again and runs its 23 ticks",
     .files = {"1 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"},
     .firstCode = 2,
     .waitsAt = 23,
     .after = {.water = 800, .beans = 90, .powder = 2}},
    {.name = "300 ml extraction resumed at 210 ml ends at 0 ml on the seventh tick",
     .files = {"1 0 300 -1 -1 -1 -1 -1 -1", "210 90 1", "1 2 0 1 0 300 100"},
     .firstCode = 3,
     .waitsAt = 7,
     .after = {.water = 0, .beans = 90, .powder = 2}},
    {.name = "reserved extraction resumed from mode 3 closes its reservation",
     .files = {"3 0 200 -1 -1 12 34 1 100", "500 13 0", "1 0 1 0 0 500 15"},
     .firstCode = 4,
     .waitsAt = 13,
     .after = {.water = 400, .beans = 5, .powder = 2},
     .extractAfter = Done},
    {.name = "reserved cleaning resumed from mode 4 closes its reservation",
     .files = {"4 0 200 12 34 -1 -1 -1 -1", "750 0 0", "0 0 0 0 1 800 0"},
     .firstCode = 7,
     .waitsAt = 9,
     .after = {.water = 300, .beans = 0},
     .cleanAfter = Done},
    {.name =
         "a cleaning recorded under mode 0 goes on as the front panel's, extraction flags cleared",
     .files = {"0 0 200 12 34 -1 -1 -1 -1", "750 0 0", "1 2 1 1 1 800 0"},
     .firstCode = 7,
     .waitsAt = 9,
     .after = {.water = 300, .beans = 0}},
    {.name = "an extraction recorded under mode 0 names no settings: abandoned",
     .files = {"0 0 200 -1 -1 12 34 1 100", "500 13 0", "1 0 1 0 0 500 15"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 500, .beans = 13}},
    {.name = "an extraction recorded with no settings that give a code is abandoned",
     .files = {"0 0 200 -1 -1 -1 -1 -1 -1", "500 13 0", "1 0 1 0 0 500 15"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 500, .beans = 13}},
    {.name = "a cleaning whose last step reached the ingredient file only has ended",
     .files = {"2 0 200 -1 -1 -1 -1 -1 -1", "300 0 0", "0 0 0 0 1 800 0"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 300, .beans = 0}},
    {.name = "a reserved cleaning that ended so closes its reservation",
     .files = {"4 0 200 12 34 -1 -1 -1 -1", "300 0 0", "0 0 0 0 1 800 0"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 300, .beans = 0},
     .cleanAfter = Done},
    {.name = "a cleaning request its levels refuse is dropped",
     .files = {"2 0 200 -1 -1 -1 -1 -1 -1", "300 0 0", "0 0 0 0 0 800 0"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 300, .beans = 0}},
    {.name = "a cold request its levels refuse is dropped, not run into them",
     .files = {"1 1 100 -1 -1 -1 -1 -1 -1", "400 5 2", "0 0 0 0 0 500 15"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 400, .beans = 5, .powder = 2}},
    {.name = "a hot request over spent grounds is dropped, not run for ever",
     .files = {"1 0 200 -1 -1 -1 -1 -1 -1", "800 90 2", "0 0 0 0 0 1000 100"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 800, .beans = 90, .powder = 2}},
    {.name = "a reserved request its levels refuse is dropped, its reservation left armed",
     .files = {"3 0 200 -1 -1 12 34 1 100", "400 5 2", "0 0 0 0 0 500 15"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 400, .beans = 5, .powder = 2}},
    {.name = "a resumed cleaning above its start level draws 500 ml from the level",
     .files = {"2 0 200 -1 -1 -1 -1 -1 -1", "900 0 0", "0 0 0 0 1 800 0"},
     .firstCode = 7,
     .waitsAt = 10,
     .after = {.water = 400, .beans = 0}},
    {.name = "a resumed extraction above its start levels draws its cup and 10 g from the levels",
     .files = {"1 1 100 -1 -1 -1 -1 -1 -1", "600 40 0", "1 0 1 0 0 500 15"},
     .firstCode = 4,
     .waitsAt = 14,
     .after = {.water = 500, .beans = 30, .powder = 2}},
    {.name = "mode 1 with a cup size of 250 derives no code and runs nothing",
     .files = {"1 0 250 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 1000, .beans = 100},
     .modeAfter = 1},
    {.name = "mode 5 derives no code and runs nothing",
     .files = {"5 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 1000, .beans = 100},
     .modeAfter = 5},
    {.name = "no files at all: the machine waits with its defaults",
     .files = {std::nullopt, std::nullopt, std::nullopt},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 0, .beans = 0}},
    {.name = "a missing progress file with a hot request starts it afresh",
     .files = {"1 0 100 -1 -1 -1 -1 -1 -1", "100 10 0", std::nullopt},
     .firstCode = 1,
     .waitsAt = 23,
     .after = {.water = 0, .beans = 0, .powder = 2}},
    {.name = "extreme levels neither overflow nor lock the machine",
     .files = {"2 0 200 -1 -1 -1 -1 -1 -1", "-2147483648 0 0", "0 0 0 0 1 2147483647 0"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = -2147483647 - 1, .beans = 0}},
    {.name = "a cleaning recorded under an extraction's mode goes on as the front panel's",
     .files = {"3 0 200 -1 -1 -1 -1 1 100", "750 0 0", "0 0 0 0 1 800 0"},
     .firstCode = 7,
     .waitsAt = 9,
     .after = {.water = 300, .beans = 0}},
    {.name = "an extraction recorded under a cleaning's mode names no settings: abandoned",
     .files = {"4 0 200 -1 -1 -1 -1 1 100", "500 13 0", "1 0 1 0 0 500 15"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 500, .beans = 13}},
    {.name = "a reserved cold 100 ml run named by mode 3 resumes with the reserved settings",
     .files = {"3 0 300 -1 -1 12 34 1 100", "1000 98 0", "1 0 1 0 0 1000 100"},
     .firstCode = 4,
     .waitsAt = 13,
     .after = {.water = 900, .beans = 90, .powder = 2},
     .extractAfter = Done},
    {.name = "a front-panel cleaning under way in its reservation's minute leaves it armed",
     .files = {"2 0 200 12 34 -1 -1 -1 -1", "950 0 0", "0 0 0 0 1 1000 0"},
     .firstCode = 7,
     .waitsAt = 9,
     .after = {.water = 500, .beans = 0}},
    {.name = "a front-panel extraction under way in its reservation's minute leaves it armed",
     .files = {"1 1 100 -1 -1 12 34 0 300", "1000 98 0", "1 0 1 0 0 1000 100"},
     .firstCode = 4,
     .waitsAt = 13,
     .after = {.water = 900, .beans = 90, .powder = 2}},
    {.name = "an out-of-domain brewing flag takes the heating with it: the next hot run heats",
     .files = {"1 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "7 2 0 0 0 1000 100"},
     .firstCode = 2,
     .waitsAt = 23,
     .after = {.water = 800, .beans = 90, .powder = 2}},
    {.name =
         "a hot request accepted as the process ended starts afresh, though a reservation is due",
     .files = {"1 0 300 -1 -1 12 34 1 100", "1000 100 0", "0 0 0 0 0 1000 100"},
     .firstCode = 3,
     .waitsAt = 23,
     .after = {.water = 700, .beans = 90, .powder = 2}},
    {.name = "a hot request beside a reservation of another minute starts",
     .files = {"1 0 300 -1 -1 12 33 1 100", "1000 100 0", "0 0 0 0 0 1000 100"},
     .firstCode = 3,
     .waitsAt = 23,
     .after = {.water = 700, .beans = 90, .powder = 2}},
    {.name = "a recorded hot run over spent grounds ends at once, without heating",
     .files = {"1 0 200 -1 -1 -1 -1 -1 -1", "800 90 2", "1 1 0 0 0 1000 100"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 800, .beans = 90, .powder = 2}},
    {.name = "a recorded extraction over a basket no step can use ends at once",
     .files = {"3 1 100 -1 -1 12 34 1 100", "800 90 5", "1 0 1 0 0 1000 100"},
     .firstCode = 0,
     .waitsAt = 1,
     .after = {.water = 800, .beans = 90, .powder = 5},
     .extractAfter = Done},
};

TEST(Recovery, EachSetOfFilesResumesOrWaitsAsItShould) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Restart restart(c.files);
        const ControllerRecords& m = restart.t.m;
        int waitsAt = restart.t.Waiting() ? 1 : 0;
        if (waitsAt == 0) {
            EXPECT_EQ(m.command.executionCode, c.firstCode);
            waitsAt = restart.TicksUntilWaiting(100);
        }
        EXPECT_EQ(waitsAt, c.waitsAt);
        EXPECT_EQ(m.ingredients, c.after);
        EXPECT_EQ(m.button.mode, c.modeAfter);
        EXPECT_EQ(m.reservations.clean, c.cleanAfter);
        EXPECT_EQ(m.reservations.extract, c.extractAfter);
    }
}

// A reserved run resumed in its minute has closed its reservation when it ends: the rest of
// the minute serves no second run and raises no warning, and the next minute re-arms it.
TEST(Recovery, AResumedReservedRunDoesNotFireAgainInItsMinute) {
    const StateFileTexts reservedOverPendingRequests[] = {
        {"3 0 300 -1 -1 12 34 1 100", "1000 98 0", "1 0 1 0 0 1000 100"},
        {"4 0 200 12 34 -1 -1 -1 -1", "950 0 0", "0 0 0 0 1 1000 0"},
    };
    for (const StateFileTexts& files : reservedOverPendingRequests) {
        SCOPED_TRACE(*files.button);
        Restart restart(files);
        ASSERT_NE(restart.TicksUntilWaiting(100), 0);
        const IngredientSensingData after = restart.t.m.ingredients;
        restart.time = restart.t.TickFor(restart.time, 60 - restart.time.tm_sec);
        EXPECT_EQ(restart.t.m.ingredients, after) << "nothing more is drawn in the minute";
        for (int32_t warning : restart.t.warnings) EXPECT_EQ(warning, kWarningNone);
        restart.t.TickFor(restart.time, 1);  // 12:35:00
        EXPECT_EQ(restart.t.m.reservations, Reservations{});
    }
}

// A hot run cut short while it heats left no progress: the restart heats it again from the
// start, and saves neither the ingredient nor the progress file until its tenth tick.
TEST(Recovery, HotRunStoppedDuringHeatingSavesNothingUntilItsTenthTick) {
    Restart restart({"1 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"});
    RecordTicks& t = restart.t;
    restart.time = t.TickFor(restart.time, 8);
    for (int tick = 1; tick <= 9; ++tick) EXPECT_TRUE(t.renames[tick - 1].empty()) << tick;
    EXPECT_EQ(t.m.heatTicks, 9);
    EXPECT_EQ(t.disk.files.backup, "0 0 0 0 0 0 0");
    t.Tick(restart.time);
    EXPECT_EQ(t.renames.back(), (std::vector<std::string>{kBackUpFile, kIngredientFile}));
    EXPECT_EQ(t.m.backup.heating, kHeated);
    EXPECT_EQ(t.m.ingredients.beans, 98);  // grinding began on the tenth tick
}

// A progress file that records no run holds no extraction flags after the load: a stale
// heating would let the next hot run skip its heating, a stale grinding would show the state
// word of grinding through a whole extraction.
TEST(Recovery, TheFlagsOfAProgressFileWithNoRunAreClearedAtTheLoad) {
    Restart hot({"1 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 2 0 0 0 0 0"});
    EXPECT_EQ(hot.t.m.backup.heating, kHeating) << "the hot run heats from its first tick";
    EXPECT_EQ(hot.TicksUntilWaiting(100), 23);

    Restart cold({"1 1 100 -1 -1 -1 -1 -1 -1", "1000 100 1", "0 0 1 0 0 0 0"});
    for (int tick = 0; tick < 10 && !cold.t.Waiting(); ++tick) {
        EXPECT_STRNE(StateWord(cold.t.m.backup), "분쇄중") << "tick " << tick + 1;
        cold.t.Tick(cold.time);
        cold.time = RecordTicks::Later(cold.time, 1);
    }
    EXPECT_TRUE(cold.t.Waiting());
    EXPECT_EQ(cold.t.m.ingredients,
              (IngredientSensingData{.water = 900, .beans = 100, .powder = 2}));
}

// No file holds a reservation's state: a process started in a reservation's minute fires it
// at its second tick, wherever the start falls in the minute, and not at all when the second
// tick falls in the next minute.
TEST(Recovery, AReservationDueAtTheStartFiresAtTheSecondTickWhileItsMinuteLasts) {
    for (const int second : {0, 5, 30, 58, 59}) {
        SCOPED_TRACE("started at 12:34:" + std::to_string(second));
        RecordTicks t;
        t.FirstTick({"0 0 200 12 34 -1 -1 -1 -1", "800 0 0", "0 0 0 0 0 800 0"},
                    At(12, 34, second));
        EXPECT_TRUE(t.Waiting()) << "no reservation fires on the first tick";
        EXPECT_EQ(t.m.reservations.clean, Armed);
        const std::tm next = RecordTicks::Later(At(12, 34, second), 1);
        t.Tick(next);
        if (next.tm_min == 34) {
            EXPECT_EQ(t.m.command.executionCode, kCodeCleaning) << "it fires on the second";
            EXPECT_EQ(t.m.button.mode, kModeReservedClean);
            EXPECT_EQ(t.m.reservations.clean, Running);
        } else {
            EXPECT_TRUE(t.Waiting()) << "its minute is over";
            EXPECT_EQ(t.m.ingredients.water, 800);
        }
    }
}

// Random state files, extremes and values outside every domain included, short, empty and
// missing: from every start the machine waits again within 23 ticks (the longest run, a hot
// extraction that grinds, with its heating).
// COFFEE_TRIPLES sets how many sets of files are tried, COFFEE_TRIPLES_SEED replays a seed.
TEST(Recovery, NoSetOfFilesKeepsTheMachineFromWaitingAgain) {
    const unsigned seed = EnvNumber("COFFEE_TRIPLES_SEED", std::random_device{}());
    const unsigned triples = EnvNumber("COFFEE_TRIPLES", 20000);
    std::mt19937 random(seed);
    const int32_t interesting[] = {0,         1,   2,   3,          4,
                                   5,         7,   -1,  9,          10,
                                   50,        99,  100, 200,        250,
                                   300,       499, 500, 800,        1000,
                                   -50,       12,  34,  2147483647, -2147483647 - 1,
                                   2147483600};
    auto number = [&]() -> std::string {
        switch (random() % 4) {
            case 0: return std::to_string(static_cast<int32_t>(random()));
            case 1: return std::to_string(static_cast<int32_t>(random() % 1200) - 100);
            default: return std::to_string(interesting[random() % std::size(interesting)]);
        }
    };
    // Modes, flags and the basket mostly hold small values, so that many files record a run.
    auto field = [&](bool small) -> std::string {
        if (small && random() % 4 != 0) return std::to_string(random() % 6);
        return number();
    };
    auto file = [&](int fields, int smallFields) -> std::optional<std::string> {
        int shape = static_cast<int>(random() % 10);
        if (shape == 0) return std::nullopt;
        if (shape == 1) return std::string();
        int count = shape == 2 ? static_cast<int>(random() % fields) : fields;
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + field(i < smallFields);
        if (shape == 3) text += " x";
        return text;
    };
    unsigned runs = 0;
    unsigned lockUps = 0;
    for (unsigned trial = 0; trial < triples; ++trial) {
        StateFileTexts files{file(9, 2), file(3, 0), file(7, 5)};
        Restart restart(files);
        int waitsAt = restart.TicksUntilWaiting(24);
        const ButtonDetectionData& button = restart.t.m.button;
        if (button.cleanHour == kStart.tm_hour || button.extractHour == kStart.tm_hour) {
            // A reservation due at the simulated minute may start a fresh run after the first.
            waitsAt = waitsAt != 0 ? waitsAt : restart.TicksUntilWaiting(48);
        }
        if (waitsAt > 1) ++runs;
        if (waitsAt == 0) ++lockUps;
        if (waitsAt == 0 && lockUps <= 5) {
            ADD_FAILURE() << "seed " << seed << ", trial " << trial << ": "
                          << files.button.value_or("(none)") << " / "
                          << files.ingredients.value_or("(none)") << " / "
                          << files.backup.value_or("(none)") << ": still running";
        }
    }
    std::printf("triples: seed %u, %u triples, %u ran before waiting, %u lock-ups\n", seed, triples,
                runs, lockUps);
    EXPECT_EQ(lockUps, 0u) << "seed " << seed;
}

}  // namespace
