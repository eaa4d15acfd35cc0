// Typed numbers and times, read in the terminal's own line mode from the same standard input
// stream as the keys; what a line leaves unread is read later as keys.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class EntryStatus {
    Number,      // a number that fits in 32 bits
    NoNumber,    // the line holds no number where one should begin
    OutOfRange,  // digits whose value does not fit in 32 bits
    EndOfInput,  // input ended before the entry did
};

struct NumberEntry {
    EntryStatus status = EntryStatus::NoNumber;
    int32_t value = 0;
};

// A time typed as hour:minute; each half is stored only when it was read.
struct TimeEntry {
    EntryStatus status = EntryStatus::NoNumber;  // of the hour; EndOfInput for the whole entry
    bool hasHour = false;
    bool hasMinute = false;
    int32_t hour = 0;
    int32_t minute = 0;
};

// Reads one signed decimal number from the operator's line: blanks before it are skipped, then
// an optional sign and the digits. The first byte after the number stays in the stream. A line
// end before any digit ends the entry with no number and stays in the stream, so an empty line
// is an answer, not a wait for another line. Bytes taken are appended to `taken` when given.
NumberEntry ReadNumber(std::FILE* in, std::string* taken = nullptr);

// Reads "hour:minute": the colon must follow the hour at once, blanks may stand before the
// minute. The minute is read only after a colon; whatever follows stays in the stream.
TimeEntry ReadTime(std::FILE* in, std::string* taken = nullptr);

// Reads and drops the rest of the line, its line end included. False when input ended first.
bool DiscardLine(std::FILE* in, std::string* taken = nullptr);

// Rows the terminal's echo of `typed` runs past the prompt's row, with the prompt taking
// `promptColumns` columns of a 50-column row: control bytes echo as two columns (^X), tabs
// go to the next stop of eight, a three- or four-byte character takes two.
int ExtraEchoRows(int promptColumns, std::string_view typed);
