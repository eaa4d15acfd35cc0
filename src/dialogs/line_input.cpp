#include "dialogs/line_input.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "state/decimal.h"

namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// One byte from the stream, noted in `taken` when it is kept.
int Take(InputStream& in, std::string* taken) {
    const int c = in.Take();
    if (c != EOF && taken != nullptr) taken->push_back(static_cast<char>(c));
    return c;
}

// Gives back the last byte taken: it belongs to whoever reads next.
void GiveBack(InputStream& in, int c, std::string* taken) {
    in.GiveBack(c);
    if (taken != nullptr && !taken->empty()) taken->pop_back();
}

}  // namespace

NumberEntry ReadNumber(InputStream& in, std::string* taken) {
    std::fflush(stdout);
    int c = Take(in, taken);
    while (IsBlank(c)) c = Take(in, taken);
    if (c == EOF) return {EntryStatus::EndOfInput, 0, true};

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = Take(in, taken);
        if (c == EOF) return {EntryStatus::EndOfInput, 0, true};
    }
    if (!IsDecimalDigit(c)) {
        GiveBack(in, c, taken);
        return {EntryStatus::NoNumber, 0, false};
    }

    DecimalNumber number(negative);
    while (IsDecimalDigit(c)) {
        number.TakeDigit(c);
        c = Take(in, taken);
    }
    const bool ended = c == EOF;
    if (!ended) GiveBack(in, c, taken);

    const std::optional<int32_t> value = number.Value();
    if (!value) return {EntryStatus::OutOfRange, 0, ended};
    return {EntryStatus::Number, *value, ended};
}

TimeEntry ReadTime(InputStream& in, std::string* taken) {
    TimeEntry time;
    const NumberEntry hour = ReadNumber(in, taken);
    time.status = hour.status;
    time.inputEnded = hour.inputEnded;
    if (hour.status != EntryStatus::Number) return time;
    time.hasHour = true;
    time.hour = hour.value;
    if (hour.inputEnded) return time;

    const int c = Take(in, taken);
    if (c == EOF) {
        time.inputEnded = true;
        return time;
    }
    if (c != ':') {
        GiveBack(in, c, taken);
        return time;
    }
    const NumberEntry minute = ReadNumber(in, taken);
    time.inputEnded = minute.inputEnded;
    if (minute.status == EntryStatus::Number) {
        time.hasMinute = true;
        time.minute = minute.value;
    }
    return time;
}

bool DiscardLine(InputStream& in, std::string* taken) {
    std::fflush(stdout);
    for (;;) {
        const int c = Take(in, taken);
        if (c == EOF) return false;
        if (c == '\n') {
            if (taken != nullptr) taken->pop_back();
            return true;
        }
    }
}

int ExtraEchoRows(int promptColumns, std::string_view typed, int columns) {
    if (columns < 2) columns = kLayoutColumns;  // no window to measure
    int64_t column = promptColumns;  // columns filled so far, counted from the row's start
    for (const char byte : typed) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\t') {
            // Tab stops are every eight columns of the row; the last one stops short of a wrap.
            const int64_t inRow = column % columns;
            column += std::min<int64_t>((inRow / 8 + 1) * 8, columns - 1) - inRow;
        } else if (c < 0x20 || c == 0x7f || c >= 0xe0) {
            // A control byte echoes as ^X; a three- or four-byte character is a wide one.
            column += 2;
        } else if (c < 0x80 || c >= 0xc0) {
            column += 1;
        }
    }
    // A row filled to its last column holds the wrap until the next character.
    return column <= 0 ? 0 : static_cast<int>((column - 1) / columns);
}
