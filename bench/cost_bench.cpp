// make bench: what the simulator costs, measured on the real clock beside the minimal reference
// loop (bench/reference_loop.cpp), both in 33x50 pseudo-terminals at the same time: a minute
// idle, and a minute in which a hot extraction and then a cleaning run. Prints one table per
// minute, each figure beside the reference's with their ratio, and the targets it meets.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "traced_run.h"

namespace {

namespace fs = std::filesystem;
using cost::Chunk;
using cost::ProcessReading;
using cost::TracedRun;

constexpr const char* kClockLabel = "현재 시간 ";
constexpr const char* kWaitingWord = "현재 상태 대기중";

// A minute, or the seconds COFFEE_BENCH_SECONDS gives for a quick look.
double WindowSeconds() {
    const char* given = std::getenv("COFFEE_BENCH_SECONDS");
    return given != nullptr ? std::strtod(given, nullptr) : 60.0;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The figures of one program over the window.
struct Figures {
    double cpuPercent = 0;
    double terminalBytesPerSecond = 0;
    double lagMedianMs = -1;
    double lagMaxMs = -1;
    int secondsWithTick = 0;
    int seconds = 0;
    double peakRssKiB = 0;
    double replacementsPerMinute = 0;
    double fsyncsPerMinute = 0;
    double storageBytesPerMinute = 0;
};

// The tick lag of each whole second of the window: from the change of the second to the
// first output of that second, for the seconds whose output shows the clock.
Figures Measure(const TracedRun& run, double from, double to, const ProcessReading& start,
                const ProcessReading& end) {
    Figures f;
    const double span = end.at - start.at;
    const double perMinute = 60.0 / span;
    f.cpuPercent = 100.0 * (end.cpuSeconds - start.cpuSeconds) / span;
    f.peakRssKiB = static_cast<double>(end.peakRssKiB);
    f.replacementsPerMinute = run.Renames(from, to) * perMinute;
    f.fsyncsPerMinute = run.Fsyncs(from, to) * perMinute;
    f.storageBytesPerMinute =
        static_cast<double>(end.storageBytes - start.storageBytes) * perMinute;
    std::vector<double> lags;
    std::size_t bytes = 0;
    for (long s = static_cast<long>(from); s + 1 <= static_cast<long>(to); ++s) {
        ++f.seconds;
        std::string text;
        double first = -1;
        for (const Chunk& chunk : run.Chunks()) {
            if (chunk.at < static_cast<double>(s) || chunk.at >= static_cast<double>(s + 1))
                continue;
            if (first < 0) first = (chunk.at - static_cast<double>(s)) * 1000;
            text += chunk.bytes;
        }
        bytes += text.size();
        if (text.find(kClockLabel) == std::string::npos) continue;
        ++f.secondsWithTick;
        lags.push_back(first);
    }
    f.terminalBytesPerSecond = f.seconds > 0 ? static_cast<double>(bytes) / f.seconds : 0;
    f.lagMedianMs = Median(lags);
    f.lagMaxMs = lags.empty() ? -1 : *std::max_element(lags.begin(), lags.end());
    return f;
}

// Reads both terminals until the given moment, calling `step` after each read.
template <typename Step>
void PumpUntil(TracedRun& a, TracedRun& b, double until, Step step) {
    for (double now = cost::RealNow(); now < until; now = cost::RealNow()) {
        pollfd fds[] = {{a.Master(), POLLIN, 0}, {b.Master(), POLLIN, 0}};
        poll(fds, 2, std::max(1, static_cast<int>((until - now) * 1000)));
        a.ReadAvailable();
        b.ReadAvailable();
        step();
    }
}

std::string Ratio(double value, double reference) {
    if (reference == 0) return value == 0 ? "=" : "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / reference);
    return text;
}

struct Row {
    const char* measure;
    double value;
    double reference;
    const char* format;
    std::string target;  // "" none; else "met: ..." or "MISSED: ..."
};

std::string Target(bool met, const char* what) {
    return std::string(met ? "met: " : "MISSED: ") + what;
}

void PrintTable(const char* title, const Figures& sim, const Figures& ref, bool idle) {
    std::printf(
        "\n%s\n\n| measure | coffee-sim | reference loop | ratio | target "
        "|\n|---|---|---|---|---|\n",
        title);
    const Row rows[] = {
        {"CPU, % of one core", sim.cpuPercent, ref.cpuPercent, "%.4f",
         idle ? Target(sim.cpuPercent <= 1.3 * ref.cpuPercent, "at most 1.3x the reference") : ""},
        {"bytes to the terminal per second", sim.terminalBytesPerSecond, ref.terminalBytesPerSecond,
         "%.0f", ""},
        {"seconds with a tick, of the window's", static_cast<double>(sim.secondsWithTick),
         static_cast<double>(ref.secondsWithTick), "%.0f",
         Target(sim.secondsWithTick == sim.seconds, "every one")},
        {"tick lag median, ms after the second changes", sim.lagMedianMs, ref.lagMedianMs, "%.3f",
         idle ? Target(sim.lagMedianMs <= ref.lagMedianMs + 0.5,
                       "at most 0.5 ms above the reference")
              : ""},
        {"tick lag max, ms", sim.lagMaxMs, ref.lagMaxMs, "%.3f", ""},
        {"peak resident memory (VmHWM), KiB", sim.peakRssKiB, ref.peakRssKiB, "%.0f",
         Target(sim.peakRssKiB <= 4096, "at most 4 MiB")},
        {"state-file replacements per minute", sim.replacementsPerMinute, ref.replacementsPerMinute,
         "%.1f", idle ? Target(sim.replacementsPerMinute == 0, "0") : ""},
        {"fsyncs per minute", sim.fsyncsPerMinute, ref.fsyncsPerMinute, "%.1f",
         idle ? Target(sim.fsyncsPerMinute == 0, "0") : ""},
        {"storage bytes written per minute", sim.storageBytesPerMinute, ref.storageBytesPerMinute,
         "%.0f", idle ? Target(sim.storageBytesPerMinute == 0, "0") : ""},
    };
    for (const Row& row : rows) {
        char value[32];
        char reference[32];
        std::snprintf(value, sizeof value, row.format, row.value);
        std::snprintf(reference, sizeof reference, row.format, row.reference);
        std::printf("| %s | %s | %s | %s | %s |\n", row.measure, value, reference,
                    Ratio(row.value, row.reference).c_str(), row.target.c_str());
    }
}

// One minute of both programs side by side. Busy: a hot 200 ml extraction is asked for as the
// window opens, and a cleaning as soon as the extraction has ended.
void RunMinute(const std::string& binary, const std::string& reference, const fs::path& root,
               bool busy) {
    const fs::path simDir = root / (busy ? "busy" : "idle");
    const fs::path refDir = root / (busy ? "busy-reference" : "idle-reference");
    fs::create_directories(simDir);
    fs::create_directories(refDir);
    if (busy) std::ofstream(simDir / "IngredientSensingData.txt") << "1000 100 0";

    TracedRun sim({binary}, simDir, root / (busy ? "busy.strace" : "idle.strace"));
    // The reference writes frames of the size of the simulator's ticks: learned from its
    // second and third ticks, which follow the start-up writes.
    std::size_t frameBytes = 0;
    {
        const double deadline = cost::RealNow() + 10;
        while (cost::RealNow() < deadline) {
            pollfd fd{sim.Master(), POLLIN, 0};
            poll(&fd, 1, 100);
            sim.ReadAvailable();
            const std::string all = sim.OutputSince(0);
            if (Count(all, kClockLabel) < 4) continue;
            std::size_t second = 0;
            for (int n = 0; n < 2; ++n) second = all.find(kClockLabel, second + 1);
            const std::size_t third = all.find(kClockLabel, second + 1);
            frameBytes = third - second;
            break;
        }
    }
    if (frameBytes == 0) {
        std::fprintf(stderr, "the simulator showed no ticks\n");
        std::exit(1);
    }
    TracedRun ref({reference, std::to_string(frameBytes)}, refDir,
                  root / (busy ? "busy-reference.strace" : "idle-reference.strace"));
    const double from = std::ceil(cost::RealNow() + 1.5);
    PumpUntil(sim, ref, from, [] {});
    const ProcessReading simStart = sim.Read();
    const ProcessReading refStart = ref.Read();
    const double to = from + WindowSeconds();

    enum class Stage {
        AskExtraction,
        Extracting,
        Cleaning,
        Done
    } stage = busy ? Stage::AskExtraction : Stage::Done;
    std::size_t seen = sim.Chunks().size();
    bool running = false;
    PumpUntil(sim, ref, to, [&] {
        if (stage == Stage::Done) return;
        if (stage == Stage::AskExtraction) {
            sim.Send("E");
            stage = Stage::Extracting;
            return;
        }
        const std::string fresh = sim.OutputSince(seen);
        seen = sim.Chunks().size();
        if (Count(fresh, "현재 상태 ") == 0) return;
        const bool waiting = fresh.rfind(kWaitingWord) != std::string::npos &&
                             fresh.rfind(kWaitingWord) == fresh.rfind("현재 상태 ");
        if (!waiting) running = true;
        if (waiting && running) {
            running = false;
            if (stage == Stage::Extracting) {
                sim.Send("C");
                stage = Stage::Cleaning;
            } else {
                stage = Stage::Done;
            }
        }
    });
    const ProcessReading simEnd = sim.Read();
    const ProcessReading refEnd = ref.Read();
    const Figures simFigures = Measure(sim, from, to, simStart, simEnd);
    const Figures refFigures = Measure(ref, from, to, refStart, refEnd);
    if (busy && stage != Stage::Done)
        std::fprintf(stderr, "the runs did not both end within the minute\n");
    PrintTable(busy ? "A minute with a hot 200 ml extraction and a cleaning:"
                    : "A minute idle, after the first two ticks:",
               simFigures, refFigures, !busy);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s COFFEE-SIM REFERENCE-LOOP\n", argv[0]);
        return 2;
    }
    // Absolute, since the programs start in other directories.
    const std::string binary = fs::absolute(argv[1]).string();
    const std::string reference = fs::absolute(argv[2]).string();
    // The state files go where the operator's would: a scratch folder in the current directory.
    char pattern[] = "coffee-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = fs::absolute(pattern);
    std::printf(
        "%s beside %s, real clock, 33x50 pseudo-terminals, %ld processors; "
        "renames and fsyncs counted by strace --seccomp-bpf.\n",
        binary.c_str(), reference.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
    RunMinute(binary, reference, root, false);
    std::fflush(stdout);
    RunMinute(binary, reference, root, true);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
