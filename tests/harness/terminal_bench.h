// The end-to-end bench: starts the built simulator in a fresh working directory inside a
// 33-row, 50-column pseudo-terminal, under libfaketime at a chosen start time and speed, and
// reads everything it writes through libvterm, so tests see what a person at the terminal sees.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/rows.h"
#include "unprivileged.h"

struct VTerm;
struct VTermScreen;

namespace bench {

inline constexpr int kRows = kLayoutRows;
inline constexpr int kCols = kLayoutColumns;

struct Options {
    std::string fakeStart = "2026-12-18 09:59:50";  // local time (TZ=UTC) the clock starts at
    int speed = 20;                                 // fake seconds per real second
    bool fakeClock = true;                          // false: the real clock, no libfaketime
    std::map<std::string, std::string> files;       // state files written before the start
    std::string binary;                             // empty: the built coffee-sim
    std::string workDir;                            // empty: a fresh temporary directory
    // Run the simulator as an ordinary user: when the bench runs as root, the child takes
    // uid and gid 65534, the fresh directory and its files are given to that user, and the
    // binary runs from a copy in a directory every user may enter, so permission bits bind
    // the child as they would bind anyone but root, wherever the checkout lies.
    bool unprivileged = false;
    // true: a small shell in the terminal's session runs the simulator as its foreground job,
    // in a process group of its own, so Ctrl-Z stops it as at a real prompt. (Without a shell
    // the simulator's group is orphaned and the kernel discards the stop.)
    bool jobControl = false;
    bool stdinPipe = false;  // true: standard input is a pipe that Send writes and CloseInput ends
    // Non-empty: libfaketime takes the clock from this file (a FAKETIME setting such as
    // "@2026-12-18 10:00:00 x20") in place of fakeStart and speed, and reads it again at every
    // clock reading, so a test that rewrites the file moves the clock of the running simulator
    // (see ClockFile, which also stands the clock still between the test's moves).
    std::string clockFile;
    std::vector<std::string> preload;                // shared libraries loaded beside libfaketime
    std::map<std::string, std::string> environment;  // more variables for the simulator
    int rows = kRows;                                // the window the terminal starts with
    int cols = kCols;
    bool minZero = false;  // the terminal's minimum byte count for a read set to 0 before the start
    // Control characters of the terminal set before the start (VERASE to ^H, say), by index.
    std::map<int, unsigned char> controlChars;
    std::vector<int> ignoredSignals;  // signals the simulator starts with ignored (as under nohup)
    std::optional<long> fileSizeLimit;  // bytes, as `ulimit -f` sets it (in blocks of 512 there)
    std::optional<long> openFileLimit;  // descriptors, as `ulimit -n` sets it
    // With `unprivileged`: false leaves the working directory its owner, as a directory the
    // ordinary user shares with others would be; its files are still the user's.
    bool giveDirectory = true;
    // true: the simulator runs as process 1 of a PID namespace of its own, as in a container
    // with no init, where the kernel drops a signal that meets its default action. Needs root,
    // or an ordinary user's namespaces: see TerminalBench::PidNamespaceUnavailable.
    bool pidNamespace = false;
};

struct Bell {
    double fakeSeconds;  // fake seconds since the start of the process that rang it
    int frames = 0;      // status panels the screen had taken in when it rang
};

// One cell as a person sees it: its text (empty for a blank) and its width in columns.
struct Cell {
    std::string text;
    int width = 1;
};

class TerminalBench {
public:
    explicit TerminalBench(Options options = {});
    ~TerminalBench();
    TerminalBench(const TerminalBench&) = delete;
    TerminalBench& operator=(const TerminalBench&) = delete;

    // Starts (or starts again, in the same directory, on a fresh screen) the simulator.
    void Start();
    // Sets a variable of the simulator's environment for the starts to come; "" removes it.
    void SetEnvironment(const std::string& name, const std::string& value);
    // Why this machine cannot start the simulator with `pidNamespace`; "" when it can.
    static std::string PidNamespaceUnavailable();

    // --- What is on the screen; rows and columns count from 1. ---
    std::string Row(int row) const;     // the row's text, trailing blanks removed
    std::string RawRow(int row) const;  // the row's text, all its columns, trailing blanks kept
    Cell CellAt(int row, int col) const;
    std::pair<int, int> Cursor() const;  // {row, column}
    std::string Screen() const;          // all rows, one per line, trailing blanks removed
    std::string Dump() const;            // the screen framed, with row numbers and cursor
    const std::vector<Bell>& Bells() const { return bells_; }
    // Fake seconds since the last start, as the bench reckons them from the speed (with a
    // clock file, the real seconds).
    double FakeNow() const;

    // --- Driving it. ---
    void Send(std::string_view bytes);
    // Changes the window's size, as a person resizing the terminal does: the terminal learns it
    // (and the simulator gets SIGWINCH) and the screen takes the new size.
    void Resize(int rows, int cols);
    // Bytes that reach the screen from outside the simulator, such as a shell's job lines or
    // a clear from another program.
    void WriteToScreen(std::string_view bytes);
    // Ends the simulator's input: with stdinPipe, closes the pipe; otherwise sends the
    // terminal's end-of-file key, which ends input only at the start of a line in line mode.
    void CloseInput();
    // Whether the terminal is in raw key mode (no canonical input, no echo) right now, as the
    // simulator holds it from start to exit but for the typed entries of its dialogs.
    bool InRawKeyMode() const;
    bool WaitForRawKeyMode(double timeoutSeconds = 10);  // until it is
    // Waits until the simulator sleeps waiting for a single key: keys sent then are read
    // without echo.
    bool WaitForKeyRead(double timeoutSeconds = 10);
    // Shows `typed` as a terminal in line mode would echo it (a line end as "\r\n"): for input
    // sent through the stdin pipe, which nothing echoes.
    void EchoAsTerminal(std::string_view typed);
    // Reads output until the condition holds or the real timeout passes; false on timeout.
    bool WaitFor(const std::function<bool()>& condition, double timeoutSeconds = 10);
    bool WaitForRow(int row, std::string_view text, double timeoutSeconds = 10);  // exact text
    bool WaitForRowContaining(int row, std::string_view text, double timeoutSeconds = 10);
    // Waits for the next n ticks, counted by changes of the panel's clock on row 16.
    bool WaitForTicks(int n, double timeoutSeconds = 10);
    // Waits until the row holds `text`, or until it held it for a moment since the wait began:
    // a warning on a fast clock stands for one tick, and a busy machine's read may take its
    // frame and the next one's wipe at once, so the output is searched too.
    bool WaitForRowShowing(int row, std::string_view text, double timeoutSeconds = 10);
    // Reads whatever arrives within the given real time.
    void Pump(double seconds);
    // The raw wait status. On a loaded machine the kernel may hold a process's end for seconds
    // (the release of its terminal and files waits on the kernel's own work), so the wait is
    // long: a test asserts that the program ends, not how fast.
    std::optional<int> WaitForExit(double timeoutSeconds = 30);
    void Kill(int sig);  // sends a signal, no wait
    void KillAndReap();  // SIGKILL and wait for it
    bool Running();

    // --- The process and its files. ---
    pid_t Pid() const { return pid_; }  // the process the bench started and reaps
    pid_t ProgramPid() const;           // the simulator itself (the job, with a shell)
    char ProgramState() const;          // its state letter in /proc: 'S', 'R', 'T'...
    const termios& InitialSettings() const { return initialSettings_; }  // before the start
    termios CurrentSettings() const;  // the terminal's settings now
    int MasterFd() const { return master_; }
    const std::string& Dir() const { return dir_; }
    std::string ReadFile(const std::string& name) const;  // "" when missing
    bool FileExists(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& content) const;
    void RemoveFile(const std::string& name) const;
    std::size_t BytesReceived() const { return bytesReceived_; }
    // Called with every chunk of output as it arrives (for timing measurements).
    void OnOutput(std::function<void(std::string_view)> observer) {
        observer_ = std::move(observer);
    }
    // Called each time the screen has taken in a whole status panel (through its closing move
    // back home), so a test sees every tick's panel even when several arrive in one read.
    void OnFrame(std::function<void()> observer) { frameObserver_ = std::move(observer); }
    int Frames() const { return frames_; }  // status panels taken in since the last start

private:
    void Prepare();  // the files, and for an unprivileged child what it must reach
    void Release();  // stops the child and lets go of the pty, the screen and the directory
    void ResetScreen();
    void Feed(const char* bytes, std::size_t length);
    bool PumpOnce(int timeoutMs);
    void Reap(bool block);

    Options options_;
    std::unique_ptr<ReachableCopy> binaryCopy_;  // the binary an unprivileged child runs
    int rows_ = kRows;                           // the window's size now
    int cols_ = kCols;
    std::string dir_;
    bool ownsDir_ = false;
    pid_t pid_ = -1;
    pid_t jobPid_ = -1;
    termios initialSettings_{};
    int master_ = -1;
    int input_ = -1;  // write end of the stdin pipe, when there is one
    std::optional<int> exitStatus_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::vector<Bell> bells_;
    std::chrono::steady_clock::time_point started_;
    std::size_t bytesReceived_ = 0;
    std::function<void(std::string_view)> observer_;
    std::function<void()> frameObserver_;
    int frames_ = 0;
    std::size_t panelEndMatched_ = 0;  // bytes of the panel's closing sequence seen so far

    friend int OnBell(void* user);
};

}  // namespace bench
