// A file size limit for the length of a scope, in place of a full disk: a write stops part-way,
// as it would there, and the signal the limit sends is ignored meanwhile.
#pragma once

#include <sys/resource.h>

#include <csignal>

class SmallFileLimit {
public:
    explicit SmallFileLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallFileLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    SmallFileLimit(const SmallFileLimit&) = delete;
    SmallFileLimit& operator=(const SmallFileLimit&) = delete;

private:
    rlimit old_{};
};
