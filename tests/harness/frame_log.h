// A log of every status panel the simulator draws, one frame a tick, taken the moment the screen
// has the whole panel, so tick-by-tick checks miss no tick however the output is read.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "terminal_bench.h"

namespace bench {

struct Frame {
    std::array<std::string, kRows + 1> rows;  // rows[1] to rows[33], trailing blanks removed
    double fakeSeconds = 0;                   // as the bench reckons it
    std::size_t bells = 0;                    // bells rung before this frame was complete

    // The value of a status row, after its label and the space that follows it.
    std::string Value(int row) const;
    // The tick time shown on row 16, "hh:mm:ss".
    std::string Time() const { return Value(16); }
};

// No value of the panel holds a space, so the value is what follows the row's last space.
inline std::string Frame::Value(int row) const {
    const std::string& text = rows[static_cast<std::size_t>(row)];
    const std::size_t last = text.rfind(' ');
    return last == std::string::npos ? text : text.substr(last + 1);
}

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
