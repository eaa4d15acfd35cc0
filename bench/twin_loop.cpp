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
#include <sys/inotify.h>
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
    ReadKept,    // pread(FD, .., 4097, 0): the file's descriptor, kept open since the start
    WriteFrame,  // write(1, FRAME, SIZE)
    SetTimer,    // timerfd_settime(TIMER, 0, {0, to just past the next second}, NULL)
    Wait,        // poll([{0, POLLIN}, {WAKE, POLLIN}, {WATCH, POLLIN}, {TIMER, POLLIN}], 4, -1)
};

struct Row {
    Call call;
    const char* file = nullptr;
};

// One waiting second of coffee-sim, from the wake to the next wait.
// clang-format off
const Row kWaitingTick[] = {
    // The two file controllers' looks, whose bytes also tell the save that nothing needs
    // writing, then the progress file read for the same decision: each through the descriptor
    // the program keeps while the directory watch tells of no change to the names.
    {Call::ReadKept, kButtonFile}, {Call::ReadKept, kIngredientFile}, {Call::ReadKept, kBackUpFile},
    // The frame and the wait for the next second, the directory watch's descriptor beside the keys.
    {Call::WriteFrame}, {Call::SetTimer}, {Call::Wait},
};
// clang-format on

// The state files' names, and the descriptors the twin keeps them open by, in one order.
constexpr const char* kFiles[] = {kButtonFile, kIngredientFile, kBackUpFile};

struct Twin {
    int timer = -1;
    int wake = -1;   // the read end of a pipe no one writes, as the program's redraw wake
    int watch = -1;  // an inotify descriptor watching the directory, as the program's
    int kept[3] = {-1, -1, -1};
    std::string frame;
    char buffer[4097]{};
};

int KeptOf(const Twin& t, const char* file) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (kFiles[i] == file) return t.kept[i];
    }
    return -1;
}

// The program's deadline: just past the next change of the calendar clock's second.
long NanosToNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return 1000000000L - now.tv_nsec + 10000;
}

void Make(Twin& t, const Row& row) {
    switch (row.call) {
        case Call::ReadKept:  // a byte more than a small file may hold, from its start
            (void)!pread(KeptOf(t, row.file), t.buffer, sizeof t.buffer, 0);
            break;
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
            pollfd watched[4] = {{STDIN_FILENO, POLLIN, 0},
                                 {t.wake, POLLIN, 0},
                                 {t.watch, POLLIN, 0},
                                 {t.timer, POLLIN, 0}};
            poll(watched, 4, -1);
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
    t.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (t.watch < 0 ||
        inotify_add_watch(t.watch, ".",
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        return 1;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        t.kept[i] = open(kFiles[i], O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (t.kept[i] < 0) return 1;
    }
    for (;;) {
        for (const Row& row : kWaitingTick) Make(t, row);
    }
}
