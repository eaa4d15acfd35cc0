#include "state/state_files.h"

#include <unistd.h>

#include <array>
#include <utility>

#include "state/file_replace.h"
#include "state/record_text.h"

namespace {

// The white space formatted input skips before a number.
bool IsFileSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Characters of a file's text, read into memory, taken one at a time by the read rule.
struct TextSource {
    std::string_view text;
    std::size_t pos = 0;
    [[nodiscard]] int Peek() const {
        return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1;
    }
    void Advance() { ++pos; }
};

// One field by the read rule; false when none can be read at this place. A number outside
// 32 bits is no field: the digits are counted no further than the limit, so nothing wraps.
bool ReadField(TextSource& in, int32_t& value) {
    while (IsFileSpace(in.Peek())) in.Advance();
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Advance();
    }
    if (!IsDigit(in.Peek())) return false;
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t magnitude = 0;
    for (; IsDigit(in.Peek()); in.Advance()) {
        magnitude = magnitude * 10 + (in.Peek() - '0');
        if (magnitude > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// Reads the fields in order and stops at the first that cannot be read.
void ReadFieldsFrom(TextSource& in, std::span<int32_t* const> fields) {
    for (int32_t* field : fields) {
        // A plain loop says best that reading stops at the first field that cannot be read.
        // cppcheck-suppress useStlAlgorithm
        if (!ReadField(in, *field)) return;
    }
}

// The start-up load reads no more than this of a file: far more than any record needs, and a
// file of any length, even one still growing, starts the machine as fast as a short one.
constexpr std::size_t kLoadLimit = std::size_t{64} * 1024;

std::optional<std::string> ReadStateFile(const char* name) {
    const int fd = OpenStateFileForReading(name);
    if (fd < 0) return std::nullopt;
    std::string text = ReadAtMost(fd, kLoadLimit);
    close(fd);
    return text;
}

}  // namespace

std::string FormatButtonFile(const ButtonDetectionData& button) {
    std::string text;
    FormatRecordInto(text, button);
    return text;
}
std::string FormatIngredientFile(const IngredientSensingData& ingredients) {
    std::string text;
    FormatRecordInto(text, ingredients);
    return text;
}
std::string FormatBackUpFile(const BackUpData& backup) {
    std::string text;
    FormatRecordInto(text, backup);
    return text;
}

void ReadFields(std::string_view text, std::span<int32_t* const> fields) {
    TextSource in{text};
    ReadFieldsFrom(in, fields);
}

void ParseButtonFile(std::string_view text, ButtonDetectionData& button) {
    auto fields = RecordFields(button);
    ReadFields(text, fields);
}

void ParseIngredientFile(std::string_view text, IngredientSensingData& ingredients) {
    auto fields = RecordFields(ingredients);
    ReadFields(text, fields);
}

void ParseBackUpFile(std::string_view text, BackUpData& backup) {
    auto fields = RecordFields(backup);
    ReadFields(text, fields);
}

StateFileTexts LoadStateFiles() {
    return {ReadStateFile(kButtonFile), ReadStateFile(kIngredientFile), ReadStateFile(kBackUpFile)};
}

bool ButtonInterfaceController(FileLedger& ledger) {
    return FileOpensForReading(kButtonFile, ledger);
}

bool SensorInterfaceController(FileLedger& ledger) {
    return FileOpensForReading(kIngredientFile, ledger);
}

// A plan may write one file twice (the ingredient file before and after the step), and each
// file has one temporary name: the plan goes in runs of distinct files, each run prepared
// whole before its renames, in order.
bool SaveStateFiles(std::span<const FileImage> writes, FileLedger& ledger) {
    std::size_t begin = 0;
    while (begin < writes.size()) {
        std::size_t end = begin + 1;
        auto repeats = [&](std::size_t i) {
            for (std::size_t j = begin; j < i; ++j) {
                if (std::string_view(writes[j].name) == writes[i].name) return true;
            }
            return false;
        };
        while (end < writes.size() && !repeats(end)) ++end;
        if (!ReplaceFiles(writes.subspan(begin, end - begin), ledger)) return false;
        begin = end;
    }
    return true;
}
