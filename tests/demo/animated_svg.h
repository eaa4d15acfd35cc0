// The recorded session as one animated SVG picture that plays in a loop: each distinct row of
// the screen (and each place of the cursor, each caption, the bell mark) is written once and
// shown and hidden by SMIL timing, so the picture stays small; no script, no external resource.
#pragma once

#include <string>
#include <vector>

#include "recording.h"

namespace demo {

struct Animation {
    std::vector<Frame> frames;      // in order of time
    std::vector<Caption> captions;  // shown below the screen, each until the next
    std::vector<double> bells;      // a mark flashes beside the caption at each
    double duration = 0;            // of one loop, in seconds
    double posterAt = 0;            // the moment a viewer that does not animate shows
};

std::string AnimatedSvg(const Animation& animation);

}  // namespace demo
