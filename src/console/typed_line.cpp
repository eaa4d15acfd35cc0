#include "console/typed_line.h"

#include <cstdio>
#include <optional>

#include "console/terminal_mode.h"

namespace {

bool LineEndHeld(const InputStream& in) {
    return in.HeldBytes().find('\n') != std::string_view::npos;
}

// Shows the held bytes, up to the line end, that no one has echoed yet.
void ShowUnechoed(InputStream& in) {
    const std::string_view held = in.HeldBytes();
    const std::size_t lineEnd = held.find('\n');
    const std::size_t upTo = lineEnd == std::string_view::npos ? held.size() : lineEnd + 1;
    const std::size_t echoed = in.EchoedHeld();
    if (upTo <= echoed) return;
    std::fputs(LineModeEcho(held.substr(echoed, upTo - echoed)).c_str(), stdout);
    in.MarkEchoed(upTo - echoed);
}

}  // namespace

std::string LineModeEcho(std::string_view typed) {
    std::string echo;
    for (const char byte : typed) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f)) {
            echo += byte;
        } else {
            echo += '^';
            echo += static_cast<char>(c ^ 0x40);
        }
    }
    return echo;
}

TypedLine ReadTypedLine(InputStream& in) {
    if (in.IsTerminal()) {
        // Whatever waits now arrived during raw key mode: the terminal did not echo it.
        while (!LineEndHeld(in) && in.Fill(0) == Arrival::Bytes) {
        }
    }
    std::optional<LineMode> lineMode;
    if (!LineEndHeld(in) && !in.EndPending()) lineMode.emplace();
    if (in.IsTerminal()) ShowUnechoed(in);
    std::fflush(stdout);
    while (!LineEndHeld(in) && !in.EndPending()) {
        if (in.FillLine() == Arrival::Ended) break;
    }

    TypedLine line;
    const std::string_view held = in.HeldBytes();
    const std::size_t lineEnd = held.find('\n');
    line.endedEarly = lineEnd == std::string_view::npos;
    line.text = held.substr(0, line.endedEarly ? held.size() : lineEnd);
    return line;
}
