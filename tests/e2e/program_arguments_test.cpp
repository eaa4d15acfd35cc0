// The command line of the built program: --help and --version answer on standard output and
// end with status 0, any other argument gives the usage on standard error and status 2. None of
// them touches the terminal it was started from or writes a state file.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "own_device.h"
#include "scratch_dir.h"
#include "terminal_settings.h"

namespace {

struct Answer {
    int status = -1;  // the raw wait status
    std::string out;
    std::string err;
    bool terminalChanged = false;  // its settings differ, or bytes reached it
    std::vector<std::string> filesLeft;
};

// Reads what is there to read on the descriptor now; false at its end.
bool Drain(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && errno == EAGAIN);
}

// Runs the program with the arguments in a fresh directory, its standard input a terminal of
// its own (its controlling one) and its two outputs pipes, or standard output a full device;
// ends it if it has not ended in 10 s.
Answer RunWithArguments(const std::vector<std::string>& arguments, bool outputFull) {
    Answer answer;
    const bench::ScratchDir scratch("coffee-args");
    const std::string dir = scratch.path.string();
    int master = -1;
    int slave = -1;
    winsize size{33, 50, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
    termios before{};
    tcgetattr(slave, &before);
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) std::abort();

    // A full device of the test's own, never the system's: a node with its numbers where the
    // test may make one, else a pipe whose reading end is closed, where every write fails too
    // (the program answers its command line before it sets any signal's handling, so the
    // ignored SIGPIPE holds).
    const bench::ScratchDir devices("coffee-full");
    const std::filesystem::path full = bench::MakeOwnDevice(devices.path / "full", "/dev/full");
    struct stat node {};
    const bool fullDevice = lstat(full.c_str(), &node) == 0 && S_ISCHR(node.st_mode);

    const pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        int output = out[1];
        if (outputFull && fullDevice) {
            output = open(full.c_str(), O_WRONLY);
        } else if (outputFull) {
            int closed[2];
            if (pipe(closed) != 0) _exit(126);
            close(closed[0]);
            signal(SIGPIPE, SIG_IGN);
            output = closed[1];
        }
        dup2(output, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {slave, master, out[0], out[1], err[0], err[1]}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<char*> argv{const_cast<char*>(COFFEE_SIM_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string atTerminal;
    bool outOpen = true;
    bool errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        poll(fds, 2, 100);
        if (fds[0].revents != 0) outOpen = Drain(out[0], answer.out);
        if (fds[1].revents != 0) errOpen = Drain(err[0], answer.err);
        Drain(master, atTerminal);
    }
    if (outOpen || errOpen) kill(pid, SIGKILL);
    waitpid(pid, &answer.status, 0);
    Drain(master, atTerminal);
    termios after{};
    tcgetattr(slave, &after);
    answer.terminalChanged = !atTerminal.empty() || !SameSettings(before, after);
    for (int fd : {slave, master, out[0], err[0]}) close(fd);
    answer.filesLeft = bench::Names(scratch.path);
    return answer;
}

enum class Text { None, Usage, Version };

std::string TextOf(Text text) {
    switch (text) {
        case Text::None: return "";
        case Text::Usage: return std::string(UsageText());
        case Text::Version: return std::string(VersionText());
    }
    return "";
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    Text out;
    Text err;
    bool outputFull = false;  // standard output is a full device, where every write fails
};

const ArgumentCase kCases[] = {
    {"Help", {"--help"}, 0, Text::Usage, Text::None},
    {"Version", {"--version"}, 0, Text::Version, Text::None},
    {"UnknownOption", {"--frobnicate"}, 2, Text::None, Text::Usage},
    {"ShortHelp", {"-h"}, 2, Text::None, Text::Usage},
    {"AWord", {"start"}, 2, Text::None, Text::Usage},
    {"EmptyArgument", {""}, 2, Text::None, Text::Usage},
    {"HelpWithMore", {"--help", "--version"}, 2, Text::None, Text::Usage},
    {"HelpToAFullDevice", {"--help"}, 1, Text::None, Text::None, true},
    {"VersionToAFullDevice", {"--version"}, 1, Text::None, Text::None, true},
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class ProgramArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ProgramArgumentsTest, AnswersWithoutTouchingTheTerminalOrTheFiles) {
    const ArgumentCase& c = GetParam();
    const Answer answer = RunWithArguments(c.arguments, c.outputFull);
    ASSERT_TRUE(WIFEXITED(answer.status)) << "wait status " << answer.status;
    EXPECT_EQ(WEXITSTATUS(answer.status), c.exitStatus);
    EXPECT_EQ(answer.out, TextOf(c.out));
    EXPECT_EQ(answer.err, TextOf(c.err));
    EXPECT_FALSE(answer.terminalChanged);
    EXPECT_TRUE(answer.filesLeft.empty()) << answer.filesLeft.front();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ProgramArgumentsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
