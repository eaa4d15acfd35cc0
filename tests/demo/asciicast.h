// The recorded session as an asciicast (version 2) for terminal players: a header line, then one
// line [time, "o", text] for each piece of output, timed in the machine's seconds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recording.h"

namespace demo {

std::string Asciicast(const std::vector<Chunk>& chunks, int width, int height,
                      std::string_view title);

// A JSON string of UTF-8 text. A byte that is no part of a UTF-8 character becomes U+FFFD.
std::string JsonString(std::string_view text);

// How many leading bytes of `bytes` hold whole UTF-8 characters (or bytes that can never be
// part of one): the rest is the start of a character that the next piece of output completes.
std::size_t WholeCharacters(std::string_view bytes);

}  // namespace demo
