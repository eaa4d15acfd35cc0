// The machine ticked over its records alone, stage by stage as the tick runs them, without the
// terminal or the files: the real selection, start-up decision and progress step, in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/progress.h"
#include "control/resume.h"
#include "control/selection.h"
#include "state/records.h"
#include "state/state_files.h"

#include "tick_time.h"

// The state files as a restart finds them; nullopt is a file that is missing.
struct StateFileTexts {
    std::optional<std::string> button;
    std::optional<std::string> ingredients;
    std::optional<std::string> backup;
};

struct RecordTicks {
    Machine m;
    std::vector<TickSave> saves;    // what each tick's end saved
    std::vector<int32_t> warnings;  // the warning each tick raised

    // A machine past its first tick, waiting with the given levels.
    static RecordTicks Running(IngredientSensingData ingredients) {
        RecordTicks t;
        t.m.firstTick = 0;
        t.m.ingredients = ingredients;
        return t;
    }

    // The first tick of a process that finds these files: a missing button or ingredient file
    // gives its record the defaults the file controllers write, then the start-up decision.
    void FirstTick(const StateFileTexts& files, const std::tm& time) {
        LoadedFiles loaded{files.button.has_value(), files.ingredients.has_value(),
                           files.backup.has_value()};
        if (files.button) ParseButtonFile(*files.button, m.button);
        if (files.ingredients) ParseIngredientFile(*files.ingredients, m.ingredients);
        if (files.backup) ParseBackUpFile(*files.backup, m.backup);
        ReArmReservations(time, m.button, m.reservations);
        StartUpDecision(loaded, time, m.button, m.ingredients, m.backup, m.command, m.reservations);
        CommandStage();
        m.firstTick = 0;
    }

    // Any tick after the first.
    void Tick(const std::tm& time) {
        ReArmReservations(time, m.button, m.reservations);
        SelectCommand(m.button, m.ingredients, m.backup, time, m.command, m.reservations);
        CommandStage();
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
        int tick = static_cast<int>(saves.size());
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

private:
    // The record work of the command stage; the panels and bells only read the records, and
    // the speaker clears the warning.
    void CommandStage() {
        DropRefusedRequest(m.button, m.command);
        saves.push_back(
            AdvanceRun(m.button, m.command, m.ingredients, m.backup, m.heatTicks, m.reservations));
        warnings.push_back(m.command.warningCode);
        m.command.warningCode = kWarningNone;
    }
};
