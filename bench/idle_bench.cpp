// The idle cost of the simulator: runs the built program for ten seconds in a 33x50
// pseudo-terminal on the real clock with no keys, and prints one table of its CPU time, the
// bytes it writes to the terminal and how soon after each change of the second its tick arrives.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kRunSeconds = 10.0;
constexpr const char* kClockLabel = "현재 시간 ";

struct Chunk {
    double at;  // calendar seconds, as CLOCK_REALTIME reads them
    std::string bytes;
};

double RealNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One second of the run: what arrived in it, and how long after the second began.
struct Second {
    long second = 0;
    double lagMs = -1;  // -1: nothing arrived
    std::size_t bytes = 0;
    bool ticked = false;
    bool tickTimeOneBehind = false;
};

// "HH:MM:SS" of the first clock line in the text, as seconds of the day; -1 when none.
long ShownSecondOfDay(const std::string& text) {
    std::size_t at = text.find(kClockLabel);
    if (at == std::string::npos) return -1;
    int h = 0;
    int m = 0;
    int s = 0;
    if (std::sscanf(text.c_str() + at + std::char_traits<char>::length(kClockLabel), "%2d:%2d:%2d", &h, &m, &s) != 3) {
        return -1;
    }
    return h * 3600L + m * 60L + s;
}

long LocalSecondOfDay(long calendarSecond) {
    std::time_t t = calendarSecond;
    std::tm broken{};
    localtime_r(&t, &broken);
    return broken.tm_hour * 3600L + broken.tm_min * 60L + broken.tm_sec;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Groups the output by whole seconds of the clock, leaving out the start-up second and the last,
// which the run only partly covers.
std::vector<Second> BySecond(const std::vector<Chunk>& chunks, double start, double end) {
    std::vector<Second> seconds;
    for (long s = static_cast<long>(start) + 2; s + 1 <= static_cast<long>(end); ++s) {
        Second second;
        second.second = s;
        std::string text;
        for (const Chunk& chunk : chunks) {
            if (chunk.at < static_cast<double>(s) || chunk.at >= static_cast<double>(s + 1)) continue;
            if (second.lagMs < 0) second.lagMs = (chunk.at - static_cast<double>(s)) * 1000;
            second.bytes += chunk.bytes.size();
            text += chunk.bytes;
        }
        const long shown = ShownSecondOfDay(text);
        second.ticked = shown >= 0;
        second.tickTimeOneBehind = shown == LocalSecondOfDay(s - 1);
        seconds.push_back(second);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    // Absolute, since the program starts in another directory.
    const std::string binary = std::filesystem::absolute(argc > 1 ? argv[1] : COFFEE_SIM_PATH).string();
    // The state files go where the operator's would: a scratch folder in the current directory.
    char pattern[] = "coffee-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = std::filesystem::absolute(pattern).string();

    winsize size{};
    size.ws_row = 33;
    size.ws_col = 50;
    int master = -1;
    const double start = RealNow();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        unsetenv("LD_PRELOAD");
        unsetenv("FAKETIME");
        setenv("TERM", "xterm", 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    std::vector<Chunk> chunks;
    const double end = start + kRunSeconds;
    for (double now = RealNow(); now < end; now = RealNow()) {
        pollfd fd{master, POLLIN, 0};
        const int timeoutMs = static_cast<int>((end - now) * 1000) + 1;
        if (poll(&fd, 1, timeoutMs) <= 0) continue;
        char buffer[65536];
        const ssize_t got = read(master, buffer, sizeof buffer);
        const double at = RealNow();
        if (got <= 0) {
            std::fprintf(stderr, "the program ended before the run was over\n");
            break;
        }
        chunks.push_back(Chunk{at, std::string(buffer, static_cast<std::size_t>(got))});
    }
    const double stopped = RealNow();
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    close(master);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    const double cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::vector<Second> seconds = BySecond(chunks, start, stopped);
    std::vector<double> lags;
    std::size_t windowBytes = 0;
    std::size_t largestTick = 0;
    int ticked = 0;
    int oneBehind = 0;
    for (const Second& s : seconds) {
        windowBytes += s.bytes;
        if (!s.ticked) continue;
        ++ticked;
        oneBehind += s.tickTimeOneBehind ? 1 : 0;
        lags.push_back(s.lagMs);
        largestTick = std::max(largestTick, s.bytes);
    }
    const double bytesPerSecond = seconds.empty() ? 0 : static_cast<double>(windowBytes) / static_cast<double>(seconds.size());
    const double lagMax = lags.empty() ? -1 : *std::max_element(lags.begin(), lags.end());

    std::printf("Idle run of %s: %.1f s in a 33x50 terminal, real clock, no keys; %ld processors.\n\n",
                binary.c_str(), stopped - start, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("| measure | value | target |\n|---|---|---|\n");
    std::printf("| CPU time, %% of one core (whole run, start-up included) | %.3f | under 0.3 |\n",
                100.0 * cpuSeconds / (stopped - start));
    std::printf("| bytes written to the terminal per second | %.0f | at most one tick's bytes |\n", bytesPerSecond);
    std::printf("| bytes of the largest tick | %zu | |\n", largestTick);
    std::printf("| seconds with a tick, of seconds measured | %d of %zu | every one |\n", ticked, seconds.size());
    std::printf("| ticks showing the second before the clock's | %d of %d | every one |\n", oneBehind, ticked);
    std::printf("| tick lag after the change of second, median, ms | %.2f | under 3 |\n", Median(lags));
    std::printf("| tick lag after the change of second, max, ms | %.2f | under 20 |\n", lagMax);
    return 0;
}
