// A world for crash tests: the controller's real step over a model of its files, the keys of
// the key table and the dialogs as they change the records, and what the machine did tick by
// tick (the runs that ended, the reservations fired), as far as it reached the files.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/keys.h"
#include "control/machine.h"
#include "dialogs/reservation.h"
#include "dialogs/supply.h"

#include "model_machine.h"
#include "record_bytes.h"

namespace crash {

// Times are seconds of the day; the scenarios stay between 08:00 and 20:00.
inline std::tm TimeOf(int second) { return At(second / 3600, second / 60 % 60, second % 60); }
inline int MinuteOf(int second) { return second / 60; }

// A key the operator presses in the second before the tick of `second`.
struct Key {
    int second;
    char key;
    int choice = 0;  // S: 1 water, 2 beans, 3 ground coffee; R: 1 extraction, 2 cleaning
    int amount = 0;  // S 1 and 2: the amount; S 3: 1 for y; R: the minute of the day, -1 none
    int size = 0;    // R 1: the cup size key '1' to '3'
    int hot = 0;     // R 1: the temperature key '1' or '2'
};

// What the dialogs and the key table do to the records; a key while a run is under way is
// read and discarded, as the loop does.
inline void Press(const Key& k, ControllerRecords& records) {
    if (RunUnderWay(records.backup)) return;
    if (k.key == 'S') {
        IngredientSensingData& i = records.ingredients;
        if (k.choice == 3) {
            if (auto powder = GroundCoffeeAnswer(k.amount != 0 ? 'y' : 'n', i.powder)) {
                i.powder = *powder;
            }
            return;
        }
        int32_t& level = k.choice == 1 ? i.water : i.beans;
        const NumberEntry amount{EntryStatus::Number, k.amount, false};
        // A refused amount is asked for again; the operator then gives up with 0.
        if (AmountAccepted(amount, level, k.choice == 1 ? kWaterCapacity : kBeansCapacity)) {
            level += k.amount;
        }
        return;
    }
    if (k.key == 'R') {
        ButtonDetectionData& b = records.button;
        TimeEntry time;
        time.status = EntryStatus::Number;
        time.hasHour = time.hasMinute = true;
        time.hour = k.amount < 0 ? 25 : k.amount / 60;
        time.minute = k.amount < 0 ? 0 : k.amount % 60;
        if (k.choice == 2) {
            ApplyTime(time, b.cleanHour, b.cleanMinute);
        } else {
            ApplyTime(time, b.extractHour, b.extractMinute);
            b.reservedConcentration = ReservedCupSizeForKey('0' + k.size);
            b.reservedTemperature = ReservedTemperatureForKey('0' + k.hot);
        }
        return;
    }
    Machine machine;
    static_cast<ControllerRecords&>(machine) = records;
    DispatchKey(k.key, machine);
    records = machine;
}

struct RunMade {
    int32_t code;
    RunOrigin origin;
    bool operator==(const RunMade&) const = default;
};

inline bool Reserved(RunOrigin origin) {
    return origin == RunOrigin::CleanReservation || origin == RunOrigin::ExtractReservation;
}

// What a world did, tick by tick: the runs that ended, the minute each reserved one fired in,
// the reservations fired per minute, the minutes with an idle tick after a process's first that
// was free (it started no run and refused nothing: a reservation due and armed would have been
// taken there) and those with one that refused a request, and the first breach of a rule that
// holds at every tick.
struct Observed {
    std::vector<RunMade> runs;
    std::vector<int> runMinutes;  // -1 for a front-panel run
    std::map<std::pair<RunOrigin, int>, int> fires;
    std::vector<int> freeMinutes;
    std::vector<int> refusedMinutes;
    // The reserved runs fired and not yet ended, with the minute of each. A run may end without
    // a file to say so (its draw lost with the process), so its fire is no sign of the next end.
    std::vector<std::pair<RunOrigin, int>> firedAt;
    std::string breach;
    IngredientSensingData levels;

    void Breach(const char* what) {
        if (breach.empty()) breach = what;
    }
    void Fire(RunOrigin origin, int minute) { ++fires[{origin, minute}]; }
};

// The machine and its files: one process's memory and what the disk holds.
struct World {
    ControllerRecords m;
    ModelDisk disk;
    bool operator==(const World& o) const { return m == o.m && disk.files == o.disk.files; }
};

// One tick of a world whose process lives through `renames` renames of it; observed as far as
// what it did reached the files.
inline int Tick(World& w, int second, Observed& o, int renames = INT_MAX) {
    const ControllerRecords before = w.m;
    const bool first = before.firstTick == 1;
    TickInput input;
    input.tickTime = TimeOf(second);
    if (first) {
        input.load = w.disk.files;
    } else {
        input.buttonFileThere = w.disk.files.button.has_value();
        input.ingredientFileThere = w.disk.files.ingredients.has_value();
    }
    const TickOutcome out = ControllerTick(input, w.m);
    w.m = out.records;
    const int made = static_cast<int>(w.disk.Apply(out.plan.writes, renames).size());
    const StepTaken& ran = out.ran;
    const bool idleTick = !first && before.command.executionCode == kCodeNone;
    if (idleTick && !RunUnderWay(before.backup)) {
        if (out.plan.warning != kWarningNone) {
            o.refusedMinutes.push_back(MinuteOf(second));
        } else if (ran.step == RunStep::None) {
            o.freeMinutes.push_back(MinuteOf(second));
        }
    }
    // A fire counts once the button file names the reserved run; a run's end once the
    // ingredient file shows it, which a restart reads as the run being over.
    if (idleTick && ran.step != RunStep::None && Reserved(ran.origin) &&
        w.disk.files.button == RecordBytes(w.m.button)) {
        o.Fire(ran.origin, MinuteOf(second));
        o.firedAt.emplace_back(ran.origin, MinuteOf(second));
    }
    if (w.m.ingredients.water < 0 || w.m.ingredients.beans < 0) o.Breach("a level below 0");
    if (ran.step != RunStep::Ended || w.disk.files.ingredients != RecordBytes(w.m.ingredients)) {
        return made;
    }
    // The run drew exactly its total from the start levels it recorded.
    const int32_t total = ran.code == kCodeCleaning ? kCleaningTotal : CupSizeOfCode(ran.code);
    const bool waterExact =
        int64_t{w.m.ingredients.water} == int64_t{w.m.backup.startWater} - total;
    const bool beansExact = ran.code == kCodeCleaning ||
                            w.m.ingredients.beans == w.m.backup.startBeans ||
                            w.m.ingredients.beans == w.m.backup.startBeans - kGrindingTotal;
    if (!waterExact || !beansExact) o.Breach("a run did not draw exactly its total");
    o.runs.push_back({ran.code, ran.origin});
    int minute = -1;
    const auto fired = std::find_if(o.firedAt.begin(), o.firedAt.end(),
                                    [&ran](const auto& f) { return f.first == ran.origin; });
    if (Reserved(ran.origin) && fired != o.firedAt.end()) {
        minute = fired->second;
        o.firedAt.erase(fired);
    } else if (Reserved(ran.origin)) {
        // Fired before the world was observed (its start files were left mid-run): in the
        // minute of its reservation, which no key can have changed while it ran.
        const ButtonDetectionData& b = w.m.button;
        minute = ran.origin == RunOrigin::CleanReservation ? b.cleanHour * 60 + b.cleanMinute
                                                           : b.extractHour * 60 + b.extractMinute;
    }
    o.runMinutes.push_back(minute);
    return made;
}

inline bool Armed(ReservationState state) { return state == ReservationState::Armed; }

inline bool DueMinute(int32_t hour, int32_t minute, int at) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && hour * 60 + minute == at;
}

inline bool AheadOf(int32_t hour, int32_t minute, int at) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && hour * 60 + minute >= at;
}

inline bool Waiting(const World& w) {
    return !RunUnderWay(w.m.backup) && w.m.command.executionCode == kCodeNone;
}

// The second of the next tick that can do anything. A waiting machine with no key to come and
// no armed reservation due in this minute does nothing but look at its files until the minute
// changes (when a finished reservation re-arms), so those seconds are passed over as one.
inline int NextTick(const World& w, int second, int nextKey) {
    const int next = second + 1;
    if (w.m.firstTick == 1 || !Waiting(w) || MinuteOf(next) != MinuteOf(second)) return next;
    const ButtonDetectionData& b = w.m.button;
    const Reservations& r = w.m.reservations;
    const int minute = MinuteOf(second);
    if ((Armed(r.clean) && DueMinute(b.cleanHour, b.cleanMinute, minute)) ||
        (Armed(r.extract) && DueMinute(b.extractHour, b.extractMinute, minute))) {
        return next;
    }
    return std::min((minute + 1) * 60, nextKey);
}

// Nothing is left to do: the machine waits and no reservation it holds is still to come.
inline bool Settled(const World& w, int second) {
    if (w.m.firstTick == 1 || !Waiting(w)) return false;
    const ButtonDetectionData& b = w.m.button;
    return !AheadOf(b.cleanHour, b.cleanMinute, MinuteOf(second)) &&
           !AheadOf(b.extractHour, b.extractMinute, MinuteOf(second));
}

inline constexpr int kLongestWorld = 600;  // ticks: far beyond any scenario's runs and reservations

// The uninterrupted machine before each of its ticks, for the kill points and the splices.
struct Snapshot {
    World world;  // before the keys of the second
    int second;
    Observed observed;
};

// Ticks a world from `second` on with these keys (each pressed before the tick of its second)
// until it has settled. With `snapshots`, the state before each tick is kept. With `base`, the
// world stops as soon as it stands where the uninterrupted machine stood at the same second
// with no key of its still to come, and takes the rest of what that machine did.
inline void RunWorld(World& w, int second, const std::vector<Key>& keys, Observed& o,
                     std::vector<Snapshot>* snapshots = nullptr,
                     const std::map<int, std::size_t>* baseAt = nullptr,
                     const std::vector<Snapshot>* base = nullptr, const Observed* baseEnd = nullptr,
                     int lastBaseKey = 0) {
    std::size_t next = 0;
    while (next < keys.size() && keys[next].second < second) ++next;
    for (int tick = 0; tick < kLongestWorld; ++tick) {
        if (next >= keys.size() && Settled(w, second)) break;
        if (base != nullptr && second > lastBaseKey) {
            const auto at = baseAt->find(second);
            if (at != baseAt->end() && (*base)[at->second].world == w &&
                (*base)[at->second].observed.firedAt == o.firedAt) {
                // The rest is what the uninterrupted machine did from here.
                const Observed& from = (*base)[at->second].observed;
                for (std::size_t i = from.runs.size(); i < baseEnd->runs.size(); ++i) {
                    o.runs.push_back(baseEnd->runs[i]);
                    o.runMinutes.push_back(baseEnd->runMinutes[i]);
                }
                for (const auto& [fire, count] : baseEnd->fires) {
                    const auto was = from.fires.find(fire);
                    const int more = count - (was == from.fires.end() ? 0 : was->second);
                    for (int i = 0; i < more; ++i) o.Fire(fire.first, fire.second);
                }
                o.freeMinutes.insert(
                    o.freeMinutes.end(),
                    baseEnd->freeMinutes.begin() + static_cast<long>(from.freeMinutes.size()),
                    baseEnd->freeMinutes.end());
                o.refusedMinutes.insert(
                    o.refusedMinutes.end(),
                    baseEnd->refusedMinutes.begin() + static_cast<long>(from.refusedMinutes.size()),
                    baseEnd->refusedMinutes.end());
                o.levels = baseEnd->levels;
                return;
            }
        }
        if (snapshots != nullptr) snapshots->push_back({w, second, o});
        for (; next < keys.size() && keys[next].second == second; ++next) Press(keys[next], w.m);
        Tick(w, second, o);
        const int after = NextTick(w, second, next < keys.size() ? keys[next].second : INT_MAX);
        // The seconds passed over are ticks of a waiting machine with nothing due: free ones.
        if (after > second + 1 && MinuteOf(second + 1) == MinuteOf(second)) {
            o.freeMinutes.push_back(MinuteOf(second));
        }
        second = after;
    }
    o.levels = w.m.ingredients;
}

}  // namespace crash
