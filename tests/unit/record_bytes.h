// A record's file bytes as a string of their own, made by the formatter the tick's save runs.
#pragma once

#include <string>

#include "state/record_text.h"

template <typename Record>
std::string RecordBytes(const Record& record) {
    std::string text;
    FormatRecordInto(text, record);
    return text;
}
