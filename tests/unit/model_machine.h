// The controller as the program runs it, over a model of its three state files instead of the
// disk: each tick is the real step, and its plan's writes are whole-file renames applied in
// order, as many as a process lived to make. No terminal, no clock: the time is passed in.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/step.h"
#include "state/records.h"
#include "state/state_files.h"

#include "record_bytes.h"
#include "record_printers.h"
#include "tick_time.h"

// The three files as a restart finds them; nullopt is a file that is missing.
struct ModelDisk {
    StateFileTexts files;
    // The progress file takes no write at all (a directory under its name, or bits that refuse
    // the user): it keeps what it holds, or stays missing.
    bool backupRefuses = false;

    std::optional<std::string>& Of(std::string_view name) {
        if (name == kButtonFile) return files.button;
        if (name == kIngredientFile) return files.ingredients;
        return files.backup;
    }

    // The plan's writes in order, as the program's writer makes them: a file that already holds
    // the bytes is left alone. At most `limit` renames are made (the process dies before the
    // next one); the names of the files renamed.
    std::vector<std::string> Apply(const std::vector<FileImage>& writes, int limit = INT_MAX) {
        std::vector<std::string> renamed;
        for (const FileImage& write : writes) {
            if (write.onlyWhile != nullptr && Of(write.onlyWhile) != write.holding) continue;
            if (backupRefuses && std::string_view(write.name) == kBackUpFile) continue;
            std::optional<std::string>& file = Of(write.name);
            if (file == write.content) continue;
            if (static_cast<int>(renamed.size()) == limit) break;
            file = write.content;
            renamed.emplace_back(write.name);
        }
        return renamed;
    }
};

struct RecordTicks {
    ControllerRecords m;
    ModelDisk disk;
    std::vector<std::vector<std::string>> renames;  // the files each tick renamed, in order
    std::vector<int32_t> warnings;                  // the warning each tick raised
    TickPlan lastPlan;

    // A machine past its first tick, waiting with the given levels, its files up to date.
    static RecordTicks Running(IngredientSensingData ingredients) {
        RecordTicks t;
        t.m.firstTick = 0;
        t.m.ingredients = ingredients;
        t.disk.files = {RecordBytes(t.m.button), RecordBytes(t.m.ingredients),
                        RecordBytes(t.m.backup)};
        return t;
    }

    // The first tick of a process that finds these files.
    void FirstTick(const StateFileTexts& files, const std::tm& time) {
        disk.files = files;
        Tick(time);
    }

    // One tick: the file controllers look at the model, the step runs, and its writes are made,
    // `limit` renames at most.
    void Tick(const std::tm& time, int limit = INT_MAX) {
        TickInput input;
        input.tickTime = time;
        if (m.firstTick == 1) {
            input.load = disk.files;
        } else {
            input.buttonFileThere = disk.files.button.has_value();
            input.ingredientFileThere = disk.files.ingredients.has_value();
        }
        TickOutcome outcome = ControllerTick(input, m);
        m = outcome.records;
        renames.push_back(disk.Apply(outcome.plan.writes, limit));
        warnings.push_back(outcome.plan.warning);
        lastPlan = std::move(outcome.plan);
    }

    // Ticks once a second from the given time; returns the time of the next tick.
    std::tm TickFor(std::tm time, int count) {
        for (int i = 0; i < count; ++i) {
            Tick(time);
            time = Later(time, 1);
        }
        return time;
    }

    [[nodiscard]] bool Waiting() const {
        return !RunUnderWay(m.backup) && m.command.executionCode == kCodeNone;
    }

    // Ticks once a second from `time` until the machine waits; the number of the tick at whose
    // end it does (counting the ticks already run), or 0 when it still runs at `limit`.
    int TicksUntilWaiting(std::tm& time, int limit) {
        int tick = static_cast<int>(renames.size());
        while (!Waiting()) {
            if (tick >= limit) return 0;
            Tick(time);
            time = Later(time, 1);
            ++tick;
        }
        return tick;
    }

    static std::tm Later(std::tm time, int seconds) {
        const int total = time.tm_hour * 3600 + time.tm_min * 60 + time.tm_sec + seconds;
        return At(total / 3600 % 24, total / 60 % 60, total % 60);
    }
};
