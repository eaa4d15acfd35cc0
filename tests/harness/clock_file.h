// A fake clock the test moves itself. libfaketime reads the simulator's time from this file at
// every clock reading (FAKETIME_TIMESTAMP_FILE, uncached), so a tick comes when the test says
// and a check between two ticks never races a running clock. Name it in Options::clockFile.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "scratch_dir.h"

namespace bench {

class ClockFile {
public:
    // A clock that stands at the given "YYYY-MM-DD hh:mm:ss" until it is moved.
    explicit ClockFile(const std::string& dateTime = "2026-12-18 09:59:50")
        : dir_("coffee-clock", 0755) {
        StandAt(dateTime);
    }

    const std::string& Path() const { return path_; }

    // Stands the clock in the given second, 10 ms before its end: the simulator waits for the
    // turn of the second, so it looks at the clock again every 10 ms of real time and sees a
    // move at once, where a clock standing at the start of the second would keep it a second.
    void StandAt(const std::string& dateTime) { Set(dateTime + ".990"); }

    // Any clock setting libfaketime reads, e.g. "@2026-12-18 09:59:50 x20" to run.
    void Set(const std::string& setting) {
        // Written beside and renamed over, so a reading never finds the file half written.
        const std::string next = path_ + ".next";
        if (!WriteBytes(next, setting + "\n") || chmod(next.c_str(), 0644) != 0 ||
            std::rename(next.c_str(), path_.c_str()) != 0) {
            throw std::runtime_error("cannot set the clock file " + path_);
        }
    }

private:
    ScratchDir dir_;  // open to every user, for a simulator that runs as another
    std::string path_ = (dir_.path / "clock").string();
};

}  // namespace bench
