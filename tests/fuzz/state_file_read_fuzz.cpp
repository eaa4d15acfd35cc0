// The state files' read rule over any bytes: it agrees with the C library's reading of signed
// decimal numbers, stops at the first field it cannot read and leaves that field and every
// later one as they were, and what it reads writes back to bytes that read the same.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state/records.h"
#include "state/state_files.h"

#include "record_bytes.h"
#include "require.h"

namespace {

constexpr std::size_t kFields = 9;  // the longest record, the button file's

// The same rule told another way: strtoll from where the last field ended, as long as it
// converts a number that fits in 32 bits. `text` ends in NUL, which no field takes.
std::size_t ReferenceRead(const std::string& text, int32_t (&fields)[kFields]) {
    const char* at = text.c_str();
    for (std::size_t i = 0; i < kFields; ++i) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(at, &end, 10);
        if (end == at || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return i;
        fields[i] = static_cast<int32_t>(value);
        at = end;
    }
    return kFields;
}

// Reading a record, writing it and reading the bytes written gives the same record back.
template <typename Record, typename Parse, typename Format>
void RoundTrip(std::string_view bytes, Parse parse, Format format) {
    Record read;
    parse(bytes, read);
    Record again;
    parse(format(read), again);
    Require(again == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The rule, into a record whose fields start as 0 and one whose fields start as 1: a field
    // read holds the same value in both, a field not read keeps its own.
    ButtonDetectionData zeroRecord{0, 0, 0, 0, 0, 0, 0, 0, 0};
    ButtonDetectionData oneRecord{1, 1, 1, 1, 1, 1, 1, 1, 1};
    ParseButtonFile(bytes, zeroRecord);
    ParseButtonFile(bytes, oneRecord);
    const int32_t zeros[kFields] = {
        zeroRecord.mode,          zeroRecord.temperature,         zeroRecord.concentration,
        zeroRecord.cleanHour,     zeroRecord.cleanMinute,         zeroRecord.extractHour,
        zeroRecord.extractMinute, zeroRecord.reservedTemperature, zeroRecord.reservedConcentration};
    const int32_t ones[kFields] = {
        oneRecord.mode,          oneRecord.temperature,         oneRecord.concentration,
        oneRecord.cleanHour,     oneRecord.cleanMinute,         oneRecord.extractHour,
        oneRecord.extractMinute, oneRecord.reservedTemperature, oneRecord.reservedConcentration};
    std::size_t read = 0;
    while (read < kFields && zeros[read] == ones[read]) ++read;
    for (std::size_t i = read; i < kFields; ++i) Require(zeros[i] == 0 && ones[i] == 1);

    // The C library's reading agrees, on the fields read and on where reading stops. It stops
    // at a NUL byte as at the end of the text, and so does the rule, since NUL is no number.
    int32_t reference[kFields] = {};
    const std::size_t referenceRead = ReferenceRead(std::string(bytes), reference);
    Require(referenceRead == read);
    for (std::size_t i = 0; i < read; ++i) Require(reference[i] == zeros[i]);

    RoundTrip<ButtonDetectionData>(bytes, ParseButtonFile, RecordBytes<ButtonDetectionData>);
    RoundTrip<IngredientSensingData>(bytes, ParseIngredientFile,
                                     RecordBytes<IngredientSensingData>);
    RoundTrip<BackUpData>(bytes, ParseBackUpFile, RecordBytes<BackUpData>);
    return 0;
}
