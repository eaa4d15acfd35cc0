// An input stream that holds fixed bytes and then ends, as a stream does at its end: the
// operator's typing for the parsers' tests and fuzz targets, with no descriptor behind it.
#pragma once

#include <string_view>

#include "console/input_stream.h"

inline InputStream StreamOverText(std::string_view text) {
    InputStream stream(-1);
    stream.ReplaceHeld(0, text);
    return stream;
}
