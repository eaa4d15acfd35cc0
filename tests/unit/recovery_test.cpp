// Start-up recovery: from every set of state files the first tick carries on the run they
// record, or lets the machine wait, and no files can lock it.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <regex>
#include <string>

#include "control/progress.h"
#include "control/resume.h"
#include "control/selection.h"
#include "state/state_files.h"

namespace {

// Files as a restart finds them; nullopt is a missing file.
struct Files {
    std::optional<std::string> button;
    std::optional<std::string> ingredients;
    std::optional<std::string> backup;
};

// The machine ticked over its records alone, as the tick does it, without terminal or files.
struct Simulation {
    Machine m;
    std::tm tickTime{};
    std::vector<TickSave> saves;

    explicit Simulation(const Files& files, int hour = 12, int minute = 34) {
        tickTime.tm_hour = hour;
        tickTime.tm_min = minute;
        // What the first tick's file controllers leave for the load.
        if (files.button) {
            ParseButtonFile(*files.button, m.button);
            MarkLoadedReservation(m.button, m.cleanReservationState, m.extractReservationState);
        }
        if (files.ingredients) ParseIngredientFile(*files.ingredients, m.ingredients);
        if (files.backup) ParseBackUpFile(*files.backup, m.backup);
        ResumeLoadedRun(m.button, m.ingredients, m.backup, m.command, m.cleanReservationState,
                        m.extractReservationState);
        Step();
        m.firstTick = 0;
    }

    void Step() {
        DropRefusedRequest(m.button, m.command);
        saves.push_back(AdvanceRun(m.button, m.command, m.ingredients, m.backup, m.heatTicks,
                                   m.cleanReservationState, m.extractReservationState));
        m.command.warningCode = 0;
    }

    // One tick after the first.
    void Tick() {
        ReArmReservations(tickTime, m.button, m.cleanReservationState, m.extractReservationState);
        ModeHandler(m.button, m.ingredients, m.backup, tickTime, m.command, m.cleanReservationState,
                    m.extractReservationState, 0);
        Step();
    }

    bool Waiting() const { return !RunUnderWay(m.backup) && m.command.executionCode == 0; }

    // Ticks until the machine waits; the number of the tick at whose end it does, or 0.
    int TicksUntilWaiting(int limit) {
        int tick = 1;
        while (!Waiting()) {
            if (tick >= limit) return 0;
            Tick();
            ++tick;
        }
        return tick;
    }
};

struct Case {
    const char* name;
    Files files;
    int32_t firstCode;            // the execution code after the first tick's step
    int waitsAt;                  // the tick at whose end the machine waits again
    IngredientSensingData after;  // the levels then
    int32_t modeAfter;
    int cleanStateAfter;
    int extractStateAfter;
};

// clang-format off
const Case kCases[] = {
    {"cleaning resumed at 800 ml ends at 500 ml on the sixth tick",
     {"2 0 200 -1 -1 -1 -1 -1 -1", "800 50 0", "0 0 0 0 1 1000 0"}, 7, 6, {500, 50, 0}, 0, 0, 0},
    {"hot run cut short during heating starts again and runs its 23 ticks",
     {"1 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"}, 2, 23, {800, 90, 2}, 0, 0, 0},
    {"300 ml extraction resumed at 210 ml ends at 0 ml on the seventh tick",
     {"1 0 300 -1 -1 -1 -1 -1 -1", "210 90 1", "1 2 0 1 0 300 100"}, 3, 7, {0, 90, 2}, 0, 0, 0},
    {"reserved extraction resumed from mode 3 closes its reservation",
     {"3 0 200 -1 -1 12 34 1 100", "500 13 0", "1 0 1 0 0 500 15"}, 4, 13, {400, 5, 2}, 0, 0, 2},
    {"reserved cleaning resumed from mode 4 closes its reservation",
     {"4 0 200 12 34 -1 -1 -1 -1", "750 0 0", "0 0 0 0 1 800 0"}, 7, 9, {300, 0, 0}, 0, 2, 0},
    {"a cleaning recorded under another mode was reserved: mode 4, extraction flags cleared",
     {"0 0 200 12 34 -1 -1 -1 -1", "750 0 0", "1 2 1 1 1 800 0"}, 7, 9, {300, 0, 0}, 0, 2, 0},
    {"an extraction recorded under mode 0 with reserved settings was reserved: mode 3",
     {"0 0 200 -1 -1 12 34 1 100", "500 13 0", "1 0 1 0 0 500 15"}, 4, 13, {400, 5, 2}, 0, 0, 2},
    {"an extraction recorded with no settings that give a code is abandoned",
     {"0 0 200 -1 -1 -1 -1 -1 -1", "500 13 0", "1 0 1 0 0 500 15"}, 0, 1, {500, 13, 0}, 0, 0, 0},
    {"a cleaning whose last step reached the ingredient file only has ended",
     {"2 0 200 -1 -1 -1 -1 -1 -1", "300 0 0", "0 0 0 0 1 800 0"}, 0, 1, {300, 0, 0}, 0, 0, 0},
    {"a reserved cleaning that ended so closes its reservation",
     {"4 0 200 12 34 -1 -1 -1 -1", "300 0 0", "0 0 0 0 1 800 0"}, 0, 1, {300, 0, 0}, 0, 2, 0},
    {"a cleaning that had just ended is not started again",
     {"2 0 200 -1 -1 -1 -1 -1 -1", "300 0 0", "0 0 0 0 0 800 0"}, 0, 1, {300, 0, 0}, 0, 0, 0},
    {"a cold request with no run recorded was served already: dropped",
     {"1 1 100 -1 -1 -1 -1 -1 -1", "400 5 2", "0 0 0 0 0 500 15"}, 0, 1, {400, 5, 2}, 0, 0, 0},
    {"a hot request over spent grounds is dropped, not run for ever",
     {"1 0 200 -1 -1 -1 -1 -1 -1", "800 90 2", "0 0 0 0 0 1000 100"}, 0, 1, {800, 90, 2}, 0, 0, 0},
    {"a dropped reserved request leaves its reservation done until its minute has passed",
     {"3 0 200 -1 -1 12 34 1 100", "400 5 2", "0 0 0 0 0 500 15"}, 0, 1, {400, 5, 2}, 0, 0, 2},
    {"a resumed cleaning above its start level draws 500 ml from the level",
     {"2 0 200 -1 -1 -1 -1 -1 -1", "900 0 0", "0 0 0 0 1 800 0"}, 7, 10, {400, 0, 0}, 0, 0, 0},
    {"a resumed extraction above its start levels draws its cup and 10 g from the levels",
     {"1 1 100 -1 -1 -1 -1 -1 -1", "600 40 0", "1 0 1 0 0 500 15"}, 4, 14, {500, 30, 2}, 0, 0, 0},
    {"mode 1 with a cup size of 250 derives no code and runs nothing",
     {"1 0 250 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"}, 0, 1, {1000, 100, 0}, 1, 0, 0},
    {"mode 5 derives no code and runs nothing",
     {"5 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"}, 0, 1, {1000, 100, 0}, 5, 0, 0},
    {"no files at all: the machine waits with its defaults",
     {std::nullopt, std::nullopt, std::nullopt}, 0, 1, {0, 0, 0}, 0, 0, 0},
    {"a missing progress file with a hot request starts it afresh",
     {"1 0 100 -1 -1 -1 -1 -1 -1", "100 10 0", std::nullopt}, 1, 23, {0, 0, 2}, 0, 0, 0},
    {"extreme levels neither overflow nor lock the machine",
     {"2 0 200 -1 -1 -1 -1 -1 -1", "-2147483648 0 0", "0 0 0 0 1 2147483647 0"}, 0, 1,
     {-2147483647 - 1, 0, 0}, 0, 0, 0},
};
// clang-format on

TEST(Recovery, EachSetOfFilesResumesOrWaitsAsItShould) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Simulation sim(c.files);
        int waitsAt = sim.Waiting() ? 1 : 0;
        if (waitsAt == 0) {
            EXPECT_EQ(sim.m.command.executionCode, c.firstCode);
            waitsAt = sim.TicksUntilWaiting(100);
        }
        EXPECT_EQ(waitsAt, c.waitsAt);
        EXPECT_EQ(sim.m.ingredients, c.after);
        EXPECT_EQ(sim.m.button.mode, c.modeAfter);
        EXPECT_EQ(sim.m.cleanReservationState, c.cleanStateAfter);
        EXPECT_EQ(sim.m.extractReservationState, c.extractStateAfter);
    }
}

TEST(Recovery, HotRunStoppedDuringHeatingSavesOnlyTheIngredientFileUntilItsTenthTick) {
    Simulation sim({"1 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "0 0 0 0 0 0 0"});
    for (int tick = 2; tick <= 10; ++tick) sim.Tick();
    ASSERT_EQ(sim.saves.size(), 10u);
    for (int tick = 1; tick <= 9; ++tick) {
        EXPECT_EQ(sim.saves[tick - 1], TickSave::IngredientsOnly) << "tick " << tick;
    }
    EXPECT_EQ(sim.saves[9], TickSave::BothFiles);
    EXPECT_EQ(sim.m.backup.heating, 2);
    EXPECT_EQ(sim.m.ingredients.beans, 98);  // grinding began on the tenth tick
}

TEST(Recovery, ReservationsFireFromTheSecondTickOnlyAndAreNotRememberedAcrossARestart) {
    // The reservation's run ended before the restart: the files show the machine waiting.
    Simulation sim({"0 0 200 12 34 -1 -1 -1 -1", "800 0 0", "0 0 0 0 0 800 0"});
    EXPECT_TRUE(sim.Waiting()) << "no reservation fires on the first tick";
    sim.Tick();
    EXPECT_EQ(sim.m.command.executionCode, 7) << "it fires on the second";
    EXPECT_EQ(sim.m.button.mode, 4);
    EXPECT_EQ(sim.m.cleanReservationState, kReservationRunning);
}

TEST(Recovery, ALoadedReservedModeMarksItsReservationRunningWhateverTheProgressFileSays) {
    for (const char* backup : {"0 0 0 0 0 0 0", "0 0 0 0 1 800 0", "1 2 0 1 0 500 20"}) {
        Machine m;
        ParseButtonFile("4 0 200 12 34 12 34 0 200", m.button);
        MarkLoadedReservation(m.button, m.cleanReservationState, m.extractReservationState);
        ParseBackUpFile(backup, m.backup);
        EXPECT_EQ(m.cleanReservationState, kReservationRunning) << backup;
        EXPECT_EQ(m.extractReservationState, kReservationArmed) << backup;
    }
    Machine m;
    ParseButtonFile("3 0 200 12 34 12 34 0 200", m.button);
    MarkLoadedReservation(m.button, m.cleanReservationState, m.extractReservationState);
    EXPECT_EQ(m.cleanReservationState, kReservationArmed);
    EXPECT_EQ(m.extractReservationState, kReservationRunning);
}

// Random state files, extremes and values outside every domain included, short, empty and
// missing: from every start the machine waits again within 23 ticks (the longest run, a hot
// extraction that grinds, with its heating), and every record it saves is well-formed.
TEST(Recovery, NoSetOfFilesKeepsTheMachineFromWaitingAgain) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // clang-format off
    const int32_t interesting[] = {0,   1,   2,   3,    4,    5,   7,   -1,  9,  10,
                                   50,  99,  100, 200,  250,  300, 499, 500, 800, 1000,
                                   -50, 12,  34,  2147483647, -2147483647 - 1, 2147483600};
    // clang-format on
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
    const std::regex wellFormed("-?[0-9]+( -?[0-9]+)*");
    int runs = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        Files files{file(9, 2), file(3, 0), file(7, 5)};
        Simulation sim(files);
        int waitsAt = sim.TicksUntilWaiting(24);
        if (sim.m.button.cleanHour == 12 || sim.m.button.extractHour == 12) {
            // A reservation due at the simulated minute may start a fresh run after the first.
            waitsAt = waitsAt != 0 ? waitsAt : sim.TicksUntilWaiting(48);
        }
        ASSERT_NE(waitsAt, 0) << "seed " << seed << ", trial " << trial << ": "
                              << files.button.value_or("(none)") << " / "
                              << files.ingredients.value_or("(none)") << " / "
                              << files.backup.value_or("(none)");
        if (waitsAt > 1) ++runs;
        ASSERT_TRUE(std::regex_match(FormatIngredientFile(sim.m.ingredients), wellFormed));
        ASSERT_TRUE(std::regex_match(FormatBackUpFile(sim.m.backup), wellFormed));
        ASSERT_TRUE(std::regex_match(FormatButtonFile(sim.m.button), wellFormed));
    }
    std::printf("seed %u: 20000 sets of files, %d of them ran before waiting\n", seed, runs);
}

}  // namespace
