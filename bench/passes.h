// The exact cost of each pass of a program's loop, from the end of one wait to the end of the
// next (one pass a second while it waits): its system calls from a log of `strace -f -ttt`
// that traced every call, its user instructions and heap allocations from callgrind's dumps
// after each wait (`--dump-after=*poll --compress-strings=no`). A wait is any call whose name
// ends in "poll", so the split follows whatever set of descriptors a program waits on.
#pragma once

#include <string>
#include <vector>

namespace cost {

struct Pass {
    long calls = 0;          // system calls, the wait that ends the pass included (strace)
    long instructions = 0;   // user instructions (callgrind)
    long allocations = 0;    // calls of malloc, calloc, realloc and the aligned ones (callgrind)
    int renames = 0;         // rename, renameat, renameat2: the files the pass replaced
    int syncs = 0;           // fsync, fdatasync (strace)
    long terminalBytes = 0;  // written to standard output (strace)
    long fileBytes = 0;      // written to any other descriptor but standard error (strace)
    bool readKeys = false;   // read standard input (strace)
    std::vector<std::string> lines;  // the calls as strace wrote them, without pid and time
};

// The passes of a strace log, in order; calls before the first wait are not a pass.
std::vector<Pass> StracePasses(const std::string& log);

// One callgrind dump as a pass (its calls, syncs and bytes left at 0).
Pass CallgrindPass(const std::string& dump);

// The dumps `prefix`.1, `prefix`.2, ... that callgrind wrote, as passes in order (the dump at
// the program's end, `prefix` itself, left out).
std::vector<Pass> CallgrindPasses(const std::string& prefix);

// The passes of a program that waits: all but the first `skip` (the start and its first ticks)
// and the last (cut short when the program was ended).
std::vector<Pass> SteadyPasses(const std::vector<Pass>& passes, std::size_t skip);

// The steady passes (as above) of a program left to wait: no key read, no file replaced or
// synced.
std::vector<Pass> WaitingPasses(const std::vector<Pass>& passes, std::size_t skip);

// Whether two passes make the same calls in the same order (their arguments aside).
bool SameCalls(const Pass& a, const Pass& b);

// Of busy passes, those that replaced exactly `files` files.
std::vector<Pass> Replacing(const std::vector<Pass>& passes, int files);

}  // namespace cost
