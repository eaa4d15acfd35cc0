/*
 * Cuts the logs of strace and callgrind into passes of the program's loop and selects the passes
 * to be measured. StracePasses fills in calls, bytes, renames and syncs, while CallgrindPasses
 * fills in instructions, allocations and renames, so a pass from one tool leaves the other's
 * fields at their defaults. SteadyPasses, WaitingPasses and Replacing then filter either kind,
 * with renames as the one count both tools supply.
 */
#include "passes.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cost {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Used on system call names from strace and on function names from callgrind, so both kinds of
// pass can be grouped by files replaced.
bool IsRename(const std::string& name) {
    return name == "rename" || name == "renameat" || name == "renameat2";
}

bool IsAllocation(const std::string& name) {
    return name == "malloc" || name == "calloc" || name == "realloc" || name == "aligned_alloc" ||
           name == "posix_memalign" || name == "memalign";
}

// The result after the last " = " of a finished call, -1 when it failed or is not there.
long Result(const std::string& line) {
    // Searched from the end, because a quoted argument may itself contain " = ".
    const std::size_t at = line.rfind(" = ");
    if (at == std::string::npos) return -1;
    char* end = nullptr;
    // A result without digits, such as "?", leaves the end pointer where it started and gives -1,
    // like a failed call.
    const long value = std::strtol(line.c_str() + at + 3, &end, 10);
    return end == line.c_str() + at + 3 ? -1 : value;
}

// The descriptor of a call whose first argument is one, -1 otherwise.
long FirstDescriptor(const std::string& line, std::size_t open) {
    // The comma is required: "write(1, ..." gives 1, while "close(3)" gives -1 because a bracket
    // follows the number.
    char* end = nullptr;
    const long fd = std::strtol(line.c_str() + open + 1, &end, 10);
    return end == line.c_str() + open + 1 || *end != ',' ? -1 : fd;
}

// A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<Pass> StracePasses(const std::string& log) {
    std::vector<Pass> passes;
    std::istringstream in(log);
    bool waited = false;  // the first wait has ended: a pass is open
    Pass pass;
    for (std::string line; std::getline(in, line);) {
        // "PID SECONDS.MICROS call(...) = result", or with a single process no PID
        std::istringstream words(line);
        std::string first;
        std::string rest;
        words >> first;
        // A pid has no dot and the time has one, which tells the two line formats apart.
        if (first.find('.') == std::string::npos) words >> first;  // the time after the pid
        std::getline(words >> std::ws, rest);
        const std::size_t open = rest.find('(');
        // Skips exit and signal lines and the resumed half of an interrupted call, which was
        // already counted by its first half.
        if (open == std::string::npos || rest.rfind("+++", 0) == 0 || rest.rfind("---", 0) == 0 ||
            rest.rfind("<...", 0) == 0)
            continue;
        const std::string name = rest.substr(0, open);
        const bool wait = EndsWith(name, "poll");
        // Everything up to and including the first wait is dropped, because a pass begins where a
        // wait ends.
        if (!waited) {
            waited = wait;
            continue;
        }
        ++pass.calls;
        pass.lines.push_back(rest);
        if (IsRename(name)) ++pass.renames;
        if (name == "fsync" || name == "fdatasync") ++pass.syncs;
        const long fd = FirstDescriptor(rest, open);
        const long result = Result(rest);
        if ((name == "write" || name == "pwrite64" || name == "writev") && result > 0) {
            // Descriptor 1 is the terminal and those above 2 are files; output to 2 is in neither
            // sum, though the call itself is counted.
            if (fd == 1)
                pass.terminalBytes += result;
            else if (fd > 2)
                pass.fileBytes += result;
        }
        if ((name == "read" || name == "pread64") && fd == 0) pass.readKeys = true;
        // The wait belongs to the pass it closes. Calls after the last wait never complete a pass
        // and are not returned.
        if (wait) {
            passes.push_back(pass);
            pass = Pass{};
        }
    }
    return passes;
}

Pass CallgrindPass(const std::string& dump) {
    Pass pass;
    std::istringstream in(dump);
    std::string callee;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("summary:", 0) == 0) {
            pass.instructions = std::strtol(line.c_str() + 8, nullptr, 10);
        } else if (line.rfind("cfn=", 0) == 0) {
            // Remembered for the calls line that follows. The dump must spell names out in full,
            // as the comparisons are exact and a numbered short form would not match.
            callee = line.substr(4);
        } else if (line.rfind("calls=", 0) == 0) {
            const long count = std::strtol(line.c_str() + 6, nullptr, 10);
            if (IsRename(callee)) pass.renames += static_cast<int>(count);
            if (IsAllocation(callee)) pass.allocations += count;
            // Cleared so that a later calls line without a callee of its own is not counted for
            // this one.
            callee.clear();
        }
    }
    return pass;
}

std::vector<Pass> CallgrindPasses(const std::string& prefix) {
    std::vector<Pass> passes;
    // Dumps are numbered from 1 and reading stops at the first missing number, so a gap hides the
    // dumps after it.
    for (int n = 1;; ++n) {
        std::ifstream probe(prefix + "." + std::to_string(n));
        if (!probe) return passes;
        passes.push_back(CallgrindPass(ReadText(prefix + "." + std::to_string(n))));
    }
}

std::vector<Pass> SteadyPasses(const std::vector<Pass>& passes, std::size_t skip) {
    // Drops the first `skip` passes and the last: with a skip of 3, five passes leave one and four
    // leave none. The test also keeps the range below from running backwards.
    if (passes.size() <= skip + 1) return {};
    return {passes.begin() + static_cast<long>(skip), passes.end() - 1};
}

std::vector<Pass> WaitingPasses(const std::vector<Pass>& passes, std::size_t skip) {
    std::vector<Pass> waiting;
    for (const Pass& p : SteadyPasses(passes, skip)) {
        // Passes from callgrind never have keys or syncs set, so for them only the renames decide.
        if (!p.readKeys && p.renames == 0 && p.syncs == 0) waiting.push_back(p);
    }
    return waiting;
}

bool SameCalls(const Pass& a, const Pass& b) {
    if (a.lines.size() != b.lines.size()) return false;
    for (std::size_t n = 0; n < a.lines.size(); ++n) {
        // Compares names in order and ignores arguments and results, so a different descriptor or
        // byte count does not make two passes differ.
        if (a.lines[n].substr(0, a.lines[n].find('(')) !=
            b.lines[n].substr(0, b.lines[n].find('(')))
            return false;
    }
    return true;
}

std::vector<Pass> Replacing(const std::vector<Pass>& passes, int files) {
    std::vector<Pass> kept;
    for (const Pass& p : passes) {
        // An exact match and not a minimum: a pass that replaced two files is not among those for
        // one.
        if (p.renames == files) kept.push_back(p);
    }
    return kept;
}

}  // namespace cost
