// Deaths at chosen instants, each restarted from the files it left: the runs made and the
// levels they end at are those of the machine that did not die, but for what is named: a loss,
// or a reservation whose run ended before the death, which no file remembers and which runs
// again when the restart falls in its minute.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "crash_world.h"

namespace {

using crash::Key;
using crash::Observed;
using crash::RunMade;
using crash::World;

constexpr int At(int hour, int minute, int second) { return hour * 3600 + minute * 60 + second; }

struct CrashCase {
    const char* name = "";
    StateFileTexts files;  // at the first start; with no death, the files a death left
    int start = 0;         // the first tick's second
    std::vector<Key> keys{};
    int killedAt = 0;     // the tick in which the process dies; 0: the files are what it left
    int renamesMade = 0;  // of that tick's renames, before it dies (INT_MAX: all, between ticks)
    int restart = 0;      // the restarted process's first tick
    std::vector<Key> keysAfter{};  // pressed in the restarted process
    std::vector<RunMade> runs{};
    IngredientSensingData levels;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

constexpr RunMade kHot200{2, RunOrigin::FrontPanel};
constexpr RunMade kCold100{4, RunOrigin::FrontPanel};
constexpr RunMade kReservedCold100{4, RunOrigin::ExtractReservation};
constexpr RunMade kCleaning{kCodeCleaning, RunOrigin::FrontPanel};
constexpr RunMade kReservedCleaning{kCodeCleaning, RunOrigin::CleanReservation};

const CrashCase kCases[] = {
    // A hot run that heats when the process dies is made after the restart, from its first
    // heating step. The reservation of 10:00 fires once it has ended, still in its minute, and
    // is refused for the spent basket it leaves, as it would be without the death.
    {.name = "HotCupHeatingAtTheDeathIsMade",
     .files = {"0 0 200 -1 -1 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 50),
     .keys = {{At(9, 59, 54), 'E'}},
     .killedAt = At(10, 0, 1),
     .renamesMade = INT_MAX,
     .restart = At(10, 0, 10),
     .runs = {kHot200},
     .levels = {.water = 800, .beans = 90, .powder = 2}},
    // The same death: once the basket is emptied, the reserved cup is made in its minute.
    {.name = "ReservedCupDueWhileTheRestartedHotCupHeatsIsMadeAfterIt",
     .files = {"0 0 200 -1 -1 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 50),
     .keys = {{At(9, 59, 54), 'E'}},
     .killedAt = At(10, 0, 1),
     .renamesMade = INT_MAX,
     .restart = At(10, 0, 10),
     .keysAfter = {{At(10, 0, 40), 'D'}},
     .runs = {kHot200, kReservedCold100},
     .levels = {.water = 700, .beans = 80, .powder = 2}},
    // A waiting machine started inside the cleaning reservation's minute: the second tick,
    // 10:00:11, fires it.
    {.name = "ReservationWhoseMinuteIsOnTheClockAtTheStartRunsAtTheSecondTick",
     .files = {"0 0 200 10 0 -1 -1 -1 -1", "800 0 0", "0 0 0 0 0 0 0"},
     .restart = At(10, 0, 10),
     .runs = {kReservedCleaning},
     .levels = {.water = 300, .beans = 0}},
    // A cold 100 ml front-panel run that began at 09:59:55, its process ended right after its
    // last step's ingredient file: the run is over, and the cleaning of 10:00 runs.
    {.name = "FrontPanelRunThatHadEndedLetsTheReservationOfItsMinuteRun",
     .files = {"1 1 100 10 0 -1 -1 -1 -1", "900 90 2", "1 0 0 1 0 1000 100"},
     .restart = At(10, 0, 8),
     .runs = {kReservedCleaning},
     .levels = {.water = 400, .beans = 90, .powder = 2}},
    // One rename earlier the run takes its last step after the restart, then the cleaning runs.
    {.name = "FrontPanelRunOneStepFromItsEndLetsTheReservationRunAfterIt",
     .files = {"1 1 100 10 0 -1 -1 -1 -1", "910 90 1", "1 0 0 1 0 1000 100"},
     .restart = At(10, 0, 8),
     .runs = {kCold100, kReservedCleaning},
     .levels = {.water = 400, .beans = 90, .powder = 2}},
    // Both reserved for 10:00: the cleaning resumes as itself, and the extraction runs after it.
    {.name = "ReservedCleaningResumedInItsMinuteIsFollowedByTheExtractionOfIt",
     .files = {"4 0 200 10 0 10 0 1 100", "600 100 0", "0 0 0 0 1 1000 0"},
     .restart = At(10, 0, 8),
     .runs = {kReservedCleaning, kReservedCold100},
     .levels = {.water = 400, .beans = 90, .powder = 2}},
    // Both reserved for 10:00, the process killed at the first rename of the tick that fires
    // the cleaning, before the button file names it: both run after the restart.
    {.name = "BothReservationsRunAfterADeathAtTheFirstRenameOfTheirMinute",
     .files = {"0 0 200 10 0 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 55),
     .killedAt = At(10, 0, 0),
     .renamesMade = 0,
     .restart = At(10, 0, 1),
     .runs = {kReservedCleaning, kReservedCold100},
     .levels = {.water = 400, .beans = 90, .powder = 2}},
    // Killed once the button file names the cleaning: it starts again as the reservation's.
    {.name = "BothReservationsRunAfterADeathOnceTheButtonFileNamedTheFirst",
     .files = {"0 0 200 10 0 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 55),
     .killedAt = At(10, 0, 0),
     .renamesMade = 1,
     .restart = At(10, 0, 1),
     .runs = {kReservedCleaning, kReservedCold100},
     .levels = {.water = 400, .beans = 90, .powder = 2}},
    // The reserved cleaning's last step reached the ingredient file, and the process ended
    // before the button file's mode 0: the files still name the run, which is over, and its
    // reservation is not fired again for it, though 500 ml are left.
    {.name = "ReservedCleaningEndedInTheIngredientFileOnlyIsNotRunAgain",
     .files = {"4 0 200 10 0 -1 -1 -1 -1", "500 0 0", "0 0 0 0 1 1000 0"},
     .restart = At(10, 0, 20),
     .runs = {},
     .levels = {.water = 500, .beans = 0}},
    // The reserved cleaning ended at 10:00:09 and the process later in the minute: no file
    // says that it ran, and restarted in its minute it runs again.
    {.name = "ReservationWhoseRunEndedBeforeTheDeathRunsAgainInItsMinute",
     .files = {"0 0 200 10 0 -1 -1 -1 -1", "1000 0 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 58),
     .killedAt = At(10, 0, 20),
     .renamesMade = INT_MAX,
     .restart = At(10, 0, 30),
     .runs = {kReservedCleaning, kReservedCleaning},
     .levels = {.water = 0, .beans = 0}},
    // A front-panel cleaning under way in the cleaning reservation's minute is resumed as itself,
    // and the reservation runs after it.
    {.name = "FrontPanelCleaningIsNotTakenForTheReservedOne",
     .files = {"0 0 200 10 0 -1 -1 -1 -1", "1000 0 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 50),
     .keys = {{At(9, 59, 55), 'C'}},
     .killedAt = At(10, 0, 2),
     .renamesMade = INT_MAX,
     .restart = At(10, 0, 4),
     .runs = {kCleaning, kReservedCleaning},
     .levels = {.water = 0, .beans = 0}},
    // The reserved cold 100 ml run fires over a pending E for cold 300 ml; the process dies right
    // after the button file names it, before the progress file records it.
    {.name = "ReservedRunNamedByTheButtonFileOnlyStartsWithItsOwnCupSize",
     .files = {"0 1 300 -1 -1 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 55),
     .keys = {{At(10, 0, 0), 'E'}},
     .killedAt = At(10, 0, 0),
     .renamesMade = 1,
     .restart = At(10, 0, 3),
     .runs = {kReservedCold100},
     .levels = {.water = 900, .beans = 90, .powder = 2}},
    {.name = "ReservedRunRecordedATickBeforeTheDeathGoesOnWithItsOwnCupSize",
     .files = {"0 1 300 -1 -1 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 55),
     .keys = {{At(10, 0, 0), 'E'}},
     .killedAt = At(10, 0, 1),
     .renamesMade = INT_MAX,
     .restart = At(10, 0, 3),
     .runs = {kReservedCold100},
     .levels = {.water = 900, .beans = 90, .powder = 2}},
    // 500 ml put in and E in the same second; the process dies after the progress file
    // recorded the run and before the ingredient file took its first step: the supply moved
    // first, so the run starts again from the levels it recorded.
    {.name = "SupplyTypedWithEIsCountedBeforeTheRunDrawsFromIt",
     .files = {"0 1 100 -1 -1 -1 -1 -1 -1", "0 0 1", "0 0 0 0 0 0 0"},
     .start = At(10, 0, 0),
     .keys = {{At(10, 0, 3), 'S', 1, 500}, {At(10, 0, 3), 'E'}},
     .killedAt = At(10, 0, 3),
     .renamesMade = 3,
     .restart = At(10, 0, 4),
     .runs = {kCold100},
     .levels = {.water = 400, .beans = 0, .powder = 2}},
    // Killed once only the supply had reached the files: the request typed with it is lost.
    {.name = "RequestTypedSinceTheLastTickMayBeLostTheSupplySavedBeforeItIsNot",
     .files = {"0 1 100 -1 -1 -1 -1 -1 -1", "0 0 1", "0 0 0 0 0 0 0"},
     .start = At(10, 0, 0),
     .keys = {{At(10, 0, 3), 'S', 1, 500}, {At(10, 0, 3), 'E'}},
     .killedAt = At(10, 0, 3),
     .renamesMade = 1,
     .restart = At(10, 0, 4),
     .runs = {},
     .levels = {.water = 500, .beans = 0, .powder = 1}},
};

class CrashCases : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashCases, EachDeathRestartsIntoTheRunsItShould) {
    const CrashCase& c = GetParam();
    World w;
    w.disk.files = c.files;
    Observed o;
    std::size_t next = 0;
    for (int second = c.start; c.killedAt != 0 && second <= c.killedAt; ++second) {
        for (; next < c.keys.size() && c.keys[next].second == second; ++next) {
            crash::Press(c.keys[next], w.m);
        }
        crash::Tick(w, second, o, second == c.killedAt ? c.renamesMade : INT_MAX);
    }
    World again;
    again.disk = w.disk;
    crash::RunWorld(again, c.restart, c.keysAfter, o);
    EXPECT_EQ(o.breach, "");
    ASSERT_EQ(o.runs.size(), c.runs.size());
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
        EXPECT_EQ(o.runs[i].code, c.runs[i].code) << "run " << i;
        EXPECT_EQ(o.runs[i].origin, c.runs[i].origin) << "run " << i;
    }
    EXPECT_EQ(o.levels, c.levels);
}

INSTANTIATE_TEST_SUITE_P(Deaths, CrashCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
