#include "state/state_files.h"

#include <array>
#include <cctype>
#include <limits>

#include "state/file_replace.h"

namespace {

std::array<int32_t*, 9> Fields(ButtonDetectionData& b) {
    return {&b.mode,        &b.temperature,   &b.concentration,       &b.cleanHour,
            &b.cleanMinute, &b.extractHour,   &b.extractMinute,       &b.reservedTemperature,
            &b.reservedConcentration};
}

std::array<int32_t*, 3> Fields(IngredientSensingData& i) { return {&i.water, &i.beans, &i.powder}; }

std::array<int32_t*, 7> Fields(BackUpData& p) {
    return {&p.brewing,  &p.heating,    &p.grinding,  &p.extracting,
            &p.cleaning, &p.startWater, &p.startBeans};
}

// The fields of a record as written: one space between them, no line end.
template <typename Record>
std::string Format(Record record) {
    std::string text;
    for (int32_t* field : Fields(record)) {
        if (!text.empty()) text += ' ';
        text += std::to_string(*field);
    }
    return text;
}

bool IsFileSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One field at pos by the read rule; false when none can be read there.
bool ReadField(std::string_view text, std::size_t& pos, int32_t& value) {
    while (pos < text.size() && IsFileSpace(text[pos])) ++pos;
    std::size_t at = pos;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0) return false;
    // Accumulated as a negative number, so the smallest 32-bit value fits on its way.
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > kLimit) return false;
    }
    if (!negative && magnitude == kLimit) return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    pos = at;
    return true;
}

template <typename Record>
bool Load(const char* name, Record& record) {
    std::string text;
    if (!ReadWholeFile(name, text)) return false;
    auto fields = Fields(record);
    ReadFields(text, fields);
    return true;
}

}  // namespace

std::string FormatButtonFile(const ButtonDetectionData& button) { return Format(button); }
std::string FormatIngredientFile(const IngredientSensingData& ingredients) { return Format(ingredients); }
std::string FormatBackUpFile(const BackUpData& backup) { return Format(backup); }

void ReadFields(std::string_view text, std::span<int32_t* const> fields) {
    std::size_t pos = 0;
    for (int32_t* field : fields) {
        if (!ReadField(text, pos, *field)) return;
    }
}

void ParseButtonFile(std::string_view text, ButtonDetectionData& button) {
    auto fields = Fields(button);
    ReadFields(text, fields);
}

void ParseIngredientFile(std::string_view text, IngredientSensingData& ingredients) {
    auto fields = Fields(ingredients);
    ReadFields(text, fields);
}

void ParseBackUpFile(std::string_view text, BackUpData& backup) {
    auto fields = Fields(backup);
    ReadFields(text, fields);
}

void ButtonInterfaceController(ButtonDetectionData& button, int firstTick) {
    if (FileOpensForReading(kButtonFile)) {
        if (firstTick != 0) return;  // the start-up load later in this tick reads it as it is
    } else {
        button = ButtonDetectionData{};
    }
    const FileImage image{kButtonFile, FormatButtonFile(button)};
    ReplaceFiles({&image, 1});
}

void SensorInterfaceController(IngredientSensingData& ingredients) {
    if (FileOpensForReading(kIngredientFile)) return;
    ingredients = IngredientSensingData{};
    const FileImage image{kIngredientFile, FormatIngredientFile(ingredients)};
    ReplaceFiles({&image, 1});
}

void SaveEndOfTick(const IngredientSensingData& ingredients, const BackUpData& backup) {
    const FileImage images[] = {
        {kIngredientFile, FormatIngredientFile(ingredients)},
        {kBackUpFile, FormatBackUpFile(backup)},
    };
    ReplaceFiles(images);
}

void SaveIngredientFile(const IngredientSensingData& ingredients) {
    const FileImage image{kIngredientFile, FormatIngredientFile(ingredients)};
    ReplaceFiles({&image, 1});
}

bool LoadButtonFile(ButtonDetectionData& button) { return Load(kButtonFile, button); }
bool LoadIngredientFile(IngredientSensingData& ingredients) { return Load(kIngredientFile, ingredients); }
bool LoadBackUpFile(BackUpData& backup) { return Load(kBackUpFile, backup); }
