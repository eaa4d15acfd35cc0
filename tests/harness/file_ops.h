// What the file-operation shim saw a simulator do: its log read back as a list of lines, and
// the options that load the shim into a bench's simulator.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_bench.h"

namespace bench {

// The log of the file operations of the simulators started with these options.
inline void WatchFileOps(Options& options, const std::string& logPath) {
    options.preload.push_back(FILE_OP_SHIM_PATH);
    options.environment["COFFEE_SHIM_LOG"] = logPath;
}

inline std::vector<std::string> FileOps(const std::string& logPath) {
    std::vector<std::string> lines;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline int CountOps(const std::vector<std::string>& ops, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        ops.begin(), ops.end(), [&](const std::string& op) { return op.rfind(prefix, 0) == 0; }));
}

}  // namespace bench
