// Typed numbers and times, read from the same input stream as the keys once the entry's line
// is there; what a line leaves unread stays in the stream, for the dialog's key waits, until
// the dialog drops the rest of the line as it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/input_stream.h"
#include "console/rows.h"

enum class EntryStatus {
    Number,      // a number that fits in 32 bits
    NoNumber,    // the line holds no number where one should begin
    OutOfRange,  // digits whose value does not fit in 32 bits
    EndOfInput,  // input ended before a number began
};

struct NumberEntry {
    EntryStatus status = EntryStatus::NoNumber;
    int32_t value = 0;
    bool inputEnded = false;  // input ended right after the entry (or before it)
};

// A time typed as hour:minute; each half is stored only when it was read.
struct TimeEntry {
    EntryStatus status = EntryStatus::NoNumber;  // of the hour
    bool hasHour = false;
    bool hasMinute = false;
    int32_t hour = 0;
    int32_t minute = 0;
    bool inputEnded = false;  // input ended before the entry's line did
};

// Reads one signed decimal number from the operator's line: blanks before it are skipped, then
// an optional sign and the digits. The first byte after the number stays in the stream. A line
// end before any digit ends the entry with no number and stays in the stream, so an empty line
// is an answer, not a wait for another line. Digits that the end of input follows are a number,
// as formatted input takes them. Bytes taken are appended to `taken` when given.
NumberEntry ReadNumber(InputStream& in, std::string* taken = nullptr);

// Reads "hour:minute": the colon must follow the hour at once, blanks may stand before the
// minute. The minute is read only after a colon; whatever follows stays in the stream.
TimeEntry ReadTime(InputStream& in, std::string* taken = nullptr);

// Reads and drops the rest of the line, its line end included. False when input ended first.
bool DiscardLine(InputStream& in, std::string* taken = nullptr);

// Rows the terminal's echo of `typed` runs past the prompt's row, with the prompt taking
// `promptColumns` columns of a row `columns` wide: control bytes echo as two columns (^X),
// tabs go to the next stop of eight, a three- or four-byte character takes two.
int ExtraEchoRows(int promptColumns, std::string_view typed, int columns = kLayoutColumns);
