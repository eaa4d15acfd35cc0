// The twin of coffee-sim's waiting tick: a loop that makes exactly the system calls the program
// makes in one waiting second, in their order, with the same files, descriptors and frame, and
// nothing else. Its CPU is the floor of a program that waits as coffee-sim does; what coffee-sim
// spends above it is its own work between the calls. The cost bench runs it beside the program.
//
// The table below is one waiting second of the release build as strace showed it (the cost
// bench's --trace prints one; docs/cost.md gives the command), one row per line. When the
// program's waiting tick changes, take a new trace and write its lines here again.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "control/step.h"
#include "state/record_text.h"
#include "state/state_files.h"

namespace {

enum class Call {
    Open,        // openat(AT_FDCWD, FILE, O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC)
    StatOpen,    // newfstatat(FD, "", .., AT_EMPTY_PATH)
    ReadWhole,   // read(FD, .., SIZE + 1), SIZE from the last fstat
    Close,       // close(FD)
    WriteFrame,  // write(1, FRAME, SIZE)
    SetTimer,    // timerfd_settime(TIMER, 0, {0, to just past the next second}, NULL)
    Wait,        // poll([{0, POLLIN}, {WAKE, POLLIN}, {TIMER, POLLIN}], 3, -1)
};

struct Row {
    Call call;
    const char* file = nullptr;
};

// One waiting second of coffee-sim, from the wake to the next wait.
// clang-format off
const Row kWaitingTick[] = {
    // The two file controllers' looks, whose bytes also tell the save that nothing needs
    // writing, then the progress file read for the same decision.
    {Call::Open, kButtonFile}, {Call::StatOpen}, {Call::ReadWhole}, {Call::Close},
    {Call::Open, kIngredientFile}, {Call::StatOpen}, {Call::ReadWhole}, {Call::Close},
    {Call::Open, kBackUpFile}, {Call::StatOpen}, {Call::ReadWhole}, {Call::Close},
    // The frame and the wait for the next second.
    {Call::WriteFrame}, {Call::SetTimer}, {Call::Wait},
};
// clang-format on

struct Twin {
    int timer = -1;
    int wake = -1;  // the read end of a pipe no one writes, as the program's redraw wake
    int fd = -1;
    off_t size = 0;
    std::string frame;
    char buffer[4096]{};
};

// The program's deadline: just past the next change of the calendar clock's second.
long NanosToNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return 1000000000L - now.tv_nsec + 10000;
}

void Make(Twin& t, const Row& row) {
    struct stat seen {};
    switch (row.call) {
        case Call::Open: t.fd = open(row.file, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); break;
        case Call::StatOpen:
            if (fstatat(t.fd, "", &seen, AT_EMPTY_PATH) == 0) t.size = seen.st_size;
            break;
        case Call::ReadWhole:  // a byte more than the file's length, as the program asks
            (void)!read(t.fd, t.buffer,
                        std::min(static_cast<std::size_t>(t.size) + 1, sizeof t.buffer));
            break;
        case Call::Close: close(t.fd); break;
        case Call::WriteFrame: (void)!write(STDOUT_FILENO, t.frame.data(), t.frame.size()); break;
        case Call::SetTimer: {
            const long nanos = NanosToNextSecond();
            itimerspec when{};
            when.it_value.tv_sec = nanos / 1000000000L;
            when.it_value.tv_nsec = nanos % 1000000000L;
            timerfd_settime(t.timer, 0, &when, nullptr);
            break;
        }
        case Call::Wait: {
            pollfd watched[3] = {
                {STDIN_FILENO, POLLIN, 0}, {t.wake, POLLIN, 0}, {t.timer, POLLIN, 0}};
            poll(watched, 3, -1);
            break;
        }
    }
}

void WriteFile(const char* name, const std::string& bytes) {
    if (std::FILE* file = std::fopen(name, "w")) {
        std::fputs(bytes.c_str(), file);
        std::fclose(file);
    }
}

}  // namespace

int main() {
    // The files and the frame of a waiting machine with the default records, as coffee-sim
    // makes them in a directory that had none; the frame's clock stays at the start's second,
    // which changes none of its bytes' kinds or number.
    ControllerRecords records;
    records.firstTick = 0;
    std::string bytes;
    FormatRecordInto(bytes, records.button);
    WriteFile(kButtonFile, bytes);
    FormatRecordInto(bytes, records.ingredients);
    WriteFile(kIngredientFile, bytes);
    FormatRecordInto(bytes, records.backup);
    WriteFile(kBackUpFile, bytes);
    Twin t;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    FormatTickFrame(local, kWarningNone, records, t.frame);
    t.frame.insert(0, "\b-\b");  // the home repaint, then the tick
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
    t.wake = wake[0];
    t.timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (t.timer < 0) return 1;
    for (;;) {
        for (const Row& row : kWaitingTick) Make(t, row);
    }
}
