#include "asciicast.h"

#include <cstdio>

namespace demo {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The second byte of a three- or four-byte character is narrower after some leads: what lies
// outside would spell a character the short way, a surrogate half or a code past U+10FFFF.
bool SecondAllowed(char lead, unsigned char second) {
    switch (static_cast<unsigned char>(lead)) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default: return true;
    }
}

// The length of the character a lead byte begins, 0 for a byte that begins none.
std::size_t LengthOf(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length of the whole character at `at`; 0 when the bytes there are no character; the
// negative of the bytes present when they are the cut-off start of one.
long CharacterAt(std::string_view bytes, std::size_t at) {
    const std::size_t length = LengthOf(static_cast<unsigned char>(bytes[at]));
    if (length == 0) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) return -static_cast<long>(k);
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if (!Continuation(next) || (k == 1 && !SecondAllowed(bytes[at], next))) return 0;
    }
    return static_cast<long>(length);
}

// JSON's own escapes for the control characters a terminal's output is full of.
const char* ShortEscape(unsigned char byte) {
    switch (byte) {
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        default: return nullptr;
    }
}

}  // namespace

std::size_t WholeCharacters(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const long length = CharacterAt(bytes, at);
        if (length < 0) return at;
        at += length == 0 ? 1 : static_cast<std::size_t>(length);
    }
    return at;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const long length = CharacterAt(text, at);
        if (length <= 0) {
            out += kReplacement;
            ++at;
        } else if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++at;
        } else if (const char* shortEscape = ShortEscape(byte)) {
            out += shortEscape;
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
            ++at;
        } else {
            out.append(text.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        }
    }
    return out + "\"";
}

std::string Asciicast(const std::vector<Chunk>& chunks, int width, int height,
                      std::string_view title) {
    std::string cast = "{\"version\": 2, \"width\": " + std::to_string(width) +
                       ", \"height\": " + std::to_string(height) +
                       ", \"title\": " + JsonString(title) +
                       ", \"env\": {\"TERM\": \"xterm\", \"LANG\": \"C.UTF-8\"}}\n";
    // A character cut between two reads goes out whole with the later one.
    std::string held;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        held += chunks[i].bytes;
        const std::size_t whole = i + 1 < chunks.size() ? WholeCharacters(held) : held.size();
        if (whole == 0) continue;
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", chunks[i].at);
        cast += std::string("[") + time + ", \"o\", " + JsonString(held.substr(0, whole)) + "]\n";
        held.erase(0, whole);
    }
    return cast;
}

}  // namespace demo
