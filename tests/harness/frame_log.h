// A log of every status panel the simulator draws, one frame a tick, taken the moment the screen
// has the whole panel, so tick-by-tick checks miss no tick however the output is read; and the
// readings of the panel's rows and of the output that tests share.
#pragma once

#include <array>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "console/rows.h"
#include "terminal_bench.h"

namespace bench {

using ::kClockRow;
using ::kStateRow;

// Seconds since midnight of a "hh:mm:ss" time as the panel shows it; -1 when it is not one.
inline int SecondsOfDay(std::string_view time) {
    const auto digit = [&](std::size_t at) { return time[at] - '0'; };
    if (time.size() != 8 || time[2] != ':' || time[5] != ':') return -1;
    for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
        if (time[at] < '0' || time[at] > '9') return -1;
    }
    return (digit(0) * 10 + digit(1)) * 3600 + (digit(3) * 10 + digit(4)) * 60 + digit(6) * 10 +
           digit(7);
}

// How many times `needle` occurs in `text`, counted without overlaps.
inline int Occurrences(std::string_view text, std::string_view needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// The value of a status row's text, after its label and the space that follows it. No value
// of the panel holds a space, so the value is what follows the row's last space.
inline std::string RowValue(const std::string& text) {
    const std::size_t last = text.rfind(' ');
    return last == std::string::npos ? text : text.substr(last + 1);
}

// Seconds of the day of every "현재 시간 hh:mm:ss" in what the simulator wrote, in order.
inline std::vector<int> TickSeconds(const std::string& output) {
    static const std::regex kClock("현재 시간 ([0-9]{2}:[0-9]{2}:[0-9]{2})");
    std::vector<int> seconds;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), kClock);
         it != std::sregex_iterator(); ++it) {
        seconds.push_back(SecondsOfDay((*it)[1].str()));
    }
    return seconds;
}

// Whether the state row of the screen shows the given state word.
inline bool Shows(const TerminalBench& b, const char* word) {
    return RowValue(b.Row(kStateRow)) == word;
}

struct Frame {
    std::array<std::string, kRows + 1> rows;  // rows[1] to rows[33], trailing blanks removed
    double fakeSeconds = 0;                   // as the bench reckons it
    std::size_t bells = 0;                    // bells rung before this frame was complete

    // The value of a status row, after its label and the space that follows it.
    std::string Value(int row) const { return RowValue(rows[static_cast<std::size_t>(row)]); }
    // The tick time shown on the clock row, "hh:mm:ss".
    std::string Time() const { return Value(kClockRow); }
};

// Whether the frame's state row shows the given state word.
inline bool Shows(const Frame& f, const char* word) { return f.Value(kStateRow) == word; }

class FrameLog {
public:
    explicit FrameLog(TerminalBench& bench) : bench_(bench) {
        bench_.OnFrame([this] {
            Frame frame;
            for (int row = 1; row <= kRows; ++row) {
                frame.rows[static_cast<std::size_t>(row)] = bench_.Row(row);
            }
            frame.fakeSeconds = bench_.FakeNow();
            frame.bells = bench_.Bells().size();
            frames_.push_back(std::move(frame));
        });
    }
    ~FrameLog() { bench_.OnFrame(nullptr); }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    const std::vector<Frame>& Frames() const { return frames_; }
    std::size_t Size() const { return frames_.size(); }
    const Frame& operator[](std::size_t i) const { return frames_[i]; }
    const Frame& Last() const { return frames_.back(); }

    // Reads output until a frame from index `from` on satisfies the condition; its index, or -1.
    template <typename Condition>
    long WaitForFrame(std::size_t from, Condition condition, double timeoutSeconds = 20) {
        long found = -1;
        bench_.WaitFor(
            [&] {
                for (std::size_t i = from; i < frames_.size(); ++i) {
                    if (condition(frames_[i])) {
                        found = static_cast<long>(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutSeconds);
        return found;
    }

    // Reads output until at least n frames are in the log.
    bool WaitForSize(std::size_t n, double timeoutSeconds = 20) {
        return bench_.WaitFor([&] { return frames_.size() >= n; }, timeoutSeconds);
    }

private:
    TerminalBench& bench_;
    std::vector<Frame> frames_;
};

}  // namespace bench
