#include "console/signal_guards.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/terminal_mode.h"

namespace {

// What the handlers reach: the ask for a redraw, the pipe that wakes the key wait, and the
// action each guarded signal had before (a sanitizer's handler in a test build).
volatile sig_atomic_t g_redrawAsked = 0;
int g_wake[2] = {-1, -1};
struct sigaction g_previous[NSIG];

// Every signal whose default action ends the process, besides the real-time ones.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void AskForRedraw() {
    g_redrawAsked = 1;
    if (g_wake[1] >= 0) (void)!write(g_wake[1], "r", 1);
}

bool IsHandler(const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void Install(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | flags;
    sigaction(sig, &action, nullptr);
}

// Lets the signal have its default action now: it ends or stops the program.
void DefaultActionNow(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

// Gives the terminal back before the signal ends the program. A handler that was there first
// (a sanitizer's report) runs after, and if the program goes on so does its mode.
void OnEndingSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    OwnSettingsFromSignal();
    const struct sigaction& previous = g_previous[sig];
    if (IsHandler(previous)) {
        if ((previous.sa_flags & SA_SIGINFO) != 0) {
            previous.sa_sigaction(sig, info, context);
        } else {
            previous.sa_handler(sig);
        }
    } else {
        DefaultActionNow(sig);
        Install(sig, OnEndingSignal, SA_ONSTACK);  // still here: the signal was held back elsewhere
    }
    ModeAgainFromSignal();
    errno = savedErrno;
}

// Gives the terminal back, stops, and on continuing takes it again and asks for a redraw:
// the shell has written its job lines over the screen meanwhile.
void OnStop(int sig, siginfo_t* /*info*/, void* /*context*/) {
    const int savedErrno = errno;
    OwnSettingsFromSignal();
    DefaultActionNow(sig);
    Install(sig, OnStop, SA_RESTART);
    ModeAgainFromSignal();
    AskForRedraw();
    errno = savedErrno;
}

// A continue after a stop that no handler saw (SIGSTOP), or a resize: the mode may have been
// changed meanwhile, and the screen is no longer what the program drew.
void OnContinue(int /*sig*/, siginfo_t* /*info*/, void* /*context*/) {
    const int savedErrno = errno;
    ModeAgainFromSignal();
    AskForRedraw();
    errno = savedErrno;
}

void OnResize(int /*sig*/, siginfo_t* /*info*/, void* /*context*/) {
    const int savedErrno = errno;
    AskForRedraw();
    errno = savedErrno;
}

// Installs the handler unless the signal is ignored; the action found is kept for chaining.
void Guard(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
    struct sigaction found {};
    if (sigaction(sig, nullptr, &found) != 0) return;
    if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN) return;
    g_previous[sig] = found;
    Install(sig, handler, flags);
}

}  // namespace

void InstallTerminalGuards() {
    if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
    // A write past the file-size limit fails like any other failed write.
    signal(SIGXFSZ, SIG_IGN);
    // On the signal stack when there is one: a fault from a stack overflow must still reach it.
    for (int sig : kEndingSignals) Guard(sig, OnEndingSignal, SA_ONSTACK);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Guard(sig, OnEndingSignal, SA_ONSTACK);
    Guard(SIGTSTP, OnStop, SA_RESTART);
    Guard(SIGCONT, OnContinue, SA_RESTART);
    Guard(SIGWINCH, OnResize, SA_RESTART);
}

bool TakeRedrawRequest() {
    if (g_redrawAsked == 0) return false;
    g_redrawAsked = 0;
    DrainRedrawWake();
    return true;
}

int RedrawWakeFd() { return g_wake[0]; }

void DrainRedrawWake() {
    if (g_wake[0] < 0) return;
    char sink[64];
    while (read(g_wake[0], sink, sizeof sink) > 0) {
    }
}
