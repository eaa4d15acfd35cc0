// The start-up decision over any three state files, then the ticks after it: the machine waits
// again within the bound the start-up property test holds it to, every record it would save
// writes as well-formed bytes that read back the same, and no level ever rises or wraps.
// The input is the three files in file order, split at '|'; a part that is exactly "!", or a
// part missing at the end, is a file that is missing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/records.h"
#include "state/state_files.h"

#include "model_machine.h"
#include "record_bytes.h"
#include "require.h"
#include "tick_time.h"

namespace {

// The next part of the input, up to a '|' or the end; nullopt when it names a missing file.
std::optional<std::string> NextFile(std::string_view& input, bool& ended) {
    if (ended) return std::nullopt;
    const std::size_t bar = input.find('|');
    const std::string_view part = input.substr(0, bar);
    ended = bar == std::string_view::npos;
    input.remove_prefix(ended ? input.size() : bar + 1);
    if (part == "!") return std::nullopt;
    return std::string(part);
}

// Signed decimal numbers, one space between, nothing before the first or after the last.
bool WellFormed(const std::string& text) {
    bool numberBegun = false;
    bool digitSeen = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digitSeen = true;
            numberBegun = true;
        } else if (c == '-' && !numberBegun) {
            numberBegun = true;
        } else if (c == ' ' && digitSeen) {
            numberBegun = digitSeen = false;
        } else {
            return false;
        }
    }
    return digitSeen;
}

// A record as the end of a tick would write it: well-formed, and read back as itself.
template <typename Record, typename Parse, typename Format>
void CheckSaved(const Record& record, Parse parse, Format format) {
    const std::string text = format(record);
    Require(WellFormed(text));
    Record again{};
    parse(text, again);
    Require(again == record);
}

// The files the tick's plan writes: each well-formed and read back as the record it came from.
void CheckTickSaves(const RecordTicks& t) {
    for (const FileImage& write : t.lastPlan.writes) {
        const std::string_view name = write.name;
        if (name == kButtonFile) {
            CheckSaved(t.m.button, ParseButtonFile, RecordBytes<ButtonDetectionData>);
        } else if (name == kBackUpFile) {
            CheckSaved(t.m.backup, ParseBackUpFile, RecordBytes<BackUpData>);
        } else {
            Require(WellFormed(write.content));
        }
    }
    CheckSaved(t.m.ingredients, ParseIngredientFile, RecordBytes<IngredientSensingData>);
}

const std::tm kStart = At(12, 34, 0);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    bool ended = false;
    StateFileTexts files;
    files.button = NextFile(input, ended);
    files.ingredients = NextFile(input, ended);
    files.backup = NextFile(input, ended);

    // Runs only draw: from the levels loaded on, a level that rose has wrapped or been made up.
    IngredientSensingData levels;
    if (files.ingredients) ParseIngredientFile(*files.ingredients, levels);
    auto checkLevels = [&levels](const IngredientSensingData& now) {
        Require(now.water <= levels.water && now.beans <= levels.beans);
        levels = now;
    };

    RecordTicks t;
    t.FirstTick(files, kStart);
    CheckTickSaves(t);
    checkLevels(t.m.ingredients);

    // The longest run, a hot extraction that grinds, ends within 23 ticks; a reservation due
    // in the start minute may start one fresh run of each kind after it.
    const bool reservationThisHour =
        t.m.button.cleanHour == kStart.tm_hour || t.m.button.extractHour == kStart.tm_hour;
    const int bound = reservationThisHour ? 48 : 24;
    std::tm time = RecordTicks::Later(kStart, 1);
    for (int tick = 1; !t.Waiting(); ++tick) {
        Require(tick < bound);
        t.Tick(time);
        time = RecordTicks::Later(time, 1);
        CheckTickSaves(t);
        checkLevels(t.m.ingredients);
    }
    return 0;
}
