// The records' fields in file order and the decimal text of their numbers: the bytes of the
// three state files, written into a string the caller keeps, so that a tick that formats them
// again reuses that string's storage and allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "state/records.h"

// A record's count of fields: a record is its fields in file order and nothing else, so a
// field added to it counts here, in the lists below and in the text kept of it, with no number
// to write again.
template <typename Record>
inline constexpr std::size_t kFieldCount = sizeof(Record) / sizeof(int32_t);

// The most fields of any record: the room FormattedFrom keeps.
inline constexpr std::size_t kMostFields =
    std::max({kFieldCount<ButtonDetectionData>, kFieldCount<IngredientSensingData>,
              kFieldCount<BackUpData>});

// The fields of each record in file order: writing and reading walk the same list.
std::array<int32_t*, kFieldCount<ButtonDetectionData>> RecordFields(ButtonDetectionData& button);
std::array<int32_t*, kFieldCount<IngredientSensingData>> RecordFields(
    IngredientSensingData& ingredients);
std::array<int32_t*, kFieldCount<BackUpData>> RecordFields(BackUpData& backup);

// The longest decimal text of a 32-bit value: "-2147483648".
inline constexpr std::size_t kDecimalBytes = 11;

// Writes the value in decimal at `at`, which has room for kDecimalBytes, with a '-' before a
// negative one and nothing else (the text of std::to_string and of printf's "%d"); returns the
// end of what it wrote.
char* WriteDecimal(char* at, int32_t value);

// Replaces `text` with the bytes of the record's file: its fields in order, one space between
// them, nothing after the last.
void FormatRecordInto(std::string& text, const ButtonDetectionData& button);
void FormatRecordInto(std::string& text, const IngredientSensingData& ingredients);
void FormatRecordInto(std::string& text, const BackUpData& backup);

// The field values a record's text was last formatted from, kept beside the text: a record
// whose fields are those values has that text already. None before the first formatting.
struct FormattedFrom {
    std::array<int32_t, kMostFields> values{};
    std::size_t count = 0;
};

// As FormatRecordInto, but only when a field differs from those `from` holds (or `text` was
// formatted from none); `from` then holds the record's fields.
void FormatRecordOnChange(std::string& text, FormattedFrom& from,
                          const ButtonDetectionData& button);
void FormatRecordOnChange(std::string& text, FormattedFrom& from,
                          const IngredientSensingData& ingredients);
void FormatRecordOnChange(std::string& text, FormattedFrom& from, const BackUpData& backup);
