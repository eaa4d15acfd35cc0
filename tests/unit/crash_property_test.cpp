// The crash property: whatever instant a process dies at (before or after any rename of any
// tick, or between two ticks), a restart from the files it left, after no time, later in the
// same minute or after it, makes the runs the machine would have made without the death, each
// drawing exactly its total, and never fires a reservation twice in one minute while its run
// is under way, across the death as well. What may differ is named: keys typed since the last
// tick, heating time, and a reservation whose minute passed while no program ran or went by
// while the restarted machine made up for the lost time, are lost; a reservation whose run had
// ended before the death fires once more when the restart falls in its minute, since no file
// holds a reservation's state; and after either, later reservations may go otherwise with the
// levels.
//
// The seconds in which a waiting machine with no key to come and no reservation due can do
// nothing are passed over as one (see NextTick): a death in any of them leaves the same files.
//
// Scenarios are generated: start files from none to mid-run, a clock a few seconds before a
// reserved minute or anywhere, and keys (E C V T D, S with amounts in and out of range, R for
// this minute, the next or no time) at random ticks. COFFEE_CRASH_SCENARIOS sets how many each
// shard runs, COFFEE_CRASH_SEED replays a seed that a failure printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crash_world.h"

#include "env_number.h"
#include "record_bytes.h"

namespace {

using bench::EnvNumber;

using namespace crash;  // NOLINT(google-build-using-namespace): the world's vocabulary

struct Scenario {
    StateFileTexts files;
    bool backupRefuses = false;  // the progress file takes no write
    int start = 0;               // the first tick's second
    std::vector<Key> keys;
};

std::string Describe(const Scenario& s) {
    std::ostringstream out;
    out << "files " << s.files.button.value_or("(none)") << " / "
        << s.files.ingredients.value_or("(none)") << " / " << s.files.backup.value_or("(none)")
        << (s.backupRefuses ? " (refuses writes)" : "") << "; start " << s.start / 3600 << ":"
        << s.start / 60 % 60 << ":" << s.start % 60 << "; keys";
    for (const Key& k : s.keys) {
        out << " [" << k.second - s.start << "s " << k.key;
        if (k.key == 'S' || k.key == 'R') out << k.choice << " " << k.amount;
        if (k.key == 'R' && k.choice == 1) out << " " << k.size << k.hot;
        out << "]";
    }
    return out.str();
}

// The keys of a run up to a second, with those of that second kept by a mask.
std::vector<Key> KeysKept(const std::vector<Key>& keys, int second, unsigned mask) {
    std::vector<Key> kept;
    unsigned bit = 0;
    for (const Key& k : keys) {
        if (k.second > second) break;
        if (k.second == second && ((mask >> bit++) & 1U) == 0) continue;
        kept.push_back(k);
    }
    return kept;
}

// What a restart did that the uninterrupted machine did not, by name.
struct Named {
    bool lost = false;      // a reserved run lost
    bool repeated = false;  // a reserved run made again in its minute
    [[nodiscard]] bool LevelsMoved() const { return lost || repeated; }
};

// The reservations whose runs had ended in their minute when the process died, by origin
// and that minute: those it had observed end, and those its records still held done, at the
// time of the records or of the button file it left (a reservation typed anew in the last
// second may not have reached the file). No file holds that state, and a restart inside that
// minute may fire each of them once more.
using DoneReservations = std::vector<std::pair<RunOrigin, int>>;

DoneReservations ReservationsDone(const World& dying, const Observed& killed) {
    DoneReservations done;
    for (std::size_t i = 0; i < killed.runs.size(); ++i) {
        if (Reserved(killed.runs[i].origin)) {
            done.emplace_back(killed.runs[i].origin, killed.runMinutes[i]);
        }
    }
    ButtonDetectionData saved;
    if (dying.disk.files.button) ParseButtonFile(*dying.disk.files.button, saved);
    for (const ButtonDetectionData& b : {dying.m.button, saved}) {
        if (dying.m.reservations.clean == ReservationState::Done) {
            done.emplace_back(RunOrigin::CleanReservation, b.cleanHour * 60 + b.cleanMinute);
        }
        if (dying.m.reservations.extract == ReservationState::Done) {
            done.emplace_back(RunOrigin::ExtractReservation, b.extractHour * 60 + b.extractMinute);
        }
    }
    std::sort(done.begin(), done.end());
    done.erase(std::unique(done.begin(), done.end()), done.end());
    return done;
}

bool Contains(const std::vector<int>& minutes, int minute) {
    return std::find(minutes.begin(), minutes.end(), minute) != minutes.end();
}

// Whether the killed world's runs are the reference's, but for what is named; an empty answer
// is a pass. Named are:
//   - a loss: a reservation whose minute passed while no program ran, or in which no idle tick
//     of the restarted machine was free for it: the first tick is none, and the others started
//     the runs the death had held up or put off, or refused what the next items name;
//   - a repeat: a reservation that was done at the death (its run had ended in its minute),
//     restarted inside that minute, fires once more there, with its run, or refused, holding
//     back the reservations after it in that minute as a refused reservation does;
//   - after either, the levels differ: a later reservation may run that the reference refused,
//     or be refused in its minute where the reference ran it. Never a front-panel run.
//   - a run whose last step the process died in while the progress file took no write, lost
//     whole (`mayLoseARun`): its end levels were still to follow the mode 0.
// Any other second fire of a reservation in one minute, that of a run under way at the death
// included, breaks the property.
std::string CompareRuns(const Observed& ref, const Observed& killed, int restart,
                        const std::vector<int>& freeAfterRestart,
                        const std::vector<int>& refusedAfterRestart, const DoneReservations& done,
                        bool mayLoseARun, Named& named) {
    auto doneAtDeath = [&done](RunOrigin origin, int minute) {
        return std::find(done.begin(), done.end(), std::make_pair(origin, minute)) != done.end();
    };
    // A reservation fires once in its minute, unless the operator reserved the minute anew, or
    // it was done at the death.
    for (const auto& [fire, count] : killed.fires) {
        const auto was = ref.fires.find(fire);
        const int once = std::max(1, was == ref.fires.end() ? 0 : was->second);
        if (count > once + (doneAtDeath(fire.first, fire.second) ? 1 : 0)) {
            return "a reservation fired twice in one minute";
        }
    }
    named = Named{};
    DoneReservations repeatsLeft = done;  // each may run once more
    // A run of the killed world that the reference does not have at this place, if named: a
    // repeat, or (`movedLevels`) a reservation that the levels a loss or a repeat moved let run.
    auto namedExtra = [&](std::size_t k, bool movedLevels) {
        const RunOrigin origin = killed.runs[k].origin;
        if (!Reserved(origin)) return false;
        const auto repeat = std::find(repeatsLeft.begin(), repeatsLeft.end(),
                                      std::make_pair(origin, killed.runMinutes[k]));
        if (repeat != repeatsLeft.end()) {
            repeatsLeft.erase(repeat);
            named.repeated = true;
            return true;
        }
        return movedLevels && named.LevelsMoved();
    };
    auto same = [&](std::size_t k, std::size_t r) {
        return killed.runs[k] == ref.runs[r] && killed.runMinutes[k] == ref.runMinutes[r];
    };
    std::size_t k = 0;
    for (std::size_t r = 0; r < ref.runs.size(); ++r) {
        // The repeats first: a run lost with an unsaved progress file has no counterpart to
        // look for past them, and the runs after it are the reference's own.
        while (k < killed.runs.size() && !same(k, r) && namedExtra(k, false)) ++k;
        if (k < killed.runs.size() && same(k, r)) {
            ++k;
            continue;
        }
        if (mayLoseARun) {
            mayLoseARun = false;
            named.lost = true;  // a named loss
            continue;
        }
        while (k < killed.runs.size() && !same(k, r) && namedExtra(k, true)) ++k;
        if (k < killed.runs.size() && same(k, r)) {
            ++k;
            continue;
        }
        const int minute = ref.runMinutes[r];
        if (!Reserved(ref.runs[r].origin) || minute < 0) return "a front-panel run is missing";
        const bool passedWhileDead = (minute + 1) * 60 <= restart;
        // Refused in its minute after the restart: for the levels a loss or a repeat moved, or
        // behind a repeat's own check, refused, which holds the later reservation of its
        // minute back as any refused cleaning reservation does.
        const bool repeatInMinute =
            std::any_of(done.begin(), done.end(), [minute](auto& e) { return e.second == minute; });
        const bool refusedUnnamed =
            Contains(refusedAfterRestart, minute) && !named.LevelsMoved() && !repeatInMinute;
        if (!passedWhileDead && (Contains(freeAfterRestart, minute) || refusedUnnamed)) {
            return "a reservation that had time to fire is missing";
        }
        if (repeatInMinute && Contains(refusedAfterRestart, minute)) named.repeated = true;
        named.lost = true;
    }
    while (k < killed.runs.size() && namedExtra(k, true)) ++k;
    if (k != killed.runs.size()) return "a run that the machine would not have made";
    if (!named.LevelsMoved() && !(killed.levels == ref.levels)) return "the levels end elsewhere";
    return "";
}

// Start files: none, a machine that waits, or one whose run is under way.
Scenario Generate(std::mt19937& random) {
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Scenario s;
    const int minute = 8 * 60 + pick(12 * 60);
    const bool nearReservation = pick(3) != 0;
    s.start = nearReservation ? minute * 60 - 1 - pick(8) : minute * 60 + pick(60);
    const int reserved = minute;  // a reservation's minute, when the files hold one
    ButtonDetectionData b;
    b.temperature = pick(2);
    b.concentration = 100 * (1 + pick(3));
    if (pick(2) == 0) {
        b.cleanHour = reserved / 60;
        b.cleanMinute = reserved % 60;
    }
    if (pick(2) == 0) {
        b.extractHour = reserved / 60;
        b.extractMinute = reserved % 60 + pick(2);
        if (b.extractMinute == 60) b.extractMinute = 59;
        b.reservedTemperature = pick(2);
        b.reservedConcentration = 100 * (1 + pick(3));
    }
    const int32_t waters[] = {0, 100, 300, 499, 500, 800, 1000};
    const IngredientSensingData i{
        .water = waters[pick(7)], .beans = pick(3) == 0 ? pick(12) : 100, .powder = pick(3)};
    switch (pick(4)) {
        case 0: break;  // no files at all
        default: s.files = {RecordBytes(b), RecordBytes(i), "0 0 0 0 0 0 0"}; break;
    }
    // Mid-run: the files a machine leaves some ticks into a run it was asked for.
    if (s.files.button && pick(3) == 0) {
        World w;
        w.disk.files = s.files;
        Observed ignored;
        Tick(w, s.start - 40, ignored);
        Press({s.start - 39, pick(2) == 0 ? 'E' : 'C'}, w.m);
        const int ticks = 1 + pick(20);
        for (int tick = 0; tick < ticks; ++tick) Tick(w, s.start - 39 + tick, ignored);
        s.files = w.disk.files;
    }
    const int keyCount = pick(6);
    for (int n = 0; n < keyCount; ++n) {
        Key k{s.start + pick(n == 0 ? 12 : 30), 'E'};
        const char keys[] = "EEECCVTDSSR";
        k.key = keys[pick(11)];
        if (k.key == 'S') {
            k.choice = 1 + pick(3);
            const int32_t amounts[] = {0, 10, 100, 500, 1000, 1001, -5};
            k.amount = k.choice == 3 ? pick(2) : amounts[pick(7)];
        } else if (k.key == 'R') {
            k.choice = 1 + pick(2);
            const int options[] = {MinuteOf(k.second), MinuteOf(k.second) + 1, -1};
            k.amount = options[pick(3)];
            k.size = 1 + pick(3);
            k.hot = 1 + pick(2);
        }
        s.keys.push_back(k);
    }
    std::sort(s.keys.begin(), s.keys.end(),
              [](const Key& a, const Key& c) { return a.second < c.second; });
    // A progress file that refuses every write, over files that record no run.
    BackUpData recorded;
    if (s.files.backup) ParseBackUpFile(*s.files.backup, recorded);
    s.backupRefuses = !RunUnderWay(recorded) && pick(4) == 0;
    return s;
}

struct Figures {
    unsigned scenarios = 0;
    unsigned killPoints = 0;
    unsigned restarts = 0;
    unsigned namedLosses = 0;
    unsigned namedRepeats = 0;
};

// Every kill point of one scenario, each restarted three ways; the first breach, or "".
std::string CheckScenario(const Scenario& s, Figures& figures) {
    World start;
    start.disk.files = s.files;
    start.disk.backupRefuses = s.backupRefuses;
    Observed base;
    std::vector<Snapshot> snapshots;
    RunWorld(start, s.start, s.keys, base, &snapshots);
    if (!base.breach.empty()) return "without a kill: " + base.breach;
    std::map<int, std::size_t> baseAt;
    for (std::size_t i = 0; i < snapshots.size(); ++i) baseAt[snapshots[i].second] = i;
    const int lastKey = s.keys.empty() ? 0 : s.keys.back().second;

    // The uninterrupted machine from a tick on, with the keys up to that tick's second only, and
    // only some of that second's.
    std::map<std::pair<std::size_t, unsigned>, Observed> references;
    auto reference = [&](std::size_t index, unsigned kept, unsigned all) -> const Observed& {
        if (kept == all && snapshots[index].second >= lastKey) return base;
        auto found = references.find({index, kept});
        if (found != references.end()) return found->second;
        const Snapshot& snap = snapshots[index];
        World w = snap.world;
        Observed ref = snap.observed;
        RunWorld(w, snap.second, KeysKept(s.keys, snap.second, kept), ref);
        return references.emplace(std::make_pair(index, kept), ref).first->second;
    };

    for (std::size_t index = 0; index < snapshots.size(); ++index) {
        const Snapshot& snap = snapshots[index];
        World pressed = snap.world;
        unsigned keysOfSecond = 0;
        for (const Key& k : s.keys) {
            if (k.second != snap.second) continue;
            Press(k, pressed.m);
            ++keysOfSecond;
        }
        const unsigned all = (1U << keysOfSecond) - 1;
        World counted = pressed;
        Observed ignored;
        const int renames = Tick(counted, snap.second, ignored);
        const bool endsARun = !ignored.runs.empty();
        for (int done = 0; done <= renames; ++done) {
            ++figures.killPoints;
            World dying = pressed;
            Observed killed = snap.observed;
            Tick(dying, snap.second, killed, done);
            const DoneReservations doneThen = ReservationsDone(dying, killed);
            const int restarts[] = {snap.second + 1, snap.second + 1 + (59 - snap.second % 60) / 2,
                                    (MinuteOf(snap.second) + 1) * 60 + 5};
            for (const int restart : restarts) {
                ++figures.restarts;
                World again;
                again.disk = dying.disk;
                Observed after = killed;
                const std::size_t freeBefore = after.freeMinutes.size();
                const std::size_t refusedBefore = after.refusedMinutes.size();
                RunWorld(again, restart, {}, after, nullptr, &baseAt, &snapshots, &base, lastKey);
                const std::vector<int> freeAfter(
                    after.freeMinutes.begin() + static_cast<long>(freeBefore),
                    after.freeMinutes.end());
                const std::vector<int> refusedAfter(
                    after.refusedMinutes.begin() + static_cast<long>(refusedBefore),
                    after.refusedMinutes.end());
                const std::string where =
                    "killed at second " + std::to_string(snap.second - s.start) + " after " +
                    std::to_string(done) + " of " + std::to_string(renames) +
                    " renames, restarted " + std::to_string(restart - snap.second) + " s later: ";
                if (!after.breach.empty()) return where + after.breach;
                // The keys of the dying second may each be lost, unless all its files moved.
                std::string verdict = "no reference";
                Named named;
                const bool mayLoseARun = s.backupRefuses && endsARun && done < renames;
                for (unsigned mask = done == renames ? all : 0; mask <= all && !verdict.empty();
                     ++mask) {
                    verdict = CompareRuns(reference(index, mask, all), after, restart, freeAfter,
                                          refusedAfter, doneThen, mayLoseARun, named);
                }
                if (!verdict.empty()) return where + verdict;
                if (named.lost) ++figures.namedLosses;
                if (named.repeated) ++figures.namedRepeats;
            }
        }
    }
    ++figures.scenarios;
    return "";
}

class CrashProperty : public ::testing::TestWithParam<int> {};

TEST_P(CrashProperty, EveryKillPointRestartsIntoTheRunsOfTheUninterruptedMachine) {
    const unsigned seed = EnvNumber("COFFEE_CRASH_SEED", std::random_device{}()) + GetParam();
    const unsigned scenarios = EnvNumber("COFFEE_CRASH_SCENARIOS", 250);
    // The first scenario checked: a failure a long run printed replays in a second from its
    // seed and number, the scenarios before it drawn and passed over.
    const unsigned from = EnvNumber("COFFEE_CRASH_FROM", 0);
    std::mt19937 random(seed);
    Figures figures;
    for (unsigned n = 0; n < scenarios; ++n) {
        const Scenario s = Generate(random);
        if (n < from) continue;
        const std::string breach = CheckScenario(s, figures);
        if (!breach.empty()) {
            ADD_FAILURE() << "seed " << seed << ", scenario " << n << " (COFFEE_CRASH_FROM=" << n
                          << "): " << breach << "\n"
                          << Describe(s);
            break;
        }
    }
    std::printf(
        "crash property: seed %u, %u scenarios, %u kill points, %u restarts, %u with a "
        "named loss, %u with a named repeat\n",
        seed, figures.scenarios, figures.killPoints, figures.restarts, figures.namedLosses,
        figures.namedRepeats);
}

INSTANTIATE_TEST_SUITE_P(Shards, CrashProperty, ::testing::Range(0, 8));

}  // namespace
