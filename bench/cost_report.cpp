#include "cost_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace cost {

namespace {

constexpr double kTwinTarget = 1.15;        // idle CPU at most this many times the twin's
constexpr double kReferenceTarget = 1.6;    // and at most this many times the reference's
constexpr double kLagAboveReference = 0.5;  // ms, the idle tick lag median above the reference's
constexpr double kMemoryTarget = 4096;      // KiB

std::string Number(const char* format, double value) {
    if (value < 0) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Range(const char* format, const std::vector<double>& values) {
    if (values.empty()) return "n/a";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Number(format, *low) + "–" + Number(format, *high);
}

// The median and, after it, the lowest and highest of the values.
std::string Spread(const char* format, const std::vector<double>& values) {
    if (values.empty()) return "n/a";
    return Number(format, Median(values)) + " (" + Range(format, values) + ")";
}

std::string Met(bool met, const std::string& what) { return (met ? "met: " : "MISSED: ") + what; }

// One measure of a window: its value for each program, in the window's order.
struct Measure {
    const char* name;
    const char* format;
    double Figures::*field;
};

const Measure kMeasures[] = {
    {"CPU, % of one core", "%.4f", &Figures::cpuPercent},
    {"bytes to the terminal per second", "%.0f", &Figures::terminalBytesPerSecond},
    {"tick lag median, ms after the second changes", "%.3f", &Figures::lagMedianMs},
    {"tick lag max, ms", "%.3f", &Figures::lagMaxMs},
    {"peak resident memory (VmHWM), KiB", "%.0f", &Figures::peakRssKiB},
    {"state-file replacements per minute", "%.1f", &Figures::replacementsPerMinute},
    {"fsyncs per minute", "%.1f", &Figures::fsyncsPerMinute},
    {"storage bytes written per minute", "%.0f", &Figures::storageBytesPerMinute},
};

// A table of the window's programs `shown`, then one ratio column per pair in `ratios` (the
// index of the numerator and of the denominator), then the targets `target` gives per measure.
template <typename Target>
void PrintTable(const Window& w, const std::vector<std::size_t>& shown,
                const std::vector<std::pair<std::size_t, std::size_t>>& ratios, Target target) {
    std::printf("| measure |");
    for (std::size_t k : shown) std::printf(" %s |", w.names[k].c_str());
    for (auto [a, b] : ratios) std::printf(" %s / %s |", w.names[a].c_str(), w.names[b].c_str());
    std::printf(" target |\n|---|");
    for (std::size_t n = 0; n < shown.size() + ratios.size() + 1; ++n) std::printf("---|");
    std::printf("\n");
    auto row = [&](const char* name, const std::vector<std::string>& cells) {
        std::printf("| %s |", name);
        for (const std::string& cell : cells) std::printf(" %s |", cell.c_str());
        std::printf("\n");
    };
    for (const Measure& m : kMeasures) {
        std::vector<std::string> cells;
        for (std::size_t k : shown) cells.push_back(Number(m.format, w.figures[k].*m.field));
        for (auto [a, b] : ratios)
            cells.push_back(Ratio(w.figures[a].*m.field, w.figures[b].*m.field));
        cells.push_back(target(m));
        row(m.name, cells);
        if (m.field != &Figures::cpuPercent) continue;
        // Under the CPU, each copy's, and the ratios minute by minute: how far one window's
        // figures can be trusted.
        if (w.copiesCpu[0].size() > 1) {
            cells.clear();
            for (std::size_t k : shown) cells.push_back(Range("%.4f", w.copiesCpu[k]));
            cells.resize(shown.size() + ratios.size() + 1, "");
            row("CPU of each copy, lowest–highest", cells);
        }
        if (w.seconds <= 60) continue;
        cells.assign(shown.size(), "");
        for (auto [a, b] : ratios) {
            cells.push_back(a == 0 && b >= 1 && b - 1 < w.minuteRatios.size()
                                ? Range("%.2f", w.minuteRatios[b - 1])
                                : "");
        }
        cells.emplace_back("");
        row("CPU ratio minute by minute, lowest–highest", cells);
    }
    std::vector<std::string> cells;
    for (std::size_t k : shown) {
        cells.push_back(std::to_string(w.figures[k].secondsWithTick) + " of " +
                        std::to_string(w.figures[k].seconds));
    }
    cells.resize(shown.size() + ratios.size(), "");
    cells.push_back(Met(w.figures[0].secondsWithTick == w.figures[0].seconds, "every one"));
    row("seconds with a tick", cells);
}

void PrintIdle(const Results& r) {
    const Window& w = r.idle;
    const Figures& sim = w.figures[0];
    const Figures& twin = w.figures[1];
    const Figures& ref = w.figures[2];
    const std::size_t copies = w.copiesCpu[0].size();
    std::printf(
        "\n## Idle\n\n%.0f seconds of a waiting machine, after its first two ticks, each "
        "program in %zu copies at once (a figure is the copies' mean, the lag median the "
        "median of theirs, the maximum and the memory the highest):\n\n",
        w.seconds, copies);
    PrintTable(w, {0, 1, 2}, {{0, 1}, {0, 2}}, [&](const Measure& m) -> std::string {
        if (m.field == &Figures::cpuPercent) {
            const bool twinMet = sim.cpuPercent <= kTwinTarget * twin.cpuPercent;
            const bool refMet = sim.cpuPercent <= kReferenceTarget * ref.cpuPercent;
            return Met(twinMet, "at most 1.15x the twin") + "; " +
                   Met(refMet, "at most 1.6x the reference");
        }
        if (m.field == &Figures::lagMedianMs)
            return Met(sim.lagMedianMs <= ref.lagMedianMs + kLagAboveReference,
                       "at most 0.5 ms above the reference");
        if (m.field == &Figures::peakRssKiB)
            return Met(sim.peakRssKiB <= kMemoryTarget, "at most 4 MiB");
        if (m.field == &Figures::replacementsPerMinute || m.field == &Figures::fsyncsPerMinute ||
            m.field == &Figures::storageBytesPerMinute)
            return Met(sim.*m.field == 0, "0");
        return "";
    });
    std::vector<double> all;
    for (const std::vector<double>& cpu : w.copiesCpu) {
        const auto [low, high] = std::minmax_element(cpu.begin(), cpu.end());
        if (*low > 0) all.push_back(100.0 * (*high - *low) / *low);
    }
    if (copies > 1 && !all.empty()) {
        std::printf(
            "\nCopies of one program differ here by up to %.0f %% in the same window, which is "
            "why each runs in %zu copies and the window is long.\n",
            *std::max_element(all.begin(), all.end()), copies);
    }
}

void PrintBusy(const Results& r) {
    const Window& w = r.busy;
    std::printf("\n## A minute with a hot 200 ml extraction and a cleaning\n\n");
    const std::size_t twin = r.tmpfs ? 2 : 1;
    const std::size_t ref = twin + 1;
    std::vector<std::size_t> shown = {0};
    std::vector<std::pair<std::size_t, std::size_t>> ratios;
    if (r.tmpfs) {
        shown.push_back(1);
        ratios.emplace_back(0, 1);
    }
    shown.insert(shown.end(), {twin, ref});
    ratios.emplace_back(0, ref);
    PrintTable(w, shown, ratios, [&](const Measure& m) -> std::string {
        if (m.field == &Figures::peakRssKiB)
            return Met(w.figures[0].peakRssKiB <= kMemoryTarget, "at most 4 MiB");
        return "";
    });
    if (!r.busyEnded) std::printf("\nThe runs did not both end within the minute.\n");
    if (!r.tmpfs) {
        std::printf("\nNo tmpfs at /dev/shm: the minute ran on the disk only.\n");
        return;
    }
    const Figures& disk = w.figures[0];
    const Figures& memory = w.figures[1];
    const double syncShare = 100.0 * (disk.cpuPercent - memory.cpuPercent) / disk.cpuPercent;
    std::printf(
        "\nThe same minute on tmpfs, where a sync returns at once, takes %s %% of one core "
        "against %s %% on the disk: the disk's syncs account for %.0f %% of a run's CPU, the "
        "program's own work for the rest, %s times the reference's. The tick lag median is %s "
        "ms on tmpfs against %s ms on the disk, its maximum %s ms against %s ms: the frame "
        "waits for the disk only in the ticks whose syncs are slow.\n",
        Number("%.4f", memory.cpuPercent).c_str(), Number("%.4f", disk.cpuPercent).c_str(),
        syncShare, Ratio(memory.cpuPercent, w.figures[ref].cpuPercent).c_str(),
        Number("%.3f", memory.lagMedianMs).c_str(), Number("%.3f", disk.lagMedianMs).c_str(),
        Number("%.3f", memory.lagMaxMs).c_str(), Number("%.3f", disk.lagMaxMs).c_str());
}

void PrintStartUp(const Results& r) {
    const std::size_t starts = r.simStart.toMenuMs.size();
    std::printf(
        "\n## Start-up\n\n%zu starts of each, in a directory that holds its state files, the "
        "median and in brackets the lowest and highest; the twin and the reference have no "
        "menu, and the reference's first frame waits, as coffee-sim's first panel does, for "
        "the next change of the second:\n\n",
        starts);
    std::printf("| measure | coffee-sim | twin | reference |\n|---|---|---|---|\n");
    std::printf("| exec to the menu, ms | %s | | |\n", Spread("%.1f", r.simStart.toMenuMs).c_str());
    std::printf("| exec to the first panel (twin, reference: frame), ms | %s | %s | %s |\n",
                Spread("%.1f", r.simStart.toFirstTickMs).c_str(),
                Spread("%.1f", r.twinStart.toFirstTickMs).c_str(),
                Spread("%.1f", r.referenceStart.toFirstTickMs).c_str());
    std::printf(
        "| the first panel (reference: frame) after the second's change, ms | %s | | %s |\n",
        Spread("%.2f", r.simStart.afterTurnMs).c_str(),
        Spread("%.2f", r.referenceStart.afterTurnMs).c_str());
    std::printf("| peak resident memory (VmHWM) at it, KiB | %s | %s | %s |\n",
                Spread("%.0f", r.simStart.peakRssKiB).c_str(),
                Spread("%.0f", r.twinStart.peakRssKiB).c_str(),
                Spread("%.0f", r.referenceStart.peakRssKiB).c_str());
}

void PrintAccount(const Results& r) {
    const Window& w = r.idle;
    const double sim = w.figures[0].cpuPercent;
    const double twin = w.figures[1].cpuPercent;
    const double ref = w.figures[2].cpuPercent;
    std::printf(
        "\n## Where the idle CPU goes\n\n"
        "- The reference makes two system calls a second (a `ppoll` and a `write`) and spends "
        "%s %% of one core: the waking itself and the terminal's handling of one frame.\n"
        "- The twin makes the %zu calls of coffee-sim's waiting second and nothing else, and "
        "spends %s times the reference: %.0f %% of coffee-sim's idle CPU is the cost of those "
        "calls and the wake.\n"
        "- coffee-sim spends %s times the twin: %.0f %% of its idle CPU is its own work between "
        "the calls (the step over the records, the panel's and the files' formatting, the "
        "plan, the comparison of the files' bytes with the plan's).\n",
        Number("%.4f", ref).c_str(), r.programSecond.size(), Ratio(twin, ref).c_str(),
        sim > 0 ? 100.0 * std::min(twin, sim) / sim : 0.0, Ratio(sim, twin).c_str(),
        sim > 0 ? 100.0 * std::max(0.0, sim - twin) / sim : 0.0);
}

void PrintCalls(const Results& r) {
    std::printf(
        "\n## The waiting tick's system calls\n\n"
        "One waiting second of coffee-sim, from the end of one wait to the end of the next, "
        "traced in a 33x50 pseudo-terminal with `%s` (the bench takes this trace itself, "
        "after 2.5 s of running; %zu calls):\n\n```\n",
        r.traceCommand.c_str(), r.programSecond.size());
    for (const TracedCall& call : r.programSecond) std::printf("%s\n", call.line.c_str());
    std::printf("```\n\n");
    if (SameCalls(r.programSecond, r.twinSecond) && !r.programSecond.empty()) {
        std::printf(
            "The twin's second, traced the same way, makes the same calls in the same order.\n");
        return;
    }
    std::printf(
        "MISSED: the twin's second, traced the same way, does not make the same calls: its "
        "table in `bench/twin_loop.cpp` must be written again from the trace above. The "
        "twin's:\n\n```\n");
    for (const TracedCall& call : r.twinSecond) std::printf("%s\n", call.line.c_str());
    std::printf("```\n");
}

}  // namespace

void PrintReport(const Results& r) {
    std::printf(
        "# What coffee-sim costs\n\n"
        "Measured %s by `make bench`, which writes this page from its own output, on %s; the "
        "load average was %s as the bench began (whatever else ran beside it shares the "
        "processors' caches, and moves every figure a little).\n\n"
        "`make bench` builds the release preset and runs `coffee-sim` beside two loops: the "
        "**reference** (`bench/reference_loop.cpp`), which waits in `ppoll` for the next change "
        "of the second on `CLOCK_REALTIME` and writes one frame of the simulator's size, the "
        "floor of any program of this kind; and the **twin** (`bench/twin_loop.cpp`), which "
        "makes exactly the system calls of coffee-sim's waiting second, in their order, with "
        "the same files and the same frame, and nothing else. They run at the same time in "
        "33x50 pseudo-terminals on the real clock, in scratch folders of the current directory "
        "(the state files land on the file system an operator's would), each under `strace "
        "--seccomp-bpf` tracing only renames and fsyncs, so that every other call runs at full "
        "speed. CPU is the time on a processor from `/proc/PID/schedstat`; storage bytes are "
        "`write_bytes` of `/proc/PID/io`; the tick lag is the time from the change of the "
        "second to the arrival of that second's output at the terminal.\n",
        r.date.c_str(), r.machine.c_str(), r.load.c_str());
    PrintIdle(r);
    PrintBusy(r);
    PrintStartUp(r);
    PrintAccount(r);
    PrintCalls(r);
}

}  // namespace cost
