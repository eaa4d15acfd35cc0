// The floor for any program of this kind: waits in ppoll for the next change of the second on
// CLOCK_REALTIME and writes one frame of a given size, showing the clock as the panel does, and
// nothing else. The cost bench runs it beside the simulator.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    const std::size_t frameBytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 660;
    std::string frame;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Just past the turn, as the simulator's own wait ends.
        timespec wait{0, 1000000000L - now.tv_nsec + 10000};
        if (wait.tv_nsec >= 1000000000L) {
            wait.tv_sec = 1;
            wait.tv_nsec -= 1000000000L;
        }
        ppoll(nullptr, 0, &wait, nullptr);
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        char clock[64];
        std::snprintf(clock, sizeof clock, "\b-\b현재 시간 %02d:%02d:%02d", local.tm_hour,
                      local.tm_min, local.tm_sec);
        frame = clock;
        if (frame.size() < frameBytes) frame.append(frameBytes - frame.size(), ' ');
        if (write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
    }
}
