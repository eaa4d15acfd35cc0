// A waiting machine's tick allocates nothing: the step fills the outcome the last tick left and
// the frame is formatted into the string the last frame used. This program replaces the
// allocation functions with counting ones, so it is a build of its own, apart from the unit
// tests (whose sanitizers keep their own allocator).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>

#include "control/machine.h"
#include "control/step.h"
#include "control/tick.h"
#include "state/records.h"

#include "scratch_dir.h"

// The one count the replaced allocation functions keep; plain, as nothing here runs in more
// than one thread while it is read.
namespace {
long g_allocations = 0;

void* Allocate(std::size_t size) {
    ++g_allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*unused*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*unused*/) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept { std::free(block); }

namespace {

struct WaitingCase {
    const char* name;
    ControllerRecords records;
};

// Waiting machines with the panels a waiting machine can show: defaults, full levels with both
// reservations set (for minutes the ticks do not reach), levels and settings that a hand-edited
// file left out of their domains.
ControllerRecords Waiting(ButtonDetectionData button, IngredientSensingData ingredients) {
    ControllerRecords r;
    r.button = button;
    r.ingredients = ingredients;
    r.firstTick = 0;
    return r;
}

const WaitingCase kCases[] = {
    {"defaults", Waiting({}, {})},
    {"fullWithReservations", Waiting({0, 1, 300, 7, 30, 6, 5, 0, 100}, {1000, 100, 1})},
    {"outOfDomain",
     Waiting({0, 7, -2147483647 - 1, 99, -5, 24, 60, 3, 250}, {-2147483647 - 1, 2147483647, 9})},
};

// The tick time of the n-th second of a day.
std::tm Second(int n) {
    std::tm t{};
    t.tm_hour = n / 3600 % 24;
    t.tm_min = n / 60 % 60;
    t.tm_sec = n % 60;
    return t;
}

TEST(WaitingTick, TheStepAndTheFrameAllocateNothingOnceTheLastTicksAreKept) {
    for (const WaitingCase& c : kCases) {
        TickBuffers kept;
        ControllerRecords records = c.records;
        TickInput input;
        // The first tick fills the empty buffers; the count shows it sees the step and frame.
        const long before = g_allocations;
        input.tickTime = Second(0);
        ControllerTick(input, records, kept.outcome);
        FormatTickFrame(input.tickTime, kept.outcome.plan.warning, kept.outcome.records,
                        kept.frame);
        EXPECT_GT(g_allocations, before) << c.name << ": the counting allocator saw nothing";

        records = kept.outcome.records;
        const long fromSecondTick = g_allocations;
        for (int n = 1; n <= 7200; ++n) {  // two hours of ticks, across the hour and the minute
            input.tickTime = Second(86400 - 3600 + n);
            ControllerTick(input, records, kept.outcome);
            records = kept.outcome.records;
            FormatTickFrame(input.tickTime, kept.outcome.plan.warning, records, kept.frame);
        }
        EXPECT_EQ(g_allocations - fromSecondTick, 0) << c.name;
        EXPECT_EQ(records.backup, BackUpData{}) << c.name << ": the machine went on waiting";
        EXPECT_EQ(kept.outcome.plan.writes.size(), 3u) << c.name;
    }
}

// The whole tick the program runs, in a directory of its own: the files' looks, the step, the
// byte comparison that finds nothing to write, and the frame. Its output goes to a file.
TEST(WaitingTick, TheWholeTickOverRealFilesAllocatesNothingOnceTheFirstTicksAreDone) {
    const bench::ScratchDir scratch("coffee-alloc");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path);
    std::fflush(stdout);
    const int screen = dup(STDOUT_FILENO);
    // A file of the test's own takes the frames, never a system device.
    const bench::ScratchDir screenDir("coffee-alloc-screen");
    const std::string screenFile = (screenDir.path / "frames").string();
    const int nowhere = open(screenFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(nowhere, 0);
    dup2(nowhere, STDOUT_FILENO);

    Machine machine;
    TickBuffers kept;
    machine.tickMark = 1000000;
    for (int tick = 0; tick < 3; ++tick, ++machine.tickMark) RunTick(machine, kept);
    const long before = g_allocations;
    for (int tick = 0; tick < 120; ++tick) {
        machine.tickMark = 1000003 + tick;  // a tick a second, whatever the clock says
        RunTick(machine, kept);
    }
    const long allocated = g_allocations - before;

    std::fflush(stdout);
    dup2(screen, STDOUT_FILENO);
    close(screen);
    close(nowhere);
    std::filesystem::current_path(previous);
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(machine.backup, BackUpData{}) << "the machine went on waiting";
}

}  // namespace
