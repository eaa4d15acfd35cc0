// The cost page's arithmetic and words over fixed figures: the spread and the verdict of paired
// windows, the passes read from a trace and from callgrind's dumps, and the sentences that say
// what the disk costs and what was missed. No clock is read: every figure is given.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cost_report.h"
#include "passes.h"
#include "results.h"
#include "verdict.h"

namespace {

using cost::Figures;
using cost::Spread;
using cost::Verdict;

// The figures arrive unsorted, so the order statistics have to come from a sorted copy or
// selection. Quartiles interpolate at position q * (n - 1): with five values the positions are 1
// and 3, giving 2 and 4 exactly.
TEST(Spread, GivesTheMedianAndTheInterpolatedQuartiles) {
    const Spread s = cost::SpreadOf({5, 1, 4, 2, 3});
    EXPECT_EQ(s.count, 5u);
    EXPECT_DOUBLE_EQ(s.median, 3);
    EXPECT_DOUBLE_EQ(s.lowerQuartile, 2);
    EXPECT_DOUBLE_EQ(s.upperQuartile, 4);
    EXPECT_DOUBLE_EQ(s.lowest, 1);
    EXPECT_DOUBLE_EQ(s.highest, 5);
    // An even count puts all three positions between two values: the lower quartile sits at 0.75,
    // so 1 + 0.75 * (2 - 1) = 1.75, the median at 1.5 gives 2.5, and the upper quartile at 2.25
    // gives 3.25.
    const Spread even = cost::SpreadOf({1, 2, 3, 4});
    EXPECT_DOUBLE_EQ(even.median, 2.5);
    EXPECT_DOUBLE_EQ(even.lowerQuartile, 1.75);
    EXPECT_DOUBLE_EQ(even.upperQuartile, 3.25);
    // No values is a valid input: the count of 0 is what lets later stages tell "nothing measured"
    // from a measured zero.
    EXPECT_EQ(cost::SpreadOf({}).count, 0u);
}

// One row of the verdict table: the windows' values, the limit they are held to, and the verdict
// expected from the two together.
struct VerdictCase {
    const char* name;
    std::vector<double> values;
    double target;
    Verdict expected;
};

// gtest prints a case by its name, not its bytes.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class VerdictOfPairedWindows : public testing::TestWithParam<VerdictCase> {};

// The verdict rests on the quartiles, not on the median or the extremes: met when the upper
// quartile is at most the target, missed when the lower one is above it, within the noise when the
// target lies between them.
TEST_P(VerdictOfPairedWindows, FollowsTheQuartilesAgainstTheTarget) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(cost::AtMost(cost::SpreadOf(c.values), c.target), c.expected);
}

// Each row fixes one edge of the rule. UpperQuartileOnTheTarget has quartiles 1.2 and 1.6, so a
// quartile equal to the target still meets it. OnlyTheHighestAbove has an upper quartile of 1.3,
// so the stray 9.0 changes nothing. LowerQuartileAbove has 1.99 as its lower quartile, so its
// lowest value of 1.5, though under the target, does not rescue it. The lambda gives gtest the
// row's name, which must therefore be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictOfPairedWindows,
    testing::Values(
        VerdictCase{"AllBelow", {1.1, 1.2, 1.3, 1.4, 1.5}, 1.6, Verdict::Met},
        VerdictCase{"UpperQuartileOnTheTarget", {1.0, 1.2, 1.4, 1.6, 2.0}, 1.6, Verdict::Met},
        VerdictCase{
            "TargetInsideTheQuartiles", {1.0, 1.5, 1.6, 1.7, 2.0}, 1.6, Verdict::WithinNoise},
        VerdictCase{"OnlyTheHighestAbove", {1.0, 1.1, 1.2, 1.3, 9.0}, 1.6, Verdict::Met},
        VerdictCase{"LowerQuartileAbove", {1.5, 1.99, 2.05, 2.1, 2.2}, 1.6, Verdict::Missed},
        VerdictCase{"NothingMeasured", {}, 1.6, Verdict::NotMeasured}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST(Verdict, WordsSayMetMissedOrWithinTheNoise) {
    EXPECT_EQ(cost::VerdictWord(Verdict::Met), "met");
    EXPECT_EQ(cost::VerdictWord(Verdict::Missed), "MISSED");
    EXPECT_EQ(cost::VerdictWord(Verdict::WithinNoise), "within the noise");
    // Exact counts have no spread, so there is no noise verdict here: the limit itself passes,
    // anything above it misses, and a negative count stands for a figure that was not measured.
    EXPECT_EQ(cost::ExactlyAtMost(6, 6), Verdict::Met);
    EXPECT_EQ(cost::ExactlyAtMost(15, 6), Verdict::Missed);
    EXPECT_EQ(cost::ExactlyAtMost(-1, 6), Verdict::NotMeasured);
    EXPECT_EQ(cost::MedianAndQuartiles("%.2f", cost::SpreadOf({1, 2, 3, 4, 5})),
              "3.00 (2.00–4.00)");
}

TEST(ExactCell, IsOneNumberWhenEveryTickGaveItAndItsRangeOtherwise) {
    EXPECT_EQ(cost::ExactCell(cost::SpreadOf({7466, 7466, 7466})), "7,466");
    // The cell shows the median first and then the lowest and highest values, not the quartiles:
    // sorted, the three are 7,279, 12,125 and 14,326. Quartiles would have shown about 9,702 and
    // 13,226 instead.
    EXPECT_EQ(cost::ExactCell(cost::SpreadOf({12125, 14326, 7279})), "12,125 (7,279–14,326)");
    EXPECT_EQ(cost::ExactCell(cost::SpreadOf({0, 0})), "0");
    EXPECT_EQ(cost::ExactCell(cost::SpreadOf({1234567})), "1,234,567");
    // An empty spread must read as not available; printing 0 would be confused with the real zero
    // of the case before it.
    EXPECT_EQ(cost::ExactCell(cost::SpreadOf({})), "n/a");
}

// Two waits, a quiet tick between them and a tick that replaces a file after a key.
const char* const kTrace =
    "100 1.000000 execve(\"./coffee-sim\", [\"coffee-sim\"], 0x0) = 0\n"
    "100 1.100000 poll([{fd=0, events=POLLIN}], 1, -1) = 1 ([{fd=3, revents=POLLIN}])\n"
    "100 2.000100 pread64(7, \"0 0 200\", 64, 0) = 7\n"
    "100 2.000200 write(1, \"\\10-\\10 = frame\", 643) = 643\n"
    "100 2.000300 timerfd_settime(6, 0, {}, NULL) = 0\n"
    "100 2.000400 poll([{fd=0, events=POLLIN}], 1, -1) = 1 ([{fd=0, revents=POLLIN}])\n"
    "100 2.300000 read(0, \"E\", 64) = 1\n"
    "100 2.300100 openat(AT_FDCWD, \"BackUpData.txt.tmp\", O_WRONLY|O_CREAT, 0644) = 8\n"
    "100 2.300200 write(8, \"1 0 200 0 0 0 0\", 15) = 15\n"
    "100 2.300300 fsync(8) = 0\n"
    "100 2.300400 rename(\"BackUpData.txt.tmp\", \"BackUpData.txt\") = 0\n"
    "100 2.300500 write(2, \"oops\", 4) = 4\n"
    "100 2.300600 ppoll(NULL, 0, {tv_sec=0, tv_nsec=1}, NULL) = 0 (Timeout)\n"
    "100 3.000000 write(1, \"cut short\", 9) = 9\n"
    "100 3.100000 +++ killed by SIGKILL +++\n";

// A pass opens after one wait returns and closes with the next wait, which is counted in it. The
// execve before the first poll belongs to no pass, and neither does the write cut short by the
// kill, since no wait follows it.
TEST(StracePasses, CountEachPassFromOneWaitToTheNext) {
    const std::vector<cost::Pass> passes = cost::StracePasses(kTrace);
    ASSERT_EQ(passes.size(), 2u);  // the calls before the first wait and after the last: none
    // pread64, write, timerfd_settime and the poll that ends the pass make four.
    EXPECT_EQ(passes[0].calls, 4);
    EXPECT_EQ(passes[0].terminalBytes, 643);
    EXPECT_EQ(passes[0].fileBytes, 0);
    EXPECT_EQ(passes[0].renames, 0);
    EXPECT_FALSE(passes[0].readKeys);
    // read, openat, two writes, fsync, rename and ppoll make seven. ppoll has to be recognised as
    // a wait too, or this pass would never close.
    EXPECT_EQ(passes[1].calls, 7);
    EXPECT_EQ(passes[1].renames, 1);
    EXPECT_EQ(passes[1].syncs, 1);
    EXPECT_EQ(passes[1].fileBytes, 15);  // standard error is neither the terminal nor a file
    // The 9 bytes of the cut-short frame are written to the terminal after the last wait, so they
    // must not leak into this pass.
    EXPECT_EQ(passes[1].terminalBytes, 0);
    EXPECT_TRUE(passes[1].readKeys);
    ASSERT_EQ(passes[0].lines.size(), 4u);
    // The process id and the time stamp are stripped from a kept line, so that lines of different
    // passes can be compared.
    EXPECT_EQ(passes[0].lines[0], "pread64(7, \"0 0 200\", 64, 0) = 7");
    EXPECT_TRUE(cost::SameCalls(passes[0], passes[0]));
    EXPECT_FALSE(cost::SameCalls(passes[0], passes[1]));
    // Only the first pass waited without a key, a sync or a rename; the last pass, cut short
    // when the program was ended, never counts.
    std::vector<cost::Pass> three = passes;
    // A copy of the quiet pass goes to the end, where it is the one left out as last. Of the
    // three, the first stays, the second goes for its key, sync and rename, and the third for its
    // place.
    three.push_back(passes[0]);
    ASSERT_EQ(cost::WaitingPasses(three, 0).size(), 1u);
    EXPECT_EQ(cost::WaitingPasses(three, 0)[0].calls, 4);
    // The second argument skips passes at the start: with 1, the only quiet pass that counted is
    // skipped as well.
    EXPECT_TRUE(cost::WaitingPasses(three, 1).empty());
}

TEST(StracePasses, SteadyLeavesOutTheStartAndTheLastAndReplacingPicksByRenames) {
    std::vector<cost::Pass> passes(6);
    // Each pass carries its own index as its count of calls, so the checks below can tell which
    // passes were kept.
    for (std::size_t n = 0; n < passes.size(); ++n) passes[n].calls = static_cast<long>(n);
    passes[3].renames = 2;
    const std::vector<cost::Pass> steady = cost::SteadyPasses(passes, 2);
    // Of the indices 0 to 5, the first two are skipped as start-up and 5 is dropped as the last,
    // leaving 2, 3 and 4.
    ASSERT_EQ(steady.size(), 3u);
    EXPECT_EQ(steady.front().calls, 2);
    EXPECT_EQ(steady.back().calls, 4);
    ASSERT_EQ(cost::Replacing(steady, 2).size(), 1u);
    EXPECT_EQ(cost::Replacing(steady, 2)[0].calls, 3);
    // Skipping five leaves only the last pass, which is dropped in turn; the result is empty
    // rather than an error.
    EXPECT_TRUE(cost::SteadyPasses(passes, 5).empty());
}

// Instructions come from the summary line alone; the cost lines under the calls do not add to it.
// Allocations are the calls of malloc from all callers.
TEST(CallgrindPass, TakesTheSummaryAndTheCallsOfAllocationsAndRenames) {
    const char* const dump =
        "version: 1\n"
        "events: Ir\n"
        "summary: 12125\n"
        "fn=RunTick(long)\n"
        "cfn=malloc\n"
        "calls=3 0\n"
        "5 120\n"
        "cfn=operator new(unsigned long)\n"  // calls malloc, counted there
        "calls=2 0\n"
        "5 90\n"
        "cfn=rename\n"
        "calls=1 0\n"
        "6 40\n"
        "fn=operator new(unsigned long)\n"
        "cfn=malloc\n"
        "calls=2 0\n"
        "7 80\n"
        "totals: 12125\n";
    const cost::Pass pass = cost::CallgrindPass(dump);
    EXPECT_EQ(pass.instructions, 12125);
    // The 3 direct calls of malloc and the 2 made inside operator new. Adding the 2 calls of
    // operator new as well would count the same blocks twice and give 7.
    EXPECT_EQ(pass.allocations, 5);
    EXPECT_EQ(pass.renames, 1);
}

Figures Busy(double cpu, int writing, int afterSync, double writingLag, double quietLag) {
    Figures f;
    f.cpuPercent = cpu;
    f.writingTicks = writing;
    f.framesAfterSync = afterSync;
    f.writingLagMedianMs = writingLag;
    f.quietLagMedianMs = quietLag;
    return f;
}

TEST(DiskSentences, SayFromTheFiguresWhetherTheFrameWaitsForTheDisk) {
    // The quartiles of the window ratios decide whether a CPU cost is claimed: 1.8 to 2.0 lies
    // wholly above 1, while 0.9 to 1.3 in the next spread includes 1, so no cost can be told from
    // the noise.
    const Spread clear = cost::SpreadOf({1.5, 1.8, 1.9, 2.0, 2.4});
    const Spread unclear = cost::SpreadOf({0.7, 0.9, 1.1, 1.3, 2.4});
    // The first figures include the disk's cost and the second are the baseline they are compared
    // with. The expected numbers follow: (0.0441 - 0.0240) / 0.0441 is 46 %, 0.0240 / 0.0068 is
    // 3.53, and 7.8 - 2.2 is 5.6 ms.
    const std::string every = cost::DiskSentences(Busy(0.0441, 33, 33, 7.8, 0.4),
                                                  Busy(0.0240, 33, 33, 2.2, 0.4), 0.0068, clear);
    EXPECT_NE(every.find("every one of the 33 ticks that synced a file drew the frame after one "
                         "of the tick's syncs had returned"),
              std::string::npos)
        << every;
    EXPECT_NE(every.find("46 % of the minute's CPU"), std::string::npos) << every;
    EXPECT_NE(every.find("window by window: 1.90 (1.80–2.00)"), std::string::npos) << every;
    EXPECT_NE(every.find("3.53 times the reference's"), std::string::npos) << every;
    EXPECT_NE(every.find("holds a writing tick's frame back by 5.600 ms"), std::string::npos)
        << every;
    EXPECT_EQ(every.find("only in the ticks whose syncs are slow"), std::string::npos);

    // Here the baseline's lag of 1.5 ms exceeds the 1.0 ms of the first figures, so the difference
    // is negative and must be worded as nothing measurable instead of a negative delay.
    const std::string some = cost::DiskSentences(Busy(0.05, 30, 12, 1.0, 0.4),
                                                 Busy(0.04, 30, 10, 1.5, 0.4), 0.0068, unclear);
    EXPECT_NE(some.find("12 of the 30 ticks"), std::string::npos) << some;
    EXPECT_NE(some.find("no CPU cost of the disk above its noise"), std::string::npos) << some;
    EXPECT_NE(some.find("back by nothing measurable"), std::string::npos) << some;

    const std::string none =
        cost::DiskSentences(Busy(0.04, 5, 0, 0.5, 0.4), Busy(0.03, 5, 0, 0.5, 0.4), 0.0068, clear);
    EXPECT_NE(none.find("none of the 5 ticks"), std::string::npos) << none;
    // With no writing tick there is no lag to take a median of, hence the -1, and the text must
    // say so rather than report a share of zero ticks.
    const std::string quiet =
        cost::DiskSentences(Busy(0.04, 0, 0, -1, 0.4), Busy(0.03, 0, 0, -1, 0.4), 0.0068, clear);
    EXPECT_NE(quiet.find("No tick of the minute synced a file"), std::string::npos) << quiet;
}

// A run's results with idle paired windows in which coffee-sim spends `simOverRef` times the
// reference, give or take `swing`, and `simOverTwin` times the twin, give or take `twinSwing`,
// and waiting ticks of `calls` system calls and `instructions` instructions.
cost::Results Measured(double simOverRef, double simOverTwin, double swing, double twinSwing,
                       long calls, long instructions) {
    cost::Results r;
    r.date = "2026-12-19";
    r.idle.seconds = 300;
    r.idle.pairedSeconds = 20;
    r.idle.names = {"coffee-sim", "twin", "reference"};
    // One list for each name above, in the same order; the n-th entries of the three lists belong
    // to the same window, which is what makes the ratios paired.
    r.idle.paired.resize(3);
    for (int n = 0; n < 15; ++n) {
        const double ref = 0.0068;
        // The step runs through -1, -0.5, 0, 0.5 and 1 three times over the 15 windows, so the
        // median falls on 0 and the quartiles on -0.5 and 0.5: a ratio's quartiles lie half its
        // swing either side of its middle.
        const double step = static_cast<double>((n % 5) - 2) / 2;  // -1 .. 1
        Figures s, t, f;
        f.cpuPercent = ref;
        s.cpuPercent = ref * simOverRef * (1 + swing * step);
        // The twin is derived from coffee-sim's figure of the same window, not from the reference,
        // so `swing` cancels out of their ratio and only `twinSwing` spreads it.
        t.cpuPercent = s.cpuPercent / (simOverTwin * (1 + twinSwing * step));
        s.lagMedianMs = 0.4;
        t.lagMedianMs = 0.4;
        f.lagMedianMs = 1.2;
        r.idle.paired[0].push_back(s);
        r.idle.paired[1].push_back(t);
        r.idle.paired[2].push_back(f);
    }
    r.idle.figures = {r.idle.paired[0][0], r.idle.paired[1][0], r.idle.paired[2][0]};
    for (Figures& f : r.idle.figures) f.seconds = f.secondsWithTick = 300;
    r.idle.copiesCpu = {{0.0139}, {0.0119}, {0.0068}};
    for (int n = 0; n < 10; ++n) {
        cost::Pass p;
        p.calls = calls;
        p.instructions = instructions;
        p.terminalBytes = 643;
        // The same pass goes into both lists, so that system calls and instructions are available
        // whichever list a figure is read from.
        r.simWaiting.traced.push_back(p);
        r.simWaiting.counted.push_back(p);
    }
    return r;
}

TEST(Summary, NamesWhatWasMissedWithTheSpreadOfThePairedWindows) {
    // Both ratios miss by their lower quartiles: 2.05 * 0.99 is about 2.03 against 1.6, and 1.17 *
    // 0.99 is about 1.158 against 1.15.
    const std::string missed = cost::Summary(Measured(2.05, 1.17, 0.02, 0.02, 15, 7466));
    EXPECT_NE(missed.find("made 15 system calls (target at most 6: MISSED)"), std::string::npos)
        << missed;
    EXPECT_NE(missed.find("7,466 user instructions (at most 3,500: MISSED)"), std::string::npos)
        << missed;
    EXPECT_NE(missed.find("times the reference loop's CPU"), std::string::npos) << missed;
    EXPECT_NE(missed.find("(at most 1.6x: MISSED)"), std::string::npos) << missed;
    EXPECT_NE(missed.find("Missed or not measured in this run: the waiting tick's system "
                          "calls, its user instructions"),
              std::string::npos)
        << missed;
    EXPECT_NE(missed.find("idle CPU against the reference"), std::string::npos) << missed;

    const std::string met = cost::Summary(Measured(1.3, 1.0, 0.02, 0.02, 5, 3000));
    EXPECT_NE(met.find("made 5 system calls (target at most 6: met)"), std::string::npos) << met;
    EXPECT_NE(met.find("(at most 1.6x: met)"), std::string::npos) << met;
    EXPECT_NE(met.find("Every target was met or within the noise."), std::string::npos) << met;

    // With a busy minute on tmpfs beside the disk's, the writing ticks' lag of each.
    cost::Results busy = Measured(2.05, 1.17, 0.02, 0.02, 15, 7466);
    busy.tmpfs = true;
    // The disk's figures come first and those on tmpfs second; the sentence below depends on that
    // order.
    busy.busy.figures = {Busy(0.05, 25, 25, 4.776, 0.3), Busy(0.03, 25, 25, 1.413, 0.3)};
    const std::string lag = cost::Summary(busy);
    EXPECT_NE(lag.find("every one of the 25 ticks that synced a file on the disk drew the frame "
                       "after a sync had returned, with a lag median of 4.776 ms after the "
                       "second's change against 1.413 ms on tmpfs"),
              std::string::npos)
        << lag;
    EXPECT_EQ(missed.find("on tmpfs"), std::string::npos) << missed;

    // A twin ratio whose quartiles straddle 1.15 is neither met nor missed.
    const std::string noisy = cost::Summary(Measured(1.3, 1.15, 0.02, 0.2, 5, 3000));
    // The swing of 0.2 puts the quartiles at 1.15 * 0.9 = 1.035 and 1.15 * 1.1 = 1.265, either
    // side of the target.
    EXPECT_NE(noisy.find("(at most 1.15x: within the noise)"), std::string::npos) << noisy;
    EXPECT_NE(noisy.find("Within the noise: idle CPU against the twin."), std::string::npos)
        << noisy;
}

// The whole page over one run's figures, with the waiting passes of `twinLines` for the twin.
std::string Page(const std::vector<std::string>& twinLines) {
    cost::Results r = Measured(2.05, 1.17, 0.02, 0.02, 15, 7466);
    for (cost::Pass& p : r.simWaiting.traced) p.lines = {"pread64(7, ...) = 25", "poll(...) = 1"};
    // The twin takes a copy of the passes first and has only its lines replaced afterwards, so the
    // two programs differ in nothing but the calls traced.
    r.twinWaiting = r.simWaiting;
    for (cost::Pass& p : r.twinWaiting.traced) p.lines = twinLines;
    r.busy = r.idle;
    return cost::Report(r);
}

TEST(Report, ChecksTheTwinAgainstTheTracedPassesAndQuotesTheSummary) {
    const std::string same = Page({"pread64(7, ...) = 25", "poll(...) = 1"});
    EXPECT_NE(same.find("in this run's traces it does)"), std::string::npos);
    EXPECT_NE(same.find("makes the same calls in the same order"), std::string::npos);
    EXPECT_NE(same.find("<!-- summary"), std::string::npos);
    EXPECT_NE(same.find("\n<!-- /summary -->\n"), std::string::npos);
    EXPECT_NE(same.find("pread64(7, ...) = 25\npoll(...) = 1\n"), std::string::npos);
    EXPECT_EQ(same.find("only in the ticks whose syncs are slow"), std::string::npos);

    // One differing call is enough for the page to withdraw its claim about the twin and flag the
    // mismatch.
    const std::string other = Page({"openat(AT_FDCWD, ...) = 7", "poll(...) = 1"});
    EXPECT_NE(other.find("in this run's traces it does not)"), std::string::npos);
    EXPECT_NE(other.find("MISSED: the twin's first waiting pass"), std::string::npos);
}

TEST(PairedRatio, IsTakenWindowByWindow) {
    const cost::Results r = Measured(2.0, 1.25, 0.1, 0, 15, 7466);
    // Indices 0 and 2 are coffee-sim and the reference in the order of `names`, and the member
    // pointer picks the figure to divide. A swing of 0.1 halved at the quartiles gives 2.0 * 0.95
    // = 1.9 and 2.0 * 1.05 = 2.1.
    const Spread overRef = cost::PairedRatio(r.idle, 0, 2, &Figures::cpuPercent);
    EXPECT_EQ(overRef.count, 15u);
    EXPECT_NEAR(overRef.median, 2.0, 1e-9);
    EXPECT_NEAR(overRef.lowerQuartile, 1.9, 1e-9);  // 1.8 to 2.2 in five steps, three times
    EXPECT_NEAR(overRef.upperQuartile, 2.1, 1e-9);
    // The twin moves with coffee-sim in every window: their ratio does not spread at all.
    const Spread overTwin = cost::PairedRatio(r.idle, 0, 1, &Figures::cpuPercent);
    EXPECT_NEAR(overTwin.lowerQuartile, 1.25, 1e-9);
    EXPECT_NEAR(overTwin.upperQuartile, 1.25, 1e-9);
}

}  // namespace
