#include "waiting_second.h"

#include <fstream>
#include <sstream>

namespace cost {

namespace {

// A wait for the next second: a poll of the keys, the redraw wake, the timer and, where the
// directory is watched, the watch (3 or 4 descriptors), that blocks with no timeout, finished.
bool IsWait(const TracedCall& call) {
    const bool blocking = call.line.find("], 3, -1)") != std::string::npos ||
                          call.line.find("], 4, -1)") != std::string::npos;
    return call.name == "poll" && blocking && call.line.find(" = ") != std::string::npos;
}

}  // namespace

std::vector<TracedCall> WaitingSecond(const std::string& log, double after) {
    std::ifstream in(log);
    std::vector<TracedCall> calls;
    std::vector<std::size_t> waits;  // the index of each wait in `calls`
    for (std::string line; std::getline(in, line);) {
        // "PID SECONDS.MICROS call(...) = result"
        std::istringstream words(line);
        long pid = 0;
        double at = 0;
        if (!(words >> pid >> at) || at < after) continue;
        std::string rest;
        std::getline(words >> std::ws, rest);
        const std::size_t open = rest.find('(');
        if (open == std::string::npos || rest.rfind("+++", 0) == 0 || rest.rfind("---", 0) == 0)
            continue;
        calls.push_back({rest.substr(0, open), rest});
        if (IsWait(calls.back())) waits.push_back(calls.size() - 1);
    }
    if (waits.size() < 2) return {};
    const std::size_t from = waits[waits.size() - 2] + 1;
    const std::size_t to = waits.back() + 1;
    return {calls.begin() + static_cast<long>(from), calls.begin() + static_cast<long>(to)};
}

bool SameCalls(const std::vector<TracedCall>& a, const std::vector<TracedCall>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name) return false;
    }
    return true;
}

}  // namespace cost
