/*
 * Runs one program in a pseudo-terminal, alone or under a tracer, and gathers what it did from
 * three sources: the terminal's output, /proc and the strace log. The constructor starts it, the
 * caller drains the terminal with ReadAvailable while it runs, and the destructor kills and reaps
 * it. Output chunks, readings and log entries share CLOCK_REALTIME, so a window taken from one can
 * be applied to the others.
 */
#include "traced_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cost {

double RealNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

namespace {

// A file that can't be opened gives an empty string, so a process that has gone leaves the
// readers' defaults in place.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The traced program: the child of strace that runs the binary (strace forks helpers of its
// own before it starts the command).
pid_t ChildRunning(pid_t tracer, const std::string& binary) {
    // Symlinks are resolved because /proc/PID/exe names the real file. A relative path is resolved
    // from the bench's directory, not the one the child changes to.
    const std::filesystem::path wanted = std::filesystem::canonical(binary);
    // 5000 tries with a 1 ms sleep after each: at least 5 seconds before giving up.
    for (int i = 0; i < 5000; ++i) {
        std::istringstream children(ReadText("/proc/" + std::to_string(tracer) + "/task/" +
                                             std::to_string(tracer) + "/children"));
        for (pid_t child = -1; children >> child;) {
            std::error_code error;
            const auto exe =
                std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
            // A child may exit between the listing and this look; the error code skips it where
            // the throwing overload would end the search.
            if (!error && exe == wanted) return child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    throw std::runtime_error("strace started no " + binary);
}

}  // namespace

std::vector<std::string> StraceWords(Trace trace, const std::string& log) {
    if (trace == Trace::None) return {};
    if (trace == Trace::Every) return {"strace", "-f", "-qq", "-ttt", "-o", log, "--"};
    if (trace == Trace::Callgrind) {
        return {"valgrind",
                "-q",
                "--tool=callgrind",
                "--dump-after=*poll",
                "--compress-strings=no",
                "--compress-pos=no",
                "--callgrind-out-file=" + log};
    }
    // -T appends the duration that Logged reads back, and -ttt gives the epoch seconds it
    // compares. The seccomp filter needs -f to work. The closing "--" keeps the program's own
    // options from being taken as strace's.
    return {"strace",
            "-f",
            "--seccomp-bpf",
            "-qq",
            "-ttt",
            "-T",
            "-e",
            "trace=fsync,fdatasync,rename,renameat,renameat2",
            "-e",
            "signal=none",
            "-o",
            log,
            "--"};
}

TracedRun::TracedRun(const std::vector<std::string>& argv, const std::string& dir,
                     const std::string& log, Trace trace)
    : log_(log) {
    winsize size{};
    size.ws_row = 33;
    size.ws_col = 50;
    // The size is set as the terminal is made, so the program finds 33 rows and 50 columns from
    // its first look.
    tracer_ = forkpty(&master_, nullptr, nullptr, &size);
    if (tracer_ < 0) throw std::runtime_error("forkpty failed");
    if (tracer_ == 0) {
        // _exit leaves without flushing stdio buffers or running exit handlers copied from the
        // bench.
        if (chdir(dir.c_str()) != 0) _exit(126);
        // Keeps a preloaded library or a faked clock in the bench's environment from reaching the
        // program.
        unsetenv("LD_PRELOAD");
        unsetenv("FAKETIME");
        setenv("TERM", "xterm", 1);
        std::vector<std::string> words = StraceWords(trace, log);
        words.insert(words.end(), argv.begin(), argv.end());
        std::vector<char*> args;
        // These pointers refer to the strings in `words`, which must stay unchanged until execvp.
        for (std::string& word : words) args.push_back(word.data());
        args.push_back(nullptr);
        execvp(args.front(), args.data());
        _exit(127);
    }
    // Without this, ReadAvailable would block on its last read instead of returning once the
    // terminal is drained.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // valgrind runs the program in its own process, as strace does not.
    program_ = trace == Trace::None || trace == Trace::Callgrind
                   ? tracer_
                   : ChildRunning(tracer_, argv.front());
}

TracedRun::~TracedRun() {
    // strace ignores the polite signals while it runs a command.
    kill(program_, SIGKILL);
    if (tracer_ != program_) kill(tracer_, SIGKILL);
    int status = 0;
    // Only the tracer is the bench's own child, so it is the one to wait for; a signal that
    // interrupts the wait just repeats it.
    while (waitpid(tracer_, &status, 0) < 0 && errno == EINTR) {
    }
    close(master_);
}

void TracedRun::ReadAvailable() {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        // Ends on an empty terminal and also on the error a closed one gives, so the caller can't
        // tell them apart here.
        if (got <= 0) return;
        // Stamped when read, not when written: a late call dates the output late.
        chunks_.push_back(Chunk{RealNow(), std::string(buffer, static_cast<std::size_t>(got))});
    }
}

void TracedRun::Send(const std::string& keys) const {
    if (write(master_, keys.data(), keys.size()) < 0) std::perror("write to the terminal");
}

// `chunk` is an index into Chunks(): take its size before sending keys to get only what came
// after.
std::string TracedRun::OutputSince(std::size_t chunk) const {
    std::string text;
    for (std::size_t i = chunk; i < chunks_.size(); ++i) text += chunks_[i].bytes;
    return text;
}

ProcessReading TracedRun::Read() const {
    const std::string proc = "/proc/" + std::to_string(program_) + "/";
    ProcessReading reading;
    reading.at = RealNow();
    long long onCpuNanos = 0;
    // The first field is the time spent running, in nanoseconds since the start: 2500000000
    // becomes 2.5 s. CPU use over a window is the difference of two readings.
    std::istringstream(ReadText(proc + "schedstat")) >> onCpuNanos;
    reading.cpuSeconds = static_cast<double>(onCpuNanos) / 1e9;
    std::istringstream io(ReadText(proc + "io"));
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        if (key == "write_bytes:") reading.storageBytes = value;
    }
    std::istringstream status(ReadText(proc + "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            reading.peakRssKiB = std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return reading;
}

// Reads the log from its start at each call, so it sees only what strace has written by then. The
// window takes in `from` but not `to`, so a call on the border of two adjacent windows counts
// once.
std::vector<LoggedCall> TracedRun::Logged(const std::string& call, double from, double to) const {
    std::ifstream in(log_);
    std::vector<LoggedCall> calls;
    for (std::string line; std::getline(in, line);) {
        // "PID SECONDS.MICROS call(...) = result <SECONDS>"
        std::istringstream words(line);
        long pid = 0;
        double at = 0;
        std::string rest;
        if (!(words >> pid >> at >> rest)) continue;
        // The "(" keeps "rename" from matching renameat and renameat2, which Renames adds up
        // separately.
        if (at < from || at >= to || rest.rfind(call + "(", 0) != 0) continue;
        // The duration is in the last angle brackets: "fsync(3) = 0 <0.004210>" gives 0.00421.
        const std::size_t took = line.rfind('<');
        const double seconds =
            took == std::string::npos ? 0 : std::strtod(line.c_str() + took + 1, nullptr);
        calls.push_back({at, seconds});
    }
    return calls;
}

int TracedRun::Renames(double from, double to) const {
    return static_cast<int>(Logged("rename", from, to).size() +
                            Logged("renameat", from, to).size() +
                            Logged("renameat2", from, to).size());
}

int TracedRun::Fsyncs(double from, double to) const {
    return static_cast<int>(Syncs(from, to).size());
}

std::vector<LoggedCall> TracedRun::Syncs(double from, double to) const {
    std::vector<LoggedCall> syncs = Logged("fsync", from, to);
    const std::vector<LoggedCall> data = Logged("fdatasync", from, to);
    syncs.insert(syncs.end(), data.begin(), data.end());
    // Each list is in log order, but joined they are not: syncs at 1 and 5 followed by data syncs
    // at 3 need the sort.
    std::sort(syncs.begin(), syncs.end(),
              [](const LoggedCall& a, const LoggedCall& b) { return a.at < b.at; });
    return syncs;
}

}  // namespace cost
