/*
 * Reduces passes and paired windows to spreads, then holds the idle ones against the targets.
 * Passes are first filtered by kind, then one field at a time is collected and summarised. The
 * verdicts pick programs by column number, so the idle window must keep its order: coffee-sim 0,
 * the twin 1, the reference loop 2.
 */
#include "targets.h"

#include <vector>

namespace cost {

namespace {

Spread SpreadOfField(const std::vector<Pass>& passes, long Pass::*field) {
    std::vector<double> values;
    values.reserve(passes.size());
    for (const Pass& p : passes) values.push_back(static_cast<double>(p.*field));
    return SpreadOf(values);
}

}  // namespace

std::vector<Pass> Waiting(const std::vector<Pass>& passes) {
    return WaitingPasses(passes, kStartPasses);
}

bool TwinFollows(const Results& r) {
    const std::vector<Pass> sim = Waiting(r.simWaiting.traced);
    const std::vector<Pass> twin = Waiting(r.twinWaiting.traced);
    // The empty checks must come first, as front() on an empty vector is undefined.
    return !sim.empty() && !twin.empty() && SameCalls(sim.front(), twin.front());
}

TickCost WaitingCost(const ProgramPasses& p) {
    return CostOf(Waiting(p.traced), Waiting(p.counted));
}

// Unlike Waiting, keeps passes that read keys or replaced files, which are the work of a busy run.
std::vector<Pass> BusySteady(const std::vector<Pass>& passes) {
    return SteadyPasses(passes, kStartPasses);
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

// Each field is reduced on its own, so the two lists may differ in length.
TickCost CostOf(const std::vector<Pass>& traced, const std::vector<Pass>& counted) {
    TickCost c;
    c.calls = SpreadOfField(traced, &Pass::calls);
    c.terminalBytes = SpreadOfField(traced, &Pass::terminalBytes);
    c.fileBytes = SpreadOfField(traced, &Pass::fileBytes);
    c.instructions = SpreadOfField(counted, &Pass::instructions);
    c.allocations = SpreadOfField(counted, &Pass::allocations);
    return c;
}

// Divides within each window before summarising: 0.6 and 0.9 against 0.5 and 0.6 give the ratios
// 1.2 and 1.5. A column that is not there gives a default Spread.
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
        // A negative figure stands for nothing measured, so subtracting it would invent a
        // difference. Zero is a real value here and stays.
        if (w.paired[a][n].*field >= 0 && w.paired[b][n].*field >= 0)
            differences.push_back(w.paired[a][n].*field - w.paired[b][n].*field);
    }
    return SpreadOf(differences);
}

}  // namespace cost
