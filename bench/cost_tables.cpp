/*
 * Turns the measured Results into the Markdown sections of the cost page, each function returning
 * one string that opens with its own heading. IdleSection and BusyTable both render through the
 * Table template, which takes column indices into a Window and a callback that supplies the target
 * cell of each measure. ExactSection and StartSection lay out their rows themselves, since their
 * figures are spreads over ticks or starts and not a window. Column 0 of a window is the program
 * being judged, and the indices of the others must match the order in which the window was filled.
 * Nothing here checks a row's width, so each caller pads its cells to the header.
 */
#include "cost_tables.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "report_text.h"
#include "targets.h"

namespace cost {

namespace {

// Gives 0 for an empty list as well as for passes without a rename, which ExactSection takes as
// the sign that there are no rows to print.
int MostRenames(const std::vector<Pass>& passes) {
    int most = 0;
    for (const Pass& p : passes) most = std::max(most, p.renames);
    return most;
}

// Whether every tick of the kind gave the same counts.
bool Steady(const TickCost& c) {
    // Pointers keep the check to one expression over all five spreads. A count added to TickCost
    // has to be added here too, or the page could say the ticks were the same while that count
    // varied.
    const Spread* const all[] = {&c.calls, &c.terminalBytes, &c.fileBytes, &c.instructions,
                                 &c.allocations};
    // A spread without samples passes as steady, so a program that was not measured does not
    // change the sentence in ExactSection. Otherwise one differing tick is enough to part lowest
    // from highest.
    return std::all_of(std::begin(all), std::end(all),
                       [](const Spread* s) { return s->count == 0 || s->lowest == s->highest; });
}

// A row of a window's table: its label, the format of its figures, and the figure.
struct MeasureRow {
    // The format must take one double, because each field this row can point to is a double.
    const char* name;
    const char* format;
    double Figures::*field;
};

// The order here is the order of the rows on the page. Targets are matched by member pointer, not
// by position, so rows can be moved freely; a new measure shows an empty target until the
// callbacks in IdleSection and BusyTable know its field.
const MeasureRow kMeasures[] = {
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

// Appends one line and trusts the caller for the number of cells: a cell too few or too many would
// shift the figures away from their headings.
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
    // The header fixes the column order that the rows below follow: the label, the shown programs,
    // the ratios, the target.
    std::string out = "| measure |";
    for (std::size_t k : shown) out += " " + w.names[k] + " |";
    for (auto [a, b] : ratios) out += " " + w.names[a] + " / " + w.names[b] + " |";
    // The first rule cell belongs to the label column; the loop adds one for each program and
    // ratio and one for the target. Three programs and two ratios give six more, seven in all.
    out += " target |\n|---|";
    for (std::size_t n = 0; n < shown.size() + ratios.size() + 1; ++n) out += "---|";
    out += "\n";
    for (const MeasureRow& m : kMeasures) {
        Cells cells;
        for (std::size_t k : shown) cells.push_back(Number(m.format, w.figures[k].*m.field));
        // These ratios divide the figures of the whole window. For the CPU they stand beside the
        // paired ratios two rows further down, which are taken window by window and can differ
        // from them.
        for (auto [a, b] : ratios)
            cells.push_back(Ratio(w.figures[a].*m.field, w.figures[b].*m.field));
        cells.push_back(target(m));
        Row(out, m.name, cells);
        // The spread rows below exist for the CPU alone; the other measures end with their own
        // row.
        if (m.field != &Figures::cpuPercent) continue;
        // With a single copy the lowest and highest would be the same number, so the row is left
        // out. The window must hold at least one program, as the first entry is read without a
        // check.
        if (w.copiesCpu[0].size() > 1) {
            cells.clear();
            for (std::size_t k : shown) cells.push_back(Range("%.4f", w.copiesCpu[k]));
            // Pads the ratio and target columns with blanks: three programs and two ratios grow
            // the three cells to six.
            cells.resize(shown.size() + ratios.size() + 1, "");
            Row(out, "CPU of each copy, lowest–highest", cells);
        }
        // Blank cells under the programs push the paired ratios to the right, so that they land
        // under their own headings.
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
    // Reads for instance "599 of 600", so a missed second stays visible next to the verdict.
    for (std::size_t k : shown) {
        cells.push_back(std::to_string(w.figures[k].secondsWithTick) + " of " +
                        std::to_string(w.figures[k].seconds));
    }
    // One cell shorter than the padding above, because the verdict is pushed right after it as the
    // target cell.
    cells.resize(shown.size() + ratios.size(), "");
    // The verdict is on the shortfall, which must be 0: 600 seconds with 599 ticks give 1 and
    // miss. Only program 0 is judged, whichever columns are shown.
    cells.push_back(
        Judged(ExactlyAtMost(w.figures[0].seconds - w.figures[0].secondsWithTick, 0), "every one"));
    Row(out, "seconds with a tick", cells);
    return out;
}

}  // namespace

// Two tables come out of this: the waiting ticks of the three programs side by side, then
// coffee-sim's writing ticks grouped by how many files they replaced. System calls and bytes rest
// on the traced passes, instructions and allocations on the counted ones, so the two sample counts
// are printed as a pair.
std::string ExactSection(const Results& r) {
    const TickCost sim = WaitingCost(r.simWaiting);
    const TickCost twin = WaitingCost(r.twinWaiting);
    const TickCost ref = WaitingCost(r.referenceWaiting);
    std::string out = "\n## A tick, exactly\n\n";
    out += Printf(
        "Counted, not timed: every call traced with `%s`, every user instruction counted with "
        "`%s`, all these runs at once. A pass of the loop runs from the end of one wait (a call "
        "whose name ends in `poll`) to the end of the next. The first %zu passes (the start, its "
        "first tick over the loaded bytes, and the first look, which opens the files and starts "
        "the watch) and the last (cut short at the end) are left out; a figure that is "
        "not the same in every tick is given as its median (lowest–highest). %s\n\n",
        r.traceCommand.c_str(), r.countCommand.c_str(), kStartPasses,
        Steady(sim) && Steady(twin) && Steady(ref)
            ? "In this run every waiting tick of each program gave the same counts."
            : "In this run some waiting ticks gave other counts than the rest: see the ranges.");
    out += "| a waiting tick | coffee-sim | twin | reference | target |\n|---|---|---|---|---|\n";
    // The member pointer picks the same figure from all three costs, so a row cannot mix measures.
    // The target text applies to coffee-sim only.
    auto row = [&](const char* name, Spread TickCost::*field, const std::string& target) {
        out +=
            Printf("| %s | %s | %s | %s | %s |\n", name, ExactCell(sim.*field).c_str(),
                   ExactCell(twin.*field).c_str(), ExactCell(ref.*field).c_str(), target.c_str());
    };
    // Targets are held against the highest tick and not the median, so a single tick over the
    // limit counts. Without samples it gives -1, which cannot be mistaken for a measured zero.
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
    // The two numbers of a cell can differ, as the traced and the counted passes come from
    // separate runs.
    out += Printf("| ticks counted (traced, counted) | %zu, %zu | %zu, %zu | %zu, %zu | |\n",
                  sim.calls.count, sim.instructions.count, twin.calls.count,
                  twin.instructions.count, ref.calls.count, ref.instructions.count);

    const std::vector<Pass> traced = BusySteady(r.simBusy.traced);
    const std::vector<Pass> counted = BusySteady(r.simBusy.counted);
    // Taken over both runs, so that a number of files seen in only one of them still gets its row.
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
    // Starts at 1, which leaves ticks without a rename out of this table. A number that no tick
    // had, below the highest, still gets a row, with 0 ticks in both counts.
    for (int files = 1; files <= most; ++files) {
        const TickCost busy = CostOf(Replacing(traced, files), Replacing(counted, files));
        out += Printf("| %d file%s | %zu, %zu | %s | %s | %s | %s | %s |\n", files,
                      files == 1 ? "" : "s", busy.calls.count, busy.instructions.count,
                      ExactCell(busy.calls).c_str(), ExactCell(busy.instructions).c_str(),
                      ExactCell(busy.allocations).c_str(), ExactCell(busy.fileBytes).c_str(),
                      ExactCell(busy.terminalBytes).c_str());
    }
    // Keeps a row under the header when nothing was replaced, with the same seven cells as the
    // others.
    if (most == 0) out += "| (no tick replaced a file) | | | | | | |\n";
    return out;
}

// Relies on the idle window holding coffee-sim at 0, the twin at 1 and the reference at 2; the
// ratios, the lag difference and the reference's CPU time below all use these indices.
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
    // The reference's milliseconds come from its mean CPU share: 0.05 % of a 20 s window is 0.0005
    // * 20 * 1000 = 10 ms. The count of ticks is simply the window's length in seconds, at one
    // tick a second.
    out += Printf(
        " Each paired window holds %.0f ticks and %.2f ms of the reference's CPU, which "
        "`schedstat` gives in nanoseconds; the bench keeps the whole window at %.0f s so that "
        "there are %zu windows to take quartiles of.\n\n",
        w.pairedSeconds, referenceMs, w.seconds, windows);
    // A difference and not a ratio, because the lag target is a number of milliseconds above the
    // reference.
    const Spread lag = PairedDifference(w, 0, 2, &Figures::lagMedianMs);
    out += Table(w, {0, 1, 2}, {{0, 1}, {0, 2}}, [&](const MeasureRow& m) -> std::string {
        // Two verdicts share this cell, against the twin and against the reference. Both are made
        // from the whole Results, not from the ratio cells of this row.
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
        // The figure and kMemoryTarget are both in KiB while the words say 4 MiB. The words are
        // fixed text, here and in BusyTable, so a changed target needs both places edited.
        if (m.field == &Figures::peakRssKiB)
            return Judged(ExactlyAtMost(sim.peakRssKiB, kMemoryTarget), "at most 4 MiB");
        // An idle machine must leave the disk alone, so these are exact zeros without any
        // allowance for noise.
        if (m.field == &Figures::replacementsPerMinute || m.field == &Figures::fsyncsPerMinute ||
            m.field == &Figures::storageBytesPerMinute)
            return Judged(ExactlyAtMost(sim.*m.field, 0), "0");
        return "";
    });
    // Stays -1 when no program has a lowest copy above zero, and the closing paragraph is then
    // left out.
    double widest = -1;
    // Measures each program against its own copies and keeps the widest: copies at 0.040 and 0.050
    // differ by 25 %. Each list needs at least one value, since both iterators are dereferenced.
    for (const std::vector<double>& cpu : w.copiesCpu) {
        const auto [low, high] = std::minmax_element(cpu.begin(), cpu.end());
        if (*low > 0) widest = std::max(widest, 100.0 * (*high - *low) / *low);
    }
    // A single copy always gives 0 %, which would say nothing about noise, so the sentence needs
    // at least two.
    if (copies > 1 && widest >= 0) {
        out += Printf(
            "\nCopies of one program differ here by up to %.0f %% over the same whole window: "
            "a ratio of two single runs taken at different times can be off by as much, which "
            "is why the ratios are taken in paired windows.\n",
            widest);
    }
    return out;
}

std::string BusyTable(const Results& r) {
    const Window& w = r.busy;
    std::string out = "\n## A minute with a hot 200 ml extraction and a cleaning\n\n";
    const std::size_t ref = BusyReference(r);
    // The twin sits just before the reference in either layout: column 2 of 0 to 3 with tmpfs,
    // column 1 of 0 to 2 without.
    const std::size_t twin = ref - 1;
    std::vector<std::size_t> shown = {0};
    std::vector<std::pair<std::size_t, std::size_t>> ratios;
    // Column 1 is the tmpfs run only when there was one; otherwise that index is the twin, so both
    // the column and its ratio depend on this test.
    if (r.tmpfs) {
        shown.push_back(1);
        ratios.emplace_back(0, 1);
    }
    // With tmpfs this shows columns 0, 1, 2, 3 with the ratios 0/1 and 0/3; without it, columns 0,
    // 1, 2 with 0/2. The twin gets a column but no ratio.
    shown.insert(shown.end(), {twin, ref});
    ratios.emplace_back(0, ref);
    // Memory is the only measure given a target here. The seconds with a tick are judged too, by
    // Table itself.
    out += Table(w, shown, ratios, [&](const MeasureRow& m) -> std::string {
        if (m.field == &Figures::peakRssKiB)
            return Judged(ExactlyAtMost(w.figures[0].peakRssKiB, kMemoryTarget), "at most 4 MiB");
        return "";
    });
    // The ticks that wrote, apart from the others.
    auto cells = [&](auto value) {
        // Pads to the width Table used, so these rows can be appended straight to its output.
        Cells c;
        for (std::size_t k : shown) c.push_back(value(w.figures[k]));
        c.resize(shown.size() + ratios.size() + 1, "");
        return c;
    };
    Row(out, "ticks that synced a file",
        cells([](const Figures& f) { return std::to_string(f.writingTicks); }));
    Row(out, "of those, frames drawn after a sync of the tick had returned",
        cells([](const Figures& f) { return std::to_string(f.framesAfterSync); }));
    // This and the next row split the lag median of the table above into its two kinds of tick,
    // which shows whether syncing delays the frame.
    Row(out, "tick lag median of the ticks that synced, ms",
        cells([](const Figures& f) { return Number("%.3f", f.writingLagMedianMs); }));
    Row(out, "tick lag median of the other ticks, ms",
        cells([](const Figures& f) { return Number("%.3f", f.quietLagMedianMs); }));
    return out;
}

// The number of starts is read from coffee-sim's menu times and stands in the text for all three
// programs.
std::string StartSection(const Results& r) {
    const std::size_t starts = r.simStart.toMenuMs.size();
    std::string out = Printf(
        "\n## Start-up\n\n%zu starts of each, in a directory that holds its state files, the "
        "median and in brackets the lowest and highest; the twin and the reference draw no "
        "menu, and the reference draws its first frame at the first change of the second:\n\n",
        starts);
    out += "| measure | coffee-sim | twin | reference |\n|---|---|---|---|\n";
    // The menu row has figures for coffee-sim alone; the empty cells keep the four columns.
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

}  // namespace cost
