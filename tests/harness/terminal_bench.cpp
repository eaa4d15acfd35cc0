#include "terminal_bench.h"
#include "console/rows.h"
#include "own_namespaces.h"
#include "scratch_dir.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/sched.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

std::string DefaultBinary() { return COFFEE_SIM_PATH; }

// How long the output must stay quiet after a tick's clock row for the rest of its frame to be
// in: the bytes of one write follow each other within microseconds even on a loaded machine.
constexpr int kFrameRestMs = 10;
constexpr int kFrameRestCapMs = 50;

// libfaketime keeps its clock in a shared-memory segment and a semaphore named after the
// process that loaded it, and removes them only when that process exits on its own: every
// simulator a test kills would leave both in /dev/shm. The bench removes them once it has
// reaped the process, when nothing can use them any more. A child removes any left under its
// own number before it loads the library: a process of that number is gone, and the library
// would take up its semaphore, which a process killed while holding it leaves taken, and wait
// seconds on it.
void RemoveFaketimeSegments(pid_t pid) {
    if (pid <= 0) return;
    const std::string id = std::to_string(pid);
    shm_unlink(("/faketime_shm_" + id).c_str());
    sem_unlink(("/faketime_sem_" + id).c_str());
}

// Every process the bench starts with libfaketime is named in this log (when the build gives
// one), so that the suite's last test can tell that none of them left its segments behind.
void LogStartedProcess(pid_t pid) {
#ifdef COFFEE_STARTED_PIDS_LOG
    if (FILE* log = std::fopen(COFFEE_STARTED_PIDS_LOG, "a")) {
        std::fprintf(log, "%ld\n", static_cast<long>(pid));
        std::fclose(log);
    }
#else
    (void)pid;
#endif
}

void WriteAnswer(const char* bytes, size_t length, void* user) {
    int fd = *static_cast<int*>(user);
    if (fd >= 0) (void)!write(fd, bytes, length);
}

// In the child: a minimal shell. It starts the simulator in a process group of its own as the
// terminal's foreground job, waits for it to end, and ends the same way, so the bench sees the
// simulator's own exit status or signal. Returns only in the job, which then starts the program;
// the shell lets go of the report pipe, so only the job's start is reported.
void RunAsForegroundJob(int report) {
    pid_t job = fork();
    if (job < 0) _exit(126);
    if (job > 0) {
        close(report);
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) {
            signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    }
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
}

// A fork whose child is process 1 of a PID namespace of its own. An ordinary user may make one
// only inside a user namespace of its own. The child has a mount namespace of its own too, for
// a /dev/shm of its own: libfaketime names its segments after the process's number, which is 1
// in every such namespace. clone3 without a stack goes on in the child as fork's child does.
pid_t ForkAsProcessOne() {
    clone_args args{};
    args.flags = CLONE_NEWPID | CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
    args.exit_signal = SIGCHLD;
    return static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof args));
}

// In the child of ForkAsProcessOne, given the bench's ids: the same ids in a user namespace of
// its own, and a fresh /dev/shm that no other mount sees. "" when done, else the step that
// failed, with errno saying why.
std::string SetUpProcessOne(uid_t uid, gid_t gid) {
    if (uid != 0) {
        const std::string mapped = MapOwnIds(uid, gid);
        if (!mapped.empty()) return mapped;
    }
    const std::string kept = KeepMountsHere();
    if (!kept.empty()) return kept;
    if (mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        return "mount /dev/shm";
    }
    return "";
}

// What the child needs to become the simulator at the terminal.
struct ChildPlan {
    const Options& options;
    const std::string& dir;
    const std::string& binary;
    int slave;
    int pipeRead;   // standard input when it is a pipe, else -1
    int pipeWrite;  // the bench's end of that pipe, closed in the child
    int report;     // close-on-exec: a failure before the program starts is written here
};

// In the child: ends it with the reason a step failed, for the bench to report.
[[noreturn]] void FailStart(int report, const std::string& step) {
    const std::string reason = step + ": " + std::strerror(errno);
    (void)!write(report, reason.data(), reason.size());
    _exit(127);
}

// In the child: makes the pty its controlling terminal and its standard streams, takes the
// unprivileged user when asked, enters the working directory, sets the environment and the
// fake clock, and becomes the simulator. Never returns.
[[noreturn]] void RunChild(const ChildPlan& plan) {
    const Options& options = plan.options;
    if (login_tty(plan.slave) != 0) FailStart(plan.report, "login_tty");
    RemoveFaketimeSegments(getpid());  // while the child may, before it gives up root
    if (plan.pipeRead >= 0) {
        dup2(plan.pipeRead, STDIN_FILENO);
        close(plan.pipeRead);
        close(plan.pipeWrite);
    }
    if (options.unprivileged && NeedsUserChange()) {
        const std::string failure = BecomeUnprivileged();
        if (!failure.empty()) {
            errno = EPERM;
            FailStart(plan.report, "cannot become uid " + std::to_string(kUnprivilegedId) + " (" +
                                       failure + ")");
        }
    }
    if (chdir(plan.dir.c_str()) != 0) FailStart(plan.report, "cannot enter " + plan.dir);
    // The bench's own dispositions are not the simulator's: it starts as from a shell.
    signal(SIGPIPE, SIG_DFL);
    for (int sig : options.ignoredSignals) signal(sig, SIG_IGN);
    if (options.fileSizeLimit) {
        const auto bytes = static_cast<rlim_t>(*options.fileSizeLimit);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) FailStart(plan.report, "setrlimit");
    }
    setenv("TZ", "UTC", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("TERM", "xterm", 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 1);
    std::string preload = options.fakeClock ? FAKETIME_LIB_PATH : "";
    for (const std::string& library : options.preload) {
        preload += (preload.empty() ? "" : ":") + library;
    }
    if (preload.empty()) {
        unsetenv("LD_PRELOAD");
    } else {
        setenv("LD_PRELOAD", preload.c_str(), 1);
    }
    unsetenv("FAKETIME");
    unsetenv("FAKETIME_TIMESTAMP_FILE");
    if (options.fakeClock) {
        if (options.clockFile.empty()) {
            const std::string start =
                "@" + options.fakeStart + " x" + std::to_string(options.speed);
            setenv("FAKETIME", start.c_str(), 1);
        } else {
            setenv("FAKETIME_TIMESTAMP_FILE", options.clockFile.c_str(), 1);
        }
        setenv("FAKETIME_NO_CACHE", "1", 1);
        setenv("FAKETIME_DONT_RESET", "1", 1);
    }
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.jobControl) RunAsForegroundJob(plan.report);
    // Only the terminal's three stay open in the simulator, whatever the test runner left open
    // in the bench: its descriptors, and a limit on them, are its own.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (options.openFileLimit) {
        const auto count = static_cast<rlim_t>(*options.openFileLimit);
        const rlimit limit{count, count};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) FailStart(plan.report, "setrlimit");
    }
    if (options.jobControl) RemoveFaketimeSegments(getpid());  // the job's number
    // A test the runner ends at its timeout takes its simulator with it, which would otherwise
    // run on, orphaned, for good (one whose input had ended sleeps from tick to tick). Set last,
    // as a change of user clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char* argv[] = {const_cast<char*>(plan.binary.c_str()), nullptr};
    execv(argv[0], argv);
    FailStart(plan.report, "cannot run " + plan.binary);
}

// Reads what the child reported before it became the simulator: "" once it has.
std::string StartFailure(int report) {
    std::string failure;
    char buffer[512];
    for (;;) {
        const ssize_t got = read(report, buffer, sizeof buffer);
        if (got > 0) {
            failure.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return failure;
        }
    }
}

}  // namespace

int OnBell(void* user) {
    auto* self = static_cast<TerminalBench*>(user);
    self->bells_.push_back(Bell{self->FakeNow(), self->frames_});
    return 1;
}

namespace {
VTermScreenCallbacks MakeCallbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.bell = OnBell;
    return callbacks;
}
const VTermScreenCallbacks kCallbacks = MakeCallbacks();
}  // namespace

TerminalBench::TerminalBench(Options options) : options_(std::move(options)) {
    if (options_.binary.empty()) options_.binary = DefaultBinary();
    if (options_.workDir.empty()) {
        dir_ = NewScratchDir("coffee-e2e");
        ownsDir_ = true;
    } else {
        dir_ = options_.workDir;
    }
    try {
        Prepare();
        Start();
    } catch (...) {
        // No destructor runs for a bench that never was: let go of what it holds here.
        Release();
        throw;
    }
}

TerminalBench::~TerminalBench() { Release(); }

void TerminalBench::Prepare() {
    for (const auto& [name, content] : options_.files) WriteFile(name, content);
    if (!options_.unprivileged || !NeedsUserChange()) return;
    std::vector<std::string> paths;
    if (options_.giveDirectory) paths.push_back(dir_);
    for (const auto& entry : options_.files) paths.push_back(dir_ + "/" + entry.first);
    for (const std::string& path : paths) {
        if (lchown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
            throw std::runtime_error("lchown failed: " + path);
        }
    }
    binaryCopy_ = std::make_unique<ReachableCopy>(options_.binary);
    RequireReachable(binaryCopy_->Path(), "the binary");
    RequireReachable(dir_, "the working directory");
    if (!options_.clockFile.empty()) RequireReachable(options_.clockFile, "the clock file");
}

void TerminalBench::Release() {
    if (pid_ > 0 && !exitStatus_) KillAndReap();
    if (master_ >= 0) close(master_);
    master_ = -1;
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (vt_ != nullptr) vterm_free(vt_);
    vt_ = nullptr;
    if (ownsDir_ && std::getenv("COFFEE_E2E_KEEP") == nullptr) {
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ownsDir_ = false;
}

void TerminalBench::ResetScreen() {
    if (vt_ != nullptr) vterm_free(vt_);
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, WriteAnswer, &master_);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
    bells_.clear();
    frames_ = 0;
    panelEndMatched_ = 0;
}

void TerminalBench::Start() {
    if (pid_ > 0 && !exitStatus_) KillAndReap();
    if (master_ >= 0) close(master_);
    master_ = -1;
    if (input_ >= 0) close(input_);
    input_ = -1;
    int pipeFds[2] = {-1, -1};
    if (options_.stdinPipe) {
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        signal(SIGPIPE, SIG_IGN);  // a write after the child has gone must not end the tests
    }
    exitStatus_.reset();
    bytesReceived_ = 0;

    rows_ = options_.rows;
    cols_ = options_.cols;
    ResetScreen();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    if (options_.minZero || !options_.controlChars.empty()) {
        termios settings{};
        tcgetattr(slave, &settings);
        if (options_.minZero) settings.c_cc[VMIN] = 0;
        for (const auto& [index, key] : options_.controlChars) settings.c_cc[index] = key;
        tcsetattr(slave, TCSANOW, &settings);
    }
    tcgetattr(slave, &initialSettings_);
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string binary = binaryCopy_ ? binaryCopy_->Path().string() : options_.binary;
    const ChildPlan plan{options_, dir_, binary, slave, pipeFds[0], pipeFds[1], report[1]};
    jobPid_ = -1;
    started_ = std::chrono::steady_clock::now();
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    pid_ = options_.pidNamespace ? ForkAsProcessOne() : fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string(options_.pidNamespace ? "clone3" : "fork") +
                                 " failed: " + std::strerror(errno));
    }
    if (pid_ == 0) {
        close(master_);
        close(report[0]);
        if (options_.pidNamespace) {
            const std::string failed = SetUpProcessOne(uid, gid);
            if (!failed.empty()) FailStart(report[1], failed);
        }
        RunChild(plan);
    }
    close(slave);
    close(report[1]);
    if (options_.fakeClock) LogStartedProcess(pid_);
    const std::string failure = StartFailure(report[0]);
    close(report[0]);
    if (!failure.empty()) {
        Reap(true);
        throw std::runtime_error("the simulator did not start: " + failure);
    }
    if (options_.jobControl) {
        // The job becomes the terminal's foreground group before it starts the simulator.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pid_t group = tcgetpgrp(master_);
            if (group > 0 && group != pid_) {
                jobPid_ = group;
                if (options_.fakeClock) LogStartedProcess(jobPid_);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (jobPid_ < 0) throw std::runtime_error("the job did not reach the foreground");
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (options_.stdinPipe) {
        close(pipeFds[0]);
        input_ = pipeFds[1];
    }
}

std::string TerminalBench::PidNamespaceUnavailable() {
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    const pid_t pid = ForkAsProcessOne();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return std::string("no PID namespace: clone3: ") + std::strerror(errno);
    }
    if (pid == 0) {
        close(report[0]);
        const std::string failed = SetUpProcessOne(uid, gid);
        if (!failed.empty()) FailStart(report[1], failed);
        _exit(0);
    }
    close(report[1]);
    const std::string failure = StartFailure(report[0]);
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (failure.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "no PID namespace: " + (failure.empty() ? "its child failed" : failure);
}

void TerminalBench::SetEnvironment(const std::string& name, const std::string& value) {
    if (value.empty()) {
        options_.environment.erase(name);
    } else {
        options_.environment[name] = value;
    }
}

bool TerminalBench::InRawKeyMode() const {
    return master_ >= 0 && (CurrentSettings().c_lflag & (ICANON | ECHO)) == 0;
}

bool TerminalBench::WaitForRawKeyMode(double timeoutSeconds) {
    return WaitFor([&] { return InRawKeyMode(); }, timeoutSeconds);
}

bool TerminalBench::WaitForKeyRead(double timeoutSeconds) {
    // Raw key mode alone is not enough: the simulator holds it from start to exit, while it
    // ticks and draws too. Asleep in raw key mode, it waits for the terminal (or, for a moment,
    // between the bells of a warning).
    return WaitFor([&] { return InRawKeyMode() && ProgramState() == 'S' && InRawKeyMode(); },
                   timeoutSeconds);
}

void TerminalBench::EchoAsTerminal(std::string_view typed) {
    for (const char c : typed)
        WriteToScreen(c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1));
}

void TerminalBench::Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalBench::WriteToScreen(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void TerminalBench::CloseInput() {
    if (!options_.stdinPipe) {
        Send("\x04");
        return;
    }
    if (input_ >= 0) close(input_);
    input_ = -1;
}

double TerminalBench::FakeNow() const {
    std::chrono::duration<double> real = std::chrono::steady_clock::now() - started_;
    return real.count() * (options_.fakeClock ? options_.speed : 1);
}

void TerminalBench::Feed(const char* bytes, std::size_t length) {
    bytesReceived_ += length;
    if (observer_) observer_(std::string_view(bytes, length));
    // The status panel ends with the one move of 28 rows up; the screen takes in the bytes up to
    // each such end before the frame observer looks at it.
    static constexpr std::string_view kPanelEnd = "\033[28A";
    std::size_t from = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == kPanelEnd[panelEndMatched_]) {
            ++panelEndMatched_;
        } else {
            panelEndMatched_ = bytes[i] == kPanelEnd[0] ? 1 : 0;
        }
        if (panelEndMatched_ < kPanelEnd.size()) continue;
        panelEndMatched_ = 0;
        vterm_input_write(vt_, bytes + from, i + 1 - from);
        from = i + 1;
        ++frames_;
        if (frameObserver_) frameObserver_();
    }
    if (from < length) vterm_input_write(vt_, bytes + from, length - from);
}

bool TerminalBench::PumpOnce(int timeoutMs) {
    if (master_ < 0) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) {
        Reap(false);
        return false;
    }
    char buffer[8192];
    bool any = false;
    for (;;) {
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) {
            Feed(buffer, static_cast<std::size_t>(got));
            any = true;
            continue;
        }
        break;  // EAGAIN, or EIO once the child has gone
    }
    if (!any) {
        Reap(false);
        // The slave side has closed: nothing more will come; do not spin on it.
        if (exitStatus_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 0 ? 1 : 0));
    }
    return any;
}

void TerminalBench::Pump(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!PumpOnce(static_cast<int>(std::max<long>(1, left.count()))) && exitStatus_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

bool TerminalBench::WaitFor(const std::function<bool()>& condition, double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!PumpOnce(5) && exitStatus_) {
            // The process has ended: what is on the screen now is all there will be.
            return condition();
        }
    }
    return true;
}

bool TerminalBench::WaitForRow(int row, std::string_view text, double timeoutSeconds) {
    return WaitFor([&] { return Row(row) == text; }, timeoutSeconds);
}

bool TerminalBench::WaitForRowContaining(int row, std::string_view text, double timeoutSeconds) {
    return WaitFor([&] { return Row(row).find(text) != std::string::npos; }, timeoutSeconds);
}

bool TerminalBench::WaitForTicks(int n, double timeoutSeconds) {
    std::string last = Row(kClockRow);
    int seen = 0;
    const bool done = WaitFor(
        [&] {
            std::string now = Row(kClockRow);
            if (now != last) {
                last = now;
                ++seen;
            }
            return seen >= n;
        },
        timeoutSeconds);
    // A frame is one write, but a busy machine's pseudo-terminal may hand it over in two reads,
    // the clock row in the first: take the rest of it before anyone looks at the cursor.
    // A fast clock writes a frame every few milliseconds, so the wait for quiet has an end.
    if (done) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameRestCapMs);
        while (std::chrono::steady_clock::now() < until && PumpOnce(kFrameRestMs)) {
        }
    }
    return done;
}

bool TerminalBench::WaitForRowShowing(int row, std::string_view text, double timeoutSeconds) {
    std::string seen;
    std::function<void(std::string_view)> previous = std::move(observer_);
    observer_ = [&](std::string_view chunk) {
        seen += chunk;
        if (previous) previous(chunk);
    };
    const bool shown = WaitFor(
        [&] {
            return Row(row).find(text) != std::string::npos || seen.find(text) != std::string::npos;
        },
        timeoutSeconds);
    observer_ = std::move(previous);
    return shown;
}

void TerminalBench::Send(std::string_view bytes) {
    const int fd = options_.stdinPipe ? input_ : master_;
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && (errno == EAGAIN || errno == EINTR)) {
            PumpOnce(1);
        } else {
            break;
        }
    }
}

void TerminalBench::Reap(bool block) {
    if (pid_ <= 0 || exitStatus_) return;
    int status = 0;
    pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (got != pid_) return;
    exitStatus_ = status;
    // With a shell in between, the simulator is the shell's child, which the shell has waited
    // for before it ended.
    RemoveFaketimeSegments(pid_);
    RemoveFaketimeSegments(jobPid_);
}

std::optional<int> TerminalBench::WaitForExit(double timeoutSeconds) {
    WaitFor(
        [&] {
            Reap(false);
            return exitStatus_.has_value();
        },
        timeoutSeconds);
    // Whatever the process wrote last is still in the pty: read it.
    while (PumpOnce(0)) {
    }
    return exitStatus_;
}

void TerminalBench::Kill(int sig) {
    if (pid_ > 0 && !exitStatus_) kill(ProgramPid(), sig);
}

void TerminalBench::KillAndReap() {
    Kill(SIGKILL);
    if (pid_ > 0 && !exitStatus_) kill(pid_, SIGKILL);
    Reap(true);
}

pid_t TerminalBench::ProgramPid() const { return jobPid_ > 0 ? jobPid_ : pid_; }

char TerminalBench::ProgramState() const {
    std::ifstream in("/proc/" + std::to_string(ProgramPid()) + "/stat");
    std::string line;
    std::getline(in, line);
    // pid (comm) state ...: the name may hold spaces, so look after its closing parenthesis.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return '?';
    return line[close + 2];
}

termios TerminalBench::CurrentSettings() const {
    termios settings{};
    if (master_ >= 0) tcgetattr(master_, &settings);
    return settings;
}

bool TerminalBench::Running() {
    Reap(false);
    return pid_ > 0 && !exitStatus_;
}

}  // namespace bench
