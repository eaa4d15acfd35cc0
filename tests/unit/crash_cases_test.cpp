// Deaths at chosen instants, each restarted from the files it left: the runs made and the
// levels they end at are those of the machine that did not die, but for what is named as lost.
#include <gtest/gtest.h>

#include <climits>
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
    StateFileTexts files;
    int start = 0;  // the first tick's second
    std::vector<Key> keys;
    int killedAt = 0;     // the tick in which the process dies
    int renamesMade = 0;  // of that tick's renames, before it dies (INT_MAX: all, between ticks)
    int restart = 0;      // the restarted process's first tick
    std::vector<RunMade> runs;
    IngredientSensingData levels;
};

constexpr RunMade kHot200{2, RunOrigin::FrontPanel};
constexpr RunMade kCold100{4, RunOrigin::FrontPanel};
constexpr RunMade kReservedCold100{4, RunOrigin::ExtractReservation};
constexpr RunMade kCleaning{kCodeCleaning, RunOrigin::FrontPanel};
constexpr RunMade kReservedCleaning{kCodeCleaning, RunOrigin::CleanReservation};

const CrashCase kCases[] = {
    // A hot run that heats when the process dies is made after the restart, from its first
    // heating step. The reservation of 10:00 is lost: its minute had begun when the program
    // started again, and the files cannot say whether it had run in it.
    {.name = "a hot cup heating at the death is made",
     .files = {"0 0 200 -1 -1 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 50),
     .keys = {{At(9, 59, 54), 'E'}},
     .killedAt = At(10, 0, 1),
     .renamesMade = INT_MAX,
     .restart = At(10, 0, 10),
     .runs = {kHot200},
     .levels = {.water = 800, .beans = 90, .powder = 2}},
    // A front-panel cleaning under way in the cleaning reservation's minute is resumed as itself;
    // it began before the minute, so the reservation cannot have run yet, and runs after it.
    {.name = "a front-panel cleaning is not taken for the reserved one",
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
    {.name = "a reserved run named by the button file only starts with its own cup size",
     .files = {"0 1 300 -1 -1 10 0 1 100", "1000 100 0", "0 0 0 0 0 0 0"},
     .start = At(9, 59, 55),
     .keys = {{At(10, 0, 0), 'E'}},
     .killedAt = At(10, 0, 0),
     .renamesMade = 1,
     .restart = At(10, 0, 3),
     .runs = {kReservedCold100},
     .levels = {.water = 900, .beans = 90, .powder = 2}},
    {.name = "a reserved run recorded a tick before the death goes on with its own cup size",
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
    {.name = "a supply typed with E is counted before the run draws from it",
     .files = {"0 1 100 -1 -1 -1 -1 -1 -1", "0 0 1", "0 0 0 0 0 0 0"},
     .start = At(10, 0, 0),
     .keys = {{At(10, 0, 3), 'S', 1, 500}, {At(10, 0, 3), 'E'}},
     .killedAt = At(10, 0, 3),
     .renamesMade = 3,
     .restart = At(10, 0, 4),
     .runs = {kCold100},
     .levels = {.water = 400, .beans = 0, .powder = 2}},
    // Killed once only the supply had reached the files: the request typed with it is lost.
    {.name = "the request typed since the last tick may be lost, the supply saved before it is not",
     .files = {"0 1 100 -1 -1 -1 -1 -1 -1", "0 0 1", "0 0 0 0 0 0 0"},
     .start = At(10, 0, 0),
     .keys = {{At(10, 0, 3), 'S', 1, 500}, {At(10, 0, 3), 'E'}},
     .killedAt = At(10, 0, 3),
     .renamesMade = 1,
     .restart = At(10, 0, 4),
     .runs = {},
     .levels = {.water = 500, .beans = 0, .powder = 1}},
};

TEST(CrashCases, EachDeathRestartsIntoTheRunsItShould) {
    for (const CrashCase& c : kCases) {
        SCOPED_TRACE(c.name);
        World w;
        w.disk.files = c.files;
        Observed o;
        std::size_t next = 0;
        for (int second = c.start; second <= c.killedAt; ++second) {
            for (; next < c.keys.size() && c.keys[next].second == second; ++next) {
                crash::Press(c.keys[next], w.m);
            }
            crash::Tick(w, second, o, second == c.killedAt ? c.renamesMade : INT_MAX);
        }
        World again;
        again.disk = w.disk;
        crash::RunWorld(again, c.restart, {}, o);
        EXPECT_EQ(o.breach, "");
        ASSERT_EQ(o.runs.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(o.runs[i].code, c.runs[i].code) << "run " << i;
            EXPECT_EQ(o.runs[i].origin, c.runs[i].origin) << "run " << i;
        }
        EXPECT_EQ(o.levels, c.levels);
    }
}

}  // namespace
