/*
 * Turns the Results of one bench run into the Markdown cost page and writes it to standard output.
 * PrintReport calls Report, which joins the title, the Summary paragraph, the method text and the
 * sections in reading order; each part reads the same const Results and returns its own text, so
 * no state passes between them. Programs are found by position in a Window's figures: an idle
 * window holds coffee-sim, twin, reference, while a busy one holds coffee-sim on disk, then
 * coffee-sim on tmpfs only when r.tmpfs is set, then twin and reference. Changing the order in
 * which the bench lists its programs means changing these indices too.
 */
#include "cost_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cost_tables.h"

namespace cost {

namespace {

// The busy minute's table, then what the disk cost it, told against tmpfs where that ran.
std::string BusySection(const Results& r) {
    // The table and the warning come first because they hold with or without tmpfs; a minute whose
    // runs did not end is still reported, with that said beneath it.
    std::string out = BusyTable(r);
    if (!r.busyEnded) out += "\nThe runs did not both end within the minute.\n";
    // This return must come before figures[1] is read: without a tmpfs run, index 1 of the busy
    // window is the twin, and the sentences would compare the disk with the wrong program. The
    // reference's index shifts in the same way, hence BusyReference instead of a constant.
    if (!r.tmpfs) return out + "\nNo tmpfs at /dev/shm: the minute ran on the disk only.\n";
    const Window& w = r.busy;
    return out + "\n" +
           DiskSentences(w.figures[0], w.figures[1], w.figures[BusyReference(r)].cpuPercent,
                         PairedRatio(w, 0, 1, &Figures::cpuPercent)) +
           "\n";
}

// Explains the idle CPU in steps, from the reference to the twin to coffee-sim, setting exact
// counts from the traced and counted runs beside CPU ratios from the timed idle window. These are
// different runs, so the counts explain the ratios but are not computed from them.
std::string AccountSection(const Results& r) {
    const TickCost sim = WaitingCost(r.simWaiting);
    const TickCost twin = WaitingCost(r.twinWaiting);
    const TickCost ref = WaitingCost(r.referenceWaiting);
    // Both ratios are taken window by window, so the two programs compared in each ran under the
    // same load. Indices are 0 coffee-sim, 1 twin, 2 reference, as RunIdle lists them.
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
    // With no paired window there is no median to divide by, so the whole bullet is left out.
    if (simOverTwin.count > 0) {
        // The ratio turned into a share of coffee-sim's own CPU: a median of 1.25 gives 1 - 1/1.25
        // = 0.2, so 20 %. A median below 1 would give a negative share, which the max holds at 0.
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

// Shows the first waiting pass of coffee-sim call by call, then either one sentence, when
// TwinFollows finds the twin in step, or the twin's own pass for comparison. A trace with no
// waiting pass leaves an empty code block and a count of 0, since front() may not be called on an
// empty vector.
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
    // This text opens a second code block, which the last return closes; a new return between them
    // would leave the rest of the page inside the block.
    out +=
        "MISSED: the twin's first waiting pass, traced the same way, does not make the same "
        "calls: `bench/twin_loop.cpp` must be written again from the trace above. The "
        "twin's:\n\n```\n";
    if (!twin.empty())
        for (const std::string& line : twin.front().lines) out += line + "\n";
    return out + "```\n";
}

}  // namespace

// Tells first what the disk cost in CPU, then what it did to the lag of the frames. The CPU
// wording is chosen by the paired ratios, but the percentages come from the whole minute's
// figures. The lag part stops early wherever the ticks needed for its next sentence are lacking.
std::string DiskSentences(const Figures& disk, const Figures& tmpfs, double referenceCpu,
                          const Spread& diskOverTmpfs) {
    std::string out;
    const std::string paired = MedianAndQuartiles("%.2f", diskOverTmpfs);
    // The lower quartile, not the median, has to exceed 1 before a cost is put on the disk. A
    // median of 1.05 with a lower quartile of 0.98 goes to the other branch. With disk at 0.0500 %
    // and tmpfs at 0.0400 %, the share is 100 * 0.01 / 0.05 = 20 %.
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
    // A negative median is no lag to compare, and subtracting it would yield a false difference,
    // so the text ends with the disk's sentence.
    if (tmpfs.writingTicks == 0 || tmpfs.writingLagMedianMs < 0 || disk.writingLagMedianMs < 0)
        return out;
    // Medians of 1.200 ms on disk and 0.300 ms on tmpfs give 0.900 ms; zero or less is worded as
    // nothing measurable.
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

// Builds the one paragraph that the README shares, so it must stay free of line breaks and make
// sense without the tables. Verdicts are worked out first, quoted beside their figures where the
// paragraph gives them, then gathered by name at the end.
std::string Summary(const Results& r) {
    const TickCost sim = WaitingCost(r.simWaiting);
    // Traced and counted passes come from separate runs, so each list is filtered by itself for
    // the steady ticks that replaced exactly one file.
    const TickCost one = CostOf(Replacing(BusySteady(r.simBusy.traced), 1),
                                Replacing(BusySteady(r.simBusy.counted), 1));
    const Spread overRef = PairedRatio(r.idle, 0, 2, &Figures::cpuPercent);
    const Spread overTwin = PairedRatio(r.idle, 0, 1, &Figures::cpuPercent);
    // Targets are judged on the costliest pass, not the median, so one pass over the limit is not
    // averaged away. With no passes it gives -1, which keeps "nothing counted" apart from a real
    // count of 0.
    auto highest = [](const Spread& s) { return s.count == 0 ? -1 : s.highest; };
    const Verdict calls = ExactlyAtMost(highest(sim.calls), kWaitingCallsTarget);
    const Verdict instructions =
        ExactlyAtMost(highest(sim.instructions), kWaitingInstructionsTarget);
    const Verdict allocations = ExactlyAtMost(highest(sim.allocations), 0);
    const Verdict storage = ExactlyAtMost(r.idle.figures[0].storageBytesPerMinute, 0);
    const Verdict ref = ReferenceVerdict(r);
    const Verdict twin = TwinVerdict(r);
    const Verdict lag = LagVerdict(r);
    // Counts the seconds without a tick: 300 s with 299 ticks leaves 1, over the 0 allowed.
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
    // r.tmpfs is what makes figures[1] the tmpfs run; without writing ticks on the disk there is
    // no lag to quote.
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
    // The lag and the tick every second are named only here, so this list is the one place where
    // the paragraph shows them falling short. A target that was not measured counts with the
    // missed ones, so absent data cannot pass as success.
    for (const auto& [verdict, what] : judged) {
        if (verdict == Verdict::Missed || verdict == Verdict::NotMeasured)
            missed.emplace_back(what);
        if (verdict == Verdict::WithinNoise) noise.emplace_back(what);
    }
    // Joins names as prose: "a", "a and b", "a, b and c".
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

// Assembles the page. The markers enclose the summary alone, since what stands between them is
// what gets copied.
std::string Report(const Results& r) {
    std::string out = Printf(
        "# What coffee-sim costs\n\n"
        "Measured %s by `make bench`, which writes this page from its own output, on %s; the "
        "load average was %s as the bench began.\n\n",
        r.date.c_str(), r.machine.c_str(), r.load.c_str());
    out += "<!-- summary: make bench copies this paragraph into the README -->\n" + Summary(r) +
           "\n<!-- /summary -->\n\n";
    // The same check chooses the ending of CallsSection, so the method text and that section
    // cannot disagree about the twin.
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
            // Quotes the tracer's command from StraceWords itself, so the page follows any change
            // to its options. Words from "--" on belong to the traced program and are dropped. The
            // returned string lives until the Printf call ends, which keeps its c_str() valid.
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
    // Stays after the exact counts, because its text refers back to the traced run "above".
    out += CallsSection(r);
    return out;
}

// Only the page goes to standard output; the bench sends its progress and warnings to standard
// error, so the output can be redirected straight into the document.
void PrintReport(const Results& results) { std::fputs(Report(results).c_str(), stdout); }

}  // namespace cost
