#include "cost_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace cost {

namespace {

// Passes left out at the start of a counted run: the start itself and its first ticks.
constexpr std::size_t kStartPasses = 3;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Number(const char* format, double value) {
    if (value < 0) return "n/a";
    return Printf(format, value);
}

// A whole number with its thousands apart: 14,326.
std::string Grouped(double value) {
    const std::string digits = Printf("%.0f", std::fabs(value));
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t n = 0; n < digits.size(); ++n) {
        if (n > 0 && (digits.size() - n) % 3 == 0) grouped += ',';
        grouped += digits[n];
    }
    return grouped;
}

std::string Range(const char* format, const std::vector<double>& values) {
    if (values.empty()) return "n/a";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Number(format, *low) + "–" + Number(format, *high);
}

// The median and, after it, the lowest and highest of the values.
std::string MedianAndRange(const char* format, const std::vector<double>& values) {
    if (values.empty()) return "n/a";
    return Number(format, Median(values)) + " (" + Range(format, values) + ")";
}

std::string Judged(Verdict v, const std::string& target) { return VerdictWord(v) + ": " + target; }

Spread SpreadOfField(const std::vector<Pass>& passes, long Pass::*field) {
    std::vector<double> values;
    values.reserve(passes.size());
    for (const Pass& p : passes) values.push_back(static_cast<double>(p.*field));
    return SpreadOf(values);
}

std::vector<Pass> Waiting(const std::vector<Pass>& passes) {
    return WaitingPasses(passes, kStartPasses);
}

// The twin makes the calls of coffee-sim's waiting tick: the first of each, compared.
bool TwinFollows(const Results& r) {
    const std::vector<Pass> sim = Waiting(r.simWaiting.traced);
    const std::vector<Pass> twin = Waiting(r.twinWaiting.traced);
    return !sim.empty() && !twin.empty() && SameCalls(sim.front(), twin.front());
}

TickCost WaitingCost(const ProgramPasses& p) {
    return CostOf(Waiting(p.traced), Waiting(p.counted));
}

std::vector<Pass> BusySteady(const std::vector<Pass>& passes) {
    return SteadyPasses(passes, kStartPasses);
}

int MostRenames(const std::vector<Pass>& passes) {
    int most = 0;
    for (const Pass& p : passes) most = std::max(most, p.renames);
    return most;
}

// "every one of the 25", "none of the 25", "12 of the 25".
std::string OfTicks(int part, int whole) {
    if (part == whole) return Printf("every one of the %d", whole);
    if (part == 0) return Printf("none of the %d", whole);
    return Printf("%d of the %d", part, whole);
}

// Whether every tick of the kind gave the same counts.
bool Steady(const TickCost& c) {
    const Spread* const all[] = {&c.calls, &c.terminalBytes, &c.fileBytes, &c.instructions,
                                 &c.allocations};
    return std::all_of(std::begin(all), std::end(all),
                       [](const Spread* s) { return s->count == 0 || s->lowest == s->highest; });
}

// --- The exact figures -------------------------------------------------------------------

std::string ExactSection(const Results& r) {
    const TickCost sim = WaitingCost(r.simWaiting);
    const TickCost twin = WaitingCost(r.twinWaiting);
    const TickCost ref = WaitingCost(r.referenceWaiting);
    std::string out = "\n## A tick, exactly\n\n";
    out += Printf(
        "Counted, not timed: every call traced with `%s`, every user instruction counted with "
        "`%s`, all these runs at once. A pass of the loop runs from the end of one wait (a call "
        "whose name ends in `poll`) to the end of the next. The first %zu passes (the start and "
        "its first ticks) and the last (cut short at the end) are left out; a figure that is "
        "not the same in every tick is given as its median (lowest–highest). %s\n\n",
        r.traceCommand.c_str(), r.countCommand.c_str(), kStartPasses,
        Steady(sim) && Steady(twin) && Steady(ref)
            ? "In this run every waiting tick of each program gave the same counts."
            : "In this run some waiting ticks gave other counts than the rest: see the ranges.");
    out += "| a waiting tick | coffee-sim | twin | reference | target |\n|---|---|---|---|---|\n";
    auto row = [&](const char* name, Spread TickCost::*field, const std::string& target) {
        out +=
            Printf("| %s | %s | %s | %s | %s |\n", name, ExactCell(sim.*field).c_str(),
                   ExactCell(twin.*field).c_str(), ExactCell(ref.*field).c_str(), target.c_str());
    };
    auto highest = [](const Spread& s) { return s.count == 0 ? -1 : s.highest; };
    row("system calls", &TickCost::calls,
        Judged(ExactlyAtMost(highest(sim.calls), kWaitingCallsTarget),
               "at most " + Grouped(kWaitingCallsTarget)));
    row("user instructions", &TickCost::instructions,
        Judged(ExactlyAtMost(highest(sim.instructions), kWaitingInstructionsTarget),
               "at most " + Grouped(kWaitingInstructionsTarget)));
    row("heap allocations", &TickCost::allocations,
        Judged(ExactlyAtMost(highest(sim.allocations), 0), "none"));
    row("bytes to the terminal", &TickCost::terminalBytes, "");
    row("bytes to the state files", &TickCost::fileBytes,
        Judged(ExactlyAtMost(highest(sim.fileBytes), 0), "none"));
    out += Printf("| ticks counted (traced, counted) | %zu, %zu | %zu, %zu | %zu, %zu | |\n",
                  sim.calls.count, sim.instructions.count, twin.calls.count,
                  twin.instructions.count, ref.calls.count, ref.instructions.count);

    const std::vector<Pass> traced = BusySteady(r.simBusy.traced);
    const std::vector<Pass> counted = BusySteady(r.simBusy.counted);
    const int most = std::max(MostRenames(traced), MostRenames(counted));
    out += Printf(
        "\ncoffee-sim through a hot 200 ml extraction and a cleaning, its ticks by the number "
        "of state files they replaced (renames), traced and counted in two runs of the same "
        "keys%s:\n\n",
        r.busyCounted ? "" : " (which did not both come to their end)");
    out +=
        "| a tick that replaces | ticks (traced, counted) | system calls | user instructions | "
        "heap allocations | bytes to the state files | bytes to the terminal |\n"
        "|---|---|---|---|---|---|---|\n";
    for (int files = 1; files <= most; ++files) {
        const TickCost busy = CostOf(Replacing(traced, files), Replacing(counted, files));
        out += Printf("| %d file%s | %zu, %zu | %s | %s | %s | %s | %s |\n", files,
                      files == 1 ? "" : "s", busy.calls.count, busy.instructions.count,
                      ExactCell(busy.calls).c_str(), ExactCell(busy.instructions).c_str(),
                      ExactCell(busy.allocations).c_str(), ExactCell(busy.fileBytes).c_str(),
                      ExactCell(busy.terminalBytes).c_str());
    }
    if (most == 0) out += "| (no tick replaced a file) | | | | | | |\n";
    return out;
}

// --- The real clock ------------------------------------------------------------------------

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

using Cells = std::vector<std::string>;

void Row(std::string& out, const std::string& name, const Cells& cells) {
    out += "| " + name + " |";
    for (const std::string& cell : cells) out += " " + cell + " |";
    out += "\n";
}

// A table of the window's programs `shown`, then one ratio column per pair in `ratios` (the
// index of the numerator and of the denominator), then the targets `target` gives per measure;
// under the CPU, each copy's and the ratios' spread over the paired windows.
template <typename Target>
std::string Table(const Window& w, const std::vector<std::size_t>& shown,
                  const std::vector<std::pair<std::size_t, std::size_t>>& ratios, Target target) {
    std::string out = "| measure |";
    for (std::size_t k : shown) out += " " + w.names[k] + " |";
    for (auto [a, b] : ratios) out += " " + w.names[a] + " / " + w.names[b] + " |";
    out += " target |\n|---|";
    for (std::size_t n = 0; n < shown.size() + ratios.size() + 1; ++n) out += "---|";
    out += "\n";
    for (const Measure& m : kMeasures) {
        Cells cells;
        for (std::size_t k : shown) cells.push_back(Number(m.format, w.figures[k].*m.field));
        for (auto [a, b] : ratios)
            cells.push_back(Ratio(w.figures[a].*m.field, w.figures[b].*m.field));
        cells.push_back(target(m));
        Row(out, m.name, cells);
        if (m.field != &Figures::cpuPercent) continue;
        if (w.copiesCpu[0].size() > 1) {
            cells.clear();
            for (std::size_t k : shown) cells.push_back(Range("%.4f", w.copiesCpu[k]));
            cells.resize(shown.size() + ratios.size() + 1, "");
            Row(out, "CPU of each copy, lowest–highest", cells);
        }
        cells.assign(shown.size(), "");
        for (auto [a, b] : ratios)
            cells.push_back(MedianAndQuartiles("%.2f", PairedRatio(w, a, b, m.field)));
        cells.emplace_back("");
        Row(out,
            Printf("CPU ratio in %zu paired windows of %.0f s, median (quartiles)",
                   w.paired.empty() ? 0 : w.paired[0].size(), w.pairedSeconds),
            cells);
    }
    Cells cells;
    for (std::size_t k : shown) {
        cells.push_back(std::to_string(w.figures[k].secondsWithTick) + " of " +
                        std::to_string(w.figures[k].seconds));
    }
    cells.resize(shown.size() + ratios.size(), "");
    cells.push_back(
        Judged(ExactlyAtMost(w.figures[0].seconds - w.figures[0].secondsWithTick, 0), "every one"));
    Row(out, "seconds with a tick", cells);
    return out;
}

Verdict TwinVerdict(const Results& r) {
    return AtMost(PairedRatio(r.idle, 0, 1, &Figures::cpuPercent), kTwinTarget);
}
Verdict ReferenceVerdict(const Results& r) {
    return AtMost(PairedRatio(r.idle, 0, 2, &Figures::cpuPercent), kReferenceTarget);
}
Verdict LagVerdict(const Results& r) {
    return AtMost(PairedDifference(r.idle, 0, 2, &Figures::lagMedianMs), kLagAboveReference);
}

std::string IdleSection(const Results& r) {
    const Window& w = r.idle;
    const Figures& sim = w.figures[0];
    const std::size_t copies = w.copiesCpu[0].size();
    const std::size_t windows = w.paired.empty() ? 0 : w.paired[0].size();
    std::string out = Printf(
        "\n## Idle, on the real clock\n\n%.0f seconds of a waiting machine, after its first "
        "two ticks, each program in %zu copies at once (a figure is the copies' mean, the lag "
        "median the median of theirs, the maximum and the memory the highest). The window is "
        "cut into %zu paired windows of %.0f s: in each, every program ran under the same load, "
        "so a ratio of two programs is taken window by window, and the median and the "
        "quartiles of those ratios are its figure and its spread. A target is met when the "
        "upper quartile keeps to it, missed when the lower quartile does not, and within the "
        "noise when it lies between them.",
        w.seconds, copies, windows, w.pairedSeconds);
    // Why the window is as long as it is, from its own figures.
    const double referenceMs = w.figures[2].cpuPercent / 100 * w.pairedSeconds * 1000;
    out += Printf(
        " Each paired window holds %.0f ticks and %.2f ms of the reference's CPU, which "
        "`schedstat` gives in nanoseconds; the bench keeps the whole window at %.0f s so that "
        "there are %zu windows to take quartiles of.\n\n",
        w.pairedSeconds, referenceMs, w.seconds, windows);
    const Spread lag = PairedDifference(w, 0, 2, &Figures::lagMedianMs);
    out += Table(w, {0, 1, 2}, {{0, 1}, {0, 2}}, [&](const Measure& m) -> std::string {
        if (m.field == &Figures::cpuPercent) {
            return Judged(TwinVerdict(r), Printf("at most %.2fx the twin", kTwinTarget)) + "; " +
                   Judged(ReferenceVerdict(r),
                          Printf("at most %.1fx the reference", kReferenceTarget));
        }
        if (m.field == &Figures::lagMedianMs) {
            return Judged(LagVerdict(r),
                          Printf("at most %.1f ms above the reference, %s ms in "
                                 "the paired windows",
                                 kLagAboveReference, MedianAndQuartiles("%.3f", lag).c_str()));
        }
        if (m.field == &Figures::peakRssKiB)
            return Judged(ExactlyAtMost(sim.peakRssKiB, kMemoryTarget), "at most 4 MiB");
        if (m.field == &Figures::replacementsPerMinute || m.field == &Figures::fsyncsPerMinute ||
            m.field == &Figures::storageBytesPerMinute)
            return Judged(ExactlyAtMost(sim.*m.field, 0), "0");
        return "";
    });
    double widest = -1;
    for (const std::vector<double>& cpu : w.copiesCpu) {
        const auto [low, high] = std::minmax_element(cpu.begin(), cpu.end());
        if (*low > 0) widest = std::max(widest, 100.0 * (*high - *low) / *low);
    }
    if (copies > 1 && widest >= 0) {
        out += Printf(
            "\nCopies of one program differ here by up to %.0f %% over the same whole window: "
            "a ratio of two single runs taken at different times can be off by as much, which "
            "is why the ratios are taken in paired windows.\n",
            widest);
    }
    return out;
}

std::string BusySection(const Results& r) {
    const Window& w = r.busy;
    std::string out = "\n## A minute with a hot 200 ml extraction and a cleaning\n\n";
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
    out += Table(w, shown, ratios, [&](const Measure& m) -> std::string {
        if (m.field == &Figures::peakRssKiB)
            return Judged(ExactlyAtMost(w.figures[0].peakRssKiB, kMemoryTarget), "at most 4 MiB");
        return "";
    });
    // The ticks that wrote, apart from the others.
    auto cells = [&](auto value) {
        Cells c;
        for (std::size_t k : shown) c.push_back(value(w.figures[k]));
        c.resize(shown.size() + ratios.size() + 1, "");
        return c;
    };
    Row(out, "ticks that synced a file",
        cells([](const Figures& f) { return std::to_string(f.writingTicks); }));
    Row(out, "of those, frames drawn after a sync of the tick had returned",
        cells([](const Figures& f) { return std::to_string(f.framesAfterSync); }));
    Row(out, "tick lag median of the ticks that synced, ms",
        cells([](const Figures& f) { return Number("%.3f", f.writingLagMedianMs); }));
    Row(out, "tick lag median of the other ticks, ms",
        cells([](const Figures& f) { return Number("%.3f", f.quietLagMedianMs); }));
    if (!r.busyEnded) out += "\nThe runs did not both end within the minute.\n";
    if (!r.tmpfs) return out + "\nNo tmpfs at /dev/shm: the minute ran on the disk only.\n";
    return out + "\n" +
           DiskSentences(w.figures[0], w.figures[1], w.figures[ref].cpuPercent,
                         PairedRatio(w, 0, 1, &Figures::cpuPercent)) +
           "\n";
}

std::string StartSection(const Results& r) {
    const std::size_t starts = r.simStart.toMenuMs.size();
    std::string out = Printf(
        "\n## Start-up\n\n%zu starts of each, in a directory that holds its state files, the "
        "median and in brackets the lowest and highest; the twin and the reference draw no "
        "menu, and the reference draws its first frame at the first change of the second:\n\n",
        starts);
    out += "| measure | coffee-sim | twin | reference |\n|---|---|---|---|\n";
    out += "| exec to the menu, ms | " + MedianAndRange("%.1f", r.simStart.toMenuMs) + " | | |\n";
    out += "| exec to the first panel (twin, reference: frame), ms | " +
           MedianAndRange("%.1f", r.simStart.toFirstTickMs) + " | " +
           MedianAndRange("%.1f", r.twinStart.toFirstTickMs) + " | " +
           MedianAndRange("%.1f", r.referenceStart.toFirstTickMs) + " |\n";
    out += "| the first panel (reference: frame) after the second's change, ms | " +
           MedianAndRange("%.2f", r.simStart.afterTurnMs) + " | | " +
           MedianAndRange("%.2f", r.referenceStart.afterTurnMs) + " |\n";
    out += "| peak resident memory (VmHWM) at it, KiB | " +
           MedianAndRange("%.0f", r.simStart.peakRssKiB) + " | " +
           MedianAndRange("%.0f", r.twinStart.peakRssKiB) + " | " +
           MedianAndRange("%.0f", r.referenceStart.peakRssKiB) + " |\n";
    return out;
}

std::string AccountSection(const Results& r) {
    const TickCost sim = WaitingCost(r.simWaiting);
    const TickCost twin = WaitingCost(r.twinWaiting);
    const TickCost ref = WaitingCost(r.referenceWaiting);
    const Spread twinOverRef = PairedRatio(r.idle, 1, 2, &Figures::cpuPercent);
    const Spread simOverTwin = PairedRatio(r.idle, 0, 1, &Figures::cpuPercent);
    std::string out = "\n## Where the idle CPU goes\n\n";
    out += Printf(
        "- The reference makes %s system calls and %s user instructions a tick, and spends %s "
        "%% of one core.\n",
        ExactCell(ref.calls).c_str(), ExactCell(ref.instructions).c_str(),
        Number("%.4f", r.idle.figures[2].cpuPercent).c_str());
    out += Printf(
        "- The twin makes %s system calls (coffee-sim: %s) and %s user instructions a tick, and "
        "spends %s times the reference's CPU in the paired windows.\n",
        ExactCell(twin.calls).c_str(), ExactCell(sim.calls).c_str(),
        ExactCell(twin.instructions).c_str(), MedianAndQuartiles("%.2f", twinOverRef).c_str());
    if (simOverTwin.count > 0) {
        const double above = 100.0 * std::max(0.0, 1 - 1 / simOverTwin.median);
        out += Printf(
            "- coffee-sim spends %s times the twin's CPU in the paired windows: %.0f %% of its "
            "idle CPU is its own work between the calls, %s user instructions a tick against "
            "the twin's %s.\n",
            MedianAndQuartiles("%.2f", simOverTwin).c_str(), above,
            ExactCell(sim.instructions).c_str(), ExactCell(twin.instructions).c_str());
    }
    return out;
}

std::string CallsSection(const Results& r) {
    const std::vector<Pass> sim = Waiting(r.simWaiting.traced);
    const std::vector<Pass> twin = Waiting(r.twinWaiting.traced);
    std::string out = Printf(
        "\n## The waiting tick's system calls\n\n"
        "The first waiting pass of coffee-sim that the traced run above counted, from the end "
        "of one wait to the end of the next (%zu calls):\n\n```\n",
        sim.empty() ? 0 : sim.front().lines.size());
    if (!sim.empty())
        for (const std::string& line : sim.front().lines) out += line + "\n";
    out += "```\n\n";
    if (TwinFollows(r))
        return out +
               "The twin's first waiting pass, traced the same way, makes the same calls in the "
               "same order.\n";
    out +=
        "MISSED: the twin's first waiting pass, traced the same way, does not make the same "
        "calls: `bench/twin_loop.cpp` must be written again from the trace above. The "
        "twin's:\n\n```\n";
    if (!twin.empty())
        for (const std::string& line : twin.front().lines) out += line + "\n";
    return out + "```\n";
}

}  // namespace

TickCost CostOf(const std::vector<Pass>& traced, const std::vector<Pass>& counted) {
    TickCost c;
    c.calls = SpreadOfField(traced, &Pass::calls);
    c.terminalBytes = SpreadOfField(traced, &Pass::terminalBytes);
    c.fileBytes = SpreadOfField(traced, &Pass::fileBytes);
    c.instructions = SpreadOfField(counted, &Pass::instructions);
    c.allocations = SpreadOfField(counted, &Pass::allocations);
    return c;
}

std::string ExactCell(const Spread& s) {
    if (s.count == 0) return "n/a";
    if (s.lowest == s.highest) return Grouped(s.median);
    return Grouped(s.median) + " (" + Grouped(s.lowest) + "–" + Grouped(s.highest) + ")";
}

Spread PairedRatio(const Window& w, std::size_t a, std::size_t b, double Figures::*field) {
    std::vector<double> ratios;
    if (a >= w.paired.size() || b >= w.paired.size()) return {};
    for (std::size_t n = 0; n < w.paired[a].size() && n < w.paired[b].size(); ++n) {
        if (w.paired[b][n].*field > 0)
            ratios.push_back(w.paired[a][n].*field / w.paired[b][n].*field);
    }
    return SpreadOf(ratios);
}

Spread PairedDifference(const Window& w, std::size_t a, std::size_t b, double Figures::*field) {
    std::vector<double> differences;
    if (a >= w.paired.size() || b >= w.paired.size()) return {};
    for (std::size_t n = 0; n < w.paired[a].size() && n < w.paired[b].size(); ++n) {
        if (w.paired[a][n].*field >= 0 && w.paired[b][n].*field >= 0)
            differences.push_back(w.paired[a][n].*field - w.paired[b][n].*field);
    }
    return SpreadOf(differences);
}

std::string DiskSentences(const Figures& disk, const Figures& tmpfs, double referenceCpu,
                          const Spread& diskOverTmpfs) {
    std::string out;
    const std::string paired = MedianAndQuartiles("%.2f", diskOverTmpfs);
    if (diskOverTmpfs.count > 0 && diskOverTmpfs.lowerQuartile > 1) {
        out += Printf(
            "The same minute on tmpfs, where a sync returns at once, takes %s %% of one core "
            "against %s %% on the disk (the disk's over tmpfs's, window by window: %s): the "
            "disk accounts for %.0f %% of the minute's CPU, the program's own work and its calls "
            "for the rest, %s times the reference's.",
            Number("%.4f", tmpfs.cpuPercent).c_str(), Number("%.4f", disk.cpuPercent).c_str(),
            paired.c_str(), 100.0 * (disk.cpuPercent - tmpfs.cpuPercent) / disk.cpuPercent,
            Ratio(tmpfs.cpuPercent, referenceCpu).c_str());
    } else {
        out += Printf(
            "The same minute on tmpfs took %s %% of one core against %s %% on the disk (the "
            "disk's over tmpfs's, window by window: %s): with a lower quartile of 1 or less, "
            "this minute shows no CPU cost of the disk above its noise.",
            Number("%.4f", tmpfs.cpuPercent).c_str(), Number("%.4f", disk.cpuPercent).c_str(),
            paired.c_str());
    }
    if (disk.writingTicks == 0) return out + " No tick of the minute synced a file on the disk.";
    const std::string which =
        OfTicks(disk.framesAfterSync, disk.writingTicks) + " ticks that synced a file";
    out += Printf(
        " On the disk, %s drew the frame after one of the tick's syncs had returned; their lag "
        "median is %s ms, against %s ms for the ticks that synced nothing.",
        which.c_str(), Number("%.3f", disk.writingLagMedianMs).c_str(),
        Number("%.3f", disk.quietLagMedianMs).c_str());
    if (tmpfs.writingTicks == 0 || tmpfs.writingLagMedianMs < 0 || disk.writingLagMedianMs < 0)
        return out;
    const double more = disk.writingLagMedianMs - tmpfs.writingLagMedianMs;
    out += Printf(
        " On tmpfs the ticks that synced have a lag median of %s ms (%s ms for the "
        "others): ",
        Number("%.3f", tmpfs.writingLagMedianMs).c_str(),
        Number("%.3f", tmpfs.quietLagMedianMs).c_str());
    if (more > 0)
        out += Printf("the disk holds a writing tick's frame back by %.3f ms.", more);
    else
        out += "the disk holds a writing tick's frame back by nothing measurable here.";
    return out;
}

std::string Summary(const Results& r) {
    const TickCost sim = WaitingCost(r.simWaiting);
    const TickCost one = CostOf(Replacing(BusySteady(r.simBusy.traced), 1),
                                Replacing(BusySteady(r.simBusy.counted), 1));
    const Spread overRef = PairedRatio(r.idle, 0, 2, &Figures::cpuPercent);
    const Spread overTwin = PairedRatio(r.idle, 0, 1, &Figures::cpuPercent);
    auto highest = [](const Spread& s) { return s.count == 0 ? -1 : s.highest; };
    const Verdict calls = ExactlyAtMost(highest(sim.calls), kWaitingCallsTarget);
    const Verdict instructions =
        ExactlyAtMost(highest(sim.instructions), kWaitingInstructionsTarget);
    const Verdict allocations = ExactlyAtMost(highest(sim.allocations), 0);
    const Verdict storage = ExactlyAtMost(r.idle.figures[0].storageBytesPerMinute, 0);
    const Verdict ref = ReferenceVerdict(r);
    const Verdict twin = TwinVerdict(r);
    const Verdict lag = LagVerdict(r);
    const Verdict ticks =
        ExactlyAtMost(r.idle.figures[0].seconds - r.idle.figures[0].secondsWithTick, 0);
    std::string out = Printf(
        "In the run of %s, a waiting tick of coffee-sim made %s system calls (target at most "
        "%s: %s) and %s user instructions (at most %s: %s), with %s heap allocations and %s "
        "bytes to the terminal; a tick that replaced one state file made %s system calls and "
        "%s user instructions. Idle over %.0f s, it wrote %s bytes to storage (%s), and spent "
        "%s times the reference loop's CPU, the median and the quartiles of %zu paired "
        "windows (at most %.1fx: %s), and %s times the twin's (at most %.2fx: %s).",
        r.date.c_str(), ExactCell(sim.calls).c_str(), Grouped(kWaitingCallsTarget).c_str(),
        VerdictWord(calls).c_str(), ExactCell(sim.instructions).c_str(),
        Grouped(kWaitingInstructionsTarget).c_str(), VerdictWord(instructions).c_str(),
        ExactCell(sim.allocations).c_str(), ExactCell(sim.terminalBytes).c_str(),
        ExactCell(one.calls).c_str(), ExactCell(one.instructions).c_str(), r.idle.seconds,
        Grouped(r.idle.figures[0].storageBytesPerMinute * r.idle.seconds / 60).c_str(),
        VerdictWord(storage).c_str(), MedianAndQuartiles("%.2f", overRef).c_str(), overRef.count,
        kReferenceTarget, VerdictWord(ref).c_str(), MedianAndQuartiles("%.2f", overTwin).c_str(),
        kTwinTarget, VerdictWord(twin).c_str());
    if (r.tmpfs && r.busy.figures.size() > 1 && r.busy.figures[0].writingTicks > 0) {
        const Figures& disk = r.busy.figures[0];
        const Figures& tmpfs = r.busy.figures[1];
        out += Printf(
            " In a minute with a run, %s ticks that synced a file on the disk drew the frame "
            "after a sync had returned, with a lag median of %s ms after the second's change "
            "against %s ms on tmpfs.",
            OfTicks(disk.framesAfterSync, disk.writingTicks).c_str(),
            Number("%.3f", disk.writingLagMedianMs).c_str(),
            Number("%.3f", tmpfs.writingLagMedianMs).c_str());
    }
    // What fell short, said by name.
    const std::pair<Verdict, const char*> judged[] = {
        {calls, "the waiting tick's system calls"},  {instructions, "its user instructions"},
        {allocations, "its heap allocations"},       {storage, "zero bytes written idle"},
        {ref, "idle CPU against the reference"},     {twin, "idle CPU against the twin"},
        {lag, "the tick lag against the reference"}, {ticks, "a tick every second"},
    };
    std::vector<std::string> missed;
    std::vector<std::string> noise;
    for (const auto& [verdict, what] : judged) {
        if (verdict == Verdict::Missed || verdict == Verdict::NotMeasured)
            missed.emplace_back(what);
        if (verdict == Verdict::WithinNoise) noise.emplace_back(what);
    }
    auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (std::size_t n = 0; n < items.size(); ++n)
            text += (n == 0 ? "" : n + 1 == items.size() ? " and " : ", ") + items[n];
        return text;
    };
    if (missed.empty())
        out += " Every target was met or within the noise.";
    else
        out += " Missed or not measured in this run: " + list(missed) + ".";
    if (!noise.empty()) out += " Within the noise: " + list(noise) + ".";
    return out;
}

std::string Report(const Results& r) {
    std::string out = Printf(
        "# What coffee-sim costs\n\n"
        "Measured %s by `make bench`, which writes this page from its own output, on %s; the "
        "load average was %s as the bench began.\n\n",
        r.date.c_str(), r.machine.c_str(), r.load.c_str());
    out += "<!-- summary: make bench copies this paragraph into the README -->\n" + Summary(r) +
           "\n<!-- /summary -->\n\n";
    const bool same = TwinFollows(r);
    out += Printf(
        "`make bench` builds the release preset and runs `coffee-sim` beside two loops: the "
        "**reference** (`bench/reference_loop.cpp`), which waits in `ppoll` for the next change "
        "of the second on `CLOCK_REALTIME` and writes one frame of the simulator's size, the "
        "floor of any program of this kind; and the **twin** (`bench/twin_loop.cpp`), written "
        "to make the system calls of coffee-sim's waiting second, in their order, with the same "
        "files and the same frame, and nothing else (in this run's traces it %s). They run in "
        "33x50 pseudo-terminals on the real clock, in scratch folders of the current directory "
        "(the state files land on the file system an operator's would). The timed runs go "
        "under `%s`, which logs only renames and fsyncs, so that every other call runs at full "
        "speed. CPU is the time on a processor from `/proc/PID/schedstat`; storage bytes are "
        "`write_bytes` of `/proc/PID/io`; the tick lag is the time from the change of the "
        "second to the arrival of that second's output at the terminal.\n",
        same ? "does" : "does not",
        [] {
            std::string words;
            for (const std::string& w : StraceWords(Trace::Counted, "LOG")) {
                if (w == "--") break;
                words += (words.empty() ? "" : " ") + w;
            }
            return words;
        }()
            .c_str());
    out += ExactSection(r);
    out += IdleSection(r);
    out += BusySection(r);
    out += StartSection(r);
    out += AccountSection(r);
    out += CallsSection(r);
    return out;
}

void PrintReport(const Results& results) { std::fputs(Report(results).c_str(), stdout); }

}  // namespace cost
