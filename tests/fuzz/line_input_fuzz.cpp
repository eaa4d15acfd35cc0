// The dialogs' line reader over any bytes, through the input stream over fixed bytes as the
// dialogs read standard input: amounts and times are read line after line until the input ends.
// Every read takes exactly the bytes it reports, leaves the byte after a number in the stream,
// gives a number the C library reads the same, and every line moves the stream on.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/input_stream.h"
#include "dialogs/line_input.h"
#include "text_input.h"

#include "require.h"

namespace {

// Bytes of the input read so far.
long Position(const InputStream& in, std::string_view input) {
    return static_cast<long>(input.size() - in.Held());
}

// The byte the next reader gets, left in the stream; EOF at its end.
int Peek(InputStream& in) {
    const int c = in.Take();
    in.GiveBack(c);
    return c;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// A number the reader gave: the bytes it took are blanks, then the number as strtoll reads it.
void CheckNumber(const NumberEntry& entry, const std::string& taken, InputStream& in) {
    if (entry.inputEnded) Require(Peek(in) == EOF);
    if (entry.status == EntryStatus::EndOfInput) {
        Require(Peek(in) == EOF);
        return;
    }
    if (entry.status == EntryStatus::NoNumber) return;
    Require(!IsDigit(Peek(in)));
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(taken.c_str(), &end, 10);
    Require(*end == '\0');
    if (entry.status == EntryStatus::Number) {
        Require(errno == 0 && value == entry.value);
    } else {
        Require(errno == ERANGE || value < INT32_MIN || value > INT32_MAX);
    }
}

// A time the reader gave: the hour as strtoll reads what was taken, then a colon at once and
// the minute as strtoll reads what follows it.
void CheckTime(const TimeEntry& time, const std::string& taken, InputStream& in) {
    if (time.inputEnded) Require(Peek(in) == EOF);
    Require(!time.hasMinute || time.hasHour);
    if (time.status == EntryStatus::Number) Require(time.hasHour);
    if (time.status == EntryStatus::NoNumber || time.status == EntryStatus::OutOfRange) {
        Require(!time.hasHour);
    }
    if (time.status == EntryStatus::EndOfInput) Require(Peek(in) == EOF);
    if (!time.hasHour) return;
    char* end = nullptr;
    Require(std::strtoll(taken.c_str(), &end, 10) == time.hour);
    if (!time.hasMinute) return;
    Require(*end == ':');
    const char* minute = end + 1;
    Require(std::strtoll(minute, &end, 10) == time.minute && *end == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The first byte's bits choose, line by line, an amount or a time, as the dialogs ask; the
    // stream holds the bytes after it.
    if (size < 1) return 0;
    const unsigned choices = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    InputStream in = StreamOverText(bytes);
    const std::string_view input(bytes);
    for (unsigned line = 0;; ++line) {
        const long start = Position(in, input);
        std::string taken;
        EntryStatus status;
        if ((choices >> (line % 8) & 1) != 0) {
            const TimeEntry time = ReadTime(in, &taken);
            status = time.status;
            CheckTime(time, taken, in);
        } else {
            const NumberEntry number = ReadNumber(in, &taken);
            status = number.status;
            CheckNumber(number, taken, in);
        }
        const long afterEntry = Position(in, input);
        Require(taken == input.substr(start, afterEntry - start));
        if (status == EntryStatus::EndOfInput) break;

        std::string rest;
        const bool lineEnded = DiscardLine(in, &rest);
        const long afterLine = Position(in, input);
        Require(rest + (lineEnded ? "\n" : "") == input.substr(afterEntry, afterLine - afterEntry));
        Require(afterLine > start);
        if (!lineEnded) break;
    }
    return 0;
}
