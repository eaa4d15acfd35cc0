#include "state/directory_watch.h"

#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// What changes a name or the way to it: a name made, removed or moved in or out, a change of
// mode (a chmod that makes a file unreadable, a new link count), and the directory itself moved
// or removed. A write into a file changes no name: the kept descriptor reads it.
constexpr std::uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A watch after which a look may trust the queue; well under a tick, well over the instants
// between the wait's wake and the tick's reads.
constexpr long kQuietNanos = 2000000;

void CloseHeld(const int* fd) {
    close(*fd);
    delete fd;  // NOLINT(cppcoreguidelines-owning-memory): the shared holder's deleter
}

std::timespec MonotonicNow() {
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// The last close of an inotify instance waits in the kernel for a grace period before the
// instance is gone: a few milliseconds on a quiet machine, seconds and more on a loaded one (8 s
// measured, 30 s seen), and a process that ends, however it ends, is not reaped before that. A
// child that holds nothing but the instance takes the wait off the machine's way out: the
// machine's close, or its death, then only drops a reference, and the child, which the kernel
// ends with the machine (PR_SET_PDEATHSIG), pays the release on an exit nobody waits for. Where
// no child can be made, the machine keeps the wait.
void HandTheReleaseToAHolder(int queue) {
    const pid_t machine = getpid();
    if (fork() != 0) return;
    // The child. The locks, the terminal and the state files close first, so that they end
    // with the machine; none of the machine's signal handlers runs here.
    if ((queue > 0 && close_range(0, static_cast<unsigned>(queue) - 1, 0) != 0) ||
        close_range(static_cast<unsigned>(queue) + 1, ~0U, 0) != 0) {
        _exit(0);
    }
    for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
    setsid();  // no signal of the terminal reaches it
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != machine) _exit(0);  // the machine ended before the line above
    for (;;) pause();
}

}  // namespace

SharedDescriptor ShareDescriptor(int fd) {
    return fd < 0 ? SharedDescriptor() : SharedDescriptor(new int(fd), CloseHeld);
}

bool WatchEvent::Overflow() const { return (mask & IN_Q_OVERFLOW) != 0; }

bool WatchEvent::OfTheDirectory() const {
    return name.empty() || (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0;
}

bool WatchEvent::RenamedInto() const { return (mask & IN_MOVED_TO) != 0; }

bool WatchEvent::WatchGone() const { return (mask & IN_IGNORED) != 0; }

const long kLongestWatchEvent = static_cast<long>(sizeof(inotify_event)) + NAME_MAX + 1;

bool GivesNoEvents(long type) {
    // The magic numbers of <linux/magic.h> and of the file systems' own sources: NFS, SMB, CIFS
    // and SMB2, FUSE (sshfs, virtiofs...), 9P, Ceph, AFS (two), Coda, NCP, OCFS2, GFS2, Lustre,
    // OrangeFS and VirtualBox's shared folders.
    static constexpr unsigned long kRemote[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42,
                                                0x65735546, 0x01021997, 0x00C36400, 0x5346414F,
                                                0x6B414653, 0x73757245, 0x564C,     0x7461636F,
                                                0x01161970, 0x0BD00BD0, 0x20030528, 0x786F4256};
    const auto magic = static_cast<unsigned long>(type) & 0xFFFFFFFFUL;
    return std::find(std::begin(kRemote), std::end(kRemote), magic) != std::end(kRemote);
}

bool StartWatch(DirectoryWatch& watch) {
    if (watch.state != WatchState::NotStarted) return watch.state == WatchState::On;
    watch.state = WatchState::Refused;
    if (watch.refuse) return false;
    watch.queue = ShareDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch.queue) return false;
    HandTheReleaseToAHolder(*watch.queue);
    watch.state = WatchState::On;
    watch.workingDirectory = WatchDirectory(watch, ".");
    if (watch.workingDirectory >= 0) return true;
    watch.state = WatchState::Refused;
    watch.queue.reset();
    return false;
}

int WatchDirectory(DirectoryWatch& watch, const std::string& directory) {
    if (watch.state != WatchState::On) return -1;
    const int wd = inotify_add_watch(*watch.queue, directory.c_str(), kWatched);
    if (wd < 0) return -1;
    if (std::find(watch.checked.begin(), watch.checked.end(), wd) != watch.checked.end()) return wd;
    struct statfs fs {};
    if (statfs(directory.c_str(), &fs) != 0 || GivesNoEvents(static_cast<long>(fs.f_type))) {
        inotify_rm_watch(*watch.queue, wd);
        return -1;
    }
    watch.checked.push_back(wd);
    return wd;
}

void NoteQuietQueue(DirectoryWatch& watch) {
    watch.quietAt = MonotonicNow();
    watch.polled = true;
}

bool QueueJustQuiet(const DirectoryWatch& watch) {
    if (!watch.polled) return false;
    const std::timespec now = MonotonicNow();
    const long since =
        (now.tv_sec - watch.quietAt.tv_sec) * 1000000000L + (now.tv_nsec - watch.quietAt.tv_nsec);
    return since >= 0 && since < kQuietNanos;
}

long ReadWatchQueue(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

WatchEvent EventAt(const char* at, std::size_t& length) {
    inotify_event header{};
    std::memcpy(&header, at, sizeof header);
    length = sizeof header + header.len;
    WatchEvent event;
    event.watch = header.wd;
    event.mask = header.mask;
    // The name is padded with zero bytes to the record's length.
    if (header.len > 0) event.name = std::string_view(at + sizeof header);
    return event;
}
