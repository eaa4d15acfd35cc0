// One program measured by the cost bench: started in a 33x50 pseudo-terminal, by default under
// strace logging only its renames and fsyncs (a seccomp filter lets every other call run at
// full speed), with its output kept by arrival time and its counters read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cost {

double RealNow();  // CLOCK_REALTIME in seconds

struct Chunk {
    double at;  // when the bench read it, CLOCK_REALTIME seconds
    std::string bytes;
};

// What /proc says of a process at one moment.
struct ProcessReading {
    double at = 0;
    double cpuSeconds = 0;       // time on a processor, from schedstat
    long long storageBytes = 0;  // write_bytes of /proc/PID/io
    long peakRssKiB = 0;         // VmHWM
};

// How the program runs: under strace logging its renames and fsyncs, under strace logging every
// call (slow: to see which calls a program makes, not what they cost), under callgrind dumping
// its counts after each wait (to count its user instructions, not time them), or on its own.
enum class Trace { Counted, Every, Callgrind, None };

// A call strace logged: when it began and how long it took (CLOCK_REALTIME seconds).
struct LoggedCall {
    double at = 0;
    double seconds = 0;
};

// The command line of a run traced as `trace`, its log at `log` (callgrind: the prefix of its
// dumps), before the program's.
std::vector<std::string> StraceWords(Trace trace, const std::string& log);

class TracedRun {
public:
    // Starts `argv` in `dir`, under strace or callgrind logging to `log` unless `trace` is None.
    TracedRun(const std::vector<std::string>& argv, const std::string& dir, const std::string& log,
              Trace trace = Trace::Counted);
    ~TracedRun();
    TracedRun(const TracedRun&) = delete;
    TracedRun& operator=(const TracedRun&) = delete;

    int Master() const { return master_; }
    void ReadAvailable();  // takes in whatever the terminal holds now
    void Send(const std::string& keys) const;
    const std::vector<Chunk>& Chunks() const { return chunks_; }
    std::string OutputSince(std::size_t chunk) const;
    ProcessReading Read() const;
    [[nodiscard]] pid_t Program() const { return program_; }
    // Renames and fsyncs strace logged within [from, to).
    int Renames(double from, double to) const;
    int Fsyncs(double from, double to) const;
    // The fsyncs and fdatasyncs within [from, to), in order.
    std::vector<LoggedCall> Syncs(double from, double to) const;

private:
    std::vector<LoggedCall> Logged(const std::string& call, double from, double to) const;

    pid_t tracer_ = -1;
    pid_t program_ = -1;
    int master_ = -1;
    std::string log_;
    std::vector<Chunk> chunks_;
};

}  // namespace cost
