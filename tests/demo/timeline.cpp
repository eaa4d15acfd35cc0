/*
 * Rewrites the measured times of a recording in place and derives the animation's frames and bell
 * times from it. The status panels give both the typical lag and the fixed points between which
 * the other pieces are held. Frames and bells copy the time of their piece, so the recording has
 * to be put on the machine's clock before they are taken for them to share it.
 */
#include "timeline.h"

#include <algorithm>
#include <limits>

namespace demo {

namespace {

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values, and no values give 0, so a recording without panels is not shifted.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// With a start at 36000, a panel showing 36000 belongs at 1 s, the end of that second.
double PanelTime(const Recording& recording, const Chunk& chunk) {
    return chunk.shot.panelClock + 1 - recording.startClock;
}

}  // namespace

void PutOnMachineClock(Recording& recording) {
    std::vector<Chunk>& chunks = recording.chunks;
    std::vector<double> lags;
    for (const Chunk& chunk : chunks) {
        if (chunk.shot.panelClock >= 0) lags.push_back(chunk.at - PanelTime(recording, chunk));
    }
    const double lag = Median(lags);
    // The time of the next panel from each piece on.
    std::vector<double> nextPanel(chunks.size() + 1, std::numeric_limits<double>::infinity());
    // Runs backwards so that each piece inherits the panel after it; infinity stands where none
    // follows.
    for (std::size_t i = chunks.size(); i-- > 0;) {
        nextPanel[i] =
            chunks[i].shot.panelClock >= 0 ? PanelTime(recording, chunks[i]) : nextPanel[i + 1];
    }
    // Each piece between the panel before it and the one after it.
    double floor = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const double at = chunks[i].shot.panelClock >= 0 ? nextPanel[i] : chunks[i].at - lag;
        // The upper bound is raised to the floor because std::clamp needs ordered bounds. Times
        // therefore never decrease, even if a panel's clock steps back.
        chunks[i].at = std::clamp(at, floor, std::max(floor, nextPanel[i]));
        floor = chunks[i].at;
    }

    for (Caption& caption : recording.captions) {
        double at = caption.at - lag;
        // The chunks already carry their new times here, so both limits are on the machine's
        // clock.
        if (caption.after > 0 && caption.after <= chunks.size()) {
            at = std::max(at, chunks[caption.after - 1].at);
        }
        if (caption.after < chunks.size()) at = std::min(at, chunks[caption.after].at);
        caption.at = std::max(at, 0.0);
    }
}

bool SameScreen(const screenshot::ScreenCells& a, const screenshot::ScreenCells& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
            return p.text == q.text && p.width == q.width;
        });
    });
}

std::vector<Frame> FramesOf(const Recording& recording, double shortest) {
    std::vector<Frame> frames;
    const auto same = [](const Frame& frame, const Shot& shot) {
        return frame.cursor == shot.cursor && SameScreen(frame.cells, shot.cells);
    };
    for (const Chunk& chunk : recording.chunks) {
        if (!frames.empty() && same(frames.back(), chunk.shot)) continue;
        // The age counts from the frame's kept time, not from its last replacement: with 0.04,
        // changes at 0, 0.03 and 0.06 leave frames at 0 and 0.06.
        if (!frames.empty() && chunk.at - frames.back().at < shortest) {
            frames.back().cells = chunk.shot.cells;
            frames.back().cursor = chunk.shot.cursor;
            // A panel's time is exact: the rest of its write read a moment before it takes it.
            if (chunk.shot.panelClock >= 0) frames.back().at = chunk.at;
            // The step it replaced may have been all that differed from the frame before.
            if (frames.size() > 1 && same(frames[frames.size() - 2], chunk.shot)) frames.pop_back();
            continue;
        }
        frames.push_back({chunk.at, chunk.shot.cells, chunk.shot.cursor});
    }
    return frames;
}

std::vector<double> BellTimes(const Recording& recording) {
    std::vector<double> bells;
    for (const Chunk& chunk : recording.chunks) {
        for (const char c : chunk.bytes) {
            if (c == '\a') bells.push_back(chunk.at);
        }
    }
    return bells;
}

}  // namespace demo
