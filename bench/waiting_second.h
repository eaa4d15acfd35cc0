// One waiting second of a program, read from a log of `strace -f -ttt` that traced every call:
// the calls from the end of one wait for the next second to the end of the next, which is
// what the twin loop (bench/twin_loop.cpp) must make and nothing else.
#pragma once

#include <string>
#include <vector>

namespace cost {

struct TracedCall {
    std::string name;  // "newfstatat"
    std::string line;  // the call as strace wrote it, without the pid and the time
};

// The calls of the last whole second in the log that began after `after` (CLOCK_REALTIME
// seconds): from the call after one wait (a poll with no timeout) to the next wait, both
// included. Empty when the log holds no such second.
std::vector<TracedCall> WaitingSecond(const std::string& log, double after);

// Whether two seconds make the same calls in the same order (their arguments aside).
bool SameCalls(const std::vector<TracedCall>& a, const std::vector<TracedCall>& b);

}  // namespace cost
