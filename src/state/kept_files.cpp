#include "state/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "state/link_paths.h"

namespace {

// A record is a few dozen bytes: a file longer than this differs from any, and is not read.
constexpr std::size_t kSmallFile = 4096;

// An open that failed because nothing readable as a state file is there: no name, a dangling
// link or a loop of links, or a socket or a device without a driver. Every other failure
// (permission, no descriptor left, an I/O error...) leaves a file that is there unread.
bool NothingThere(int error) {
    return error == ENOENT || error == ELOOP || error == ENXIO || error == ENODEV;
}

// Opens the file a name leads to, following links, and fails for anything but a regular file
// (a FIFO opened this way never waits for a writer). `error` is the errno value of a failure
// that leaves a file there unread, else 0.
int OpenRegular(const char* name, struct stat& st, int& error) {
    error = 0;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (!NothingThere(errno)) error = errno;
        return -1;
    }
    if (fstat(fd, &st) != 0) error = errno;
    if (error != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Takes down what an open file holds. One read asks for a byte more than the file's length, so
// a file that grew since its length was taken shows as longer. False, with errno, when the
// read fails.
bool TakeDown(int fd, const struct stat& st, KeptFile& file) {
    file.seen = true;
    file.regular = true;
    file.size = static_cast<std::size_t>(st.st_size);
    if (file.size > kSmallFile) return true;
    file.bytes.resize(file.size + 1);
    ssize_t got = -1;
    do {
        got = read(fd, file.bytes.data(), file.bytes.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    file.bytes.resize(static_cast<std::size_t>(got));
    file.size = file.bytes.size();
    return true;
}

// The plain look: the name opened, its length taken, its bytes read, the file closed. Where the
// watch is off, every look; else a name whose way the watch cannot follow.
void PlainLook(const char* name, KeptFile& file) {
    struct stat st {};
    const int fd = OpenRegular(name, st, file.unreadable);
    file.seen = true;
    file.regular = false;
    if (fd < 0) return;
    if (!TakeDown(fd, st, file)) {
        file.unreadable = errno;
        file.regular = false;
    }
    close(fd);
}

// Reads a kept file from its start: a small file whole, a byte more than kSmallFile of a long
// one, which then differs from any record. False, with errno, when the read fails.
bool ReadKept(int fd, KeptFile& file) {
    if (file.bytes.size() < kSmallFile + 1) file.bytes.resize(kSmallFile + 1);
    ssize_t got = -1;
    do {
        got = pread(fd, file.bytes.data(), kSmallFile + 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    file.regular = true;
    file.size = static_cast<std::size_t>(got);
    return true;
}

// A path and a name in it: "." and "a" make "a", "/" and "a" make "/a".
std::string Joined(const std::string& directory, const std::string& part) {
    if (part.empty() || part == ".") return directory;
    if (directory == ".") return part;
    return directory.back() == '/' ? directory + part : directory + "/" + part;
}

// Watches every directory a path passes for the name it passes there, the path's own last one
// included. False where a directory on the way cannot be watched, or is a link (what it leads
// through would not be watched).
bool WatchPath(const std::string& path, DirectoryWatch& watch, std::vector<WatchedName>& passes) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::string directory = absolute ? "/" : ".";
    std::size_t at = absolute ? 1 : 0;
    for (;;) {
        const std::size_t slash = path.find('/', at);
        const bool last = slash == std::string::npos;
        const std::string part = path.substr(at, last ? std::string::npos : slash - at);
        if (!part.empty() && part != "." && part != "..") {
            const int wd =
                directory == "." ? watch.workingDirectory : WatchDirectory(watch, directory);
            if (wd < 0) return false;
            passes.push_back({wd, part});
            struct stat st {};
            if (!last && lstat(Joined(directory, part).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return false;
        }
        if (last) return true;
        directory = Joined(directory, part);
        at = slash + 1;
    }
}

// The names a state file's way passes, each watched in its directory: the name, each link of
// its chain and each directory on the way to where a link leads. False where a part of the way
// cannot be watched; a loop of links, too, is looked at plainly.
bool WatchWay(const char* name, DirectoryWatch& watch, std::vector<WatchedName>& passes) {
    passes.clear();
    std::string path = name;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        if (!WatchPath(path, watch, passes)) return false;
        struct stat st {};
        // Nothing there, or a way that cannot be followed: the names watched so far tell when
        // that changes, and the open says what is there now.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t got = readlink(path.c_str(), to.data(), to.size());
        if (got <= 0 || static_cast<std::size_t>(got) >= to.size()) return false;
        to.resize(static_cast<std::size_t>(got));
        if (to.front() == '/') {
            path = std::move(to);
        } else {
            std::string next = DirectoryOf(path);
            next += to;
            path = std::move(next);
        }
    }
    return false;
}

// Opens a watched name again: its way watched first, so that no change after the open goes
// untold. A file there and unreadable stays to be opened again at the next look.
void Reopen(const char* name, KeptFile& file, DirectoryWatch& watch) {
    file.open.reset();
    file.current = false;
    file.watched = WatchWay(name, watch, file.passes);
    if (!file.watched) {
        // Looked at plainly until the name itself changes.
        file.plain = true;
        file.passes.assign(1, WatchedName{watch.workingDirectory, name});
        return;
    }
    struct stat st {};
    const int fd = OpenRegular(name, st, file.unreadable);
    file.open = ShareDescriptor(fd);
    file.current = fd >= 0 || file.unreadable == 0;
}

// The watch, started on first use, with every change it told of taken in, unless the loop's
// wait found it quiet a moment before this tick's first look; false when it is off.
bool Watching(KeptFiles& kept) {
    DirectoryWatch& watch = kept.watch;
    if (watch.state != WatchState::On && !StartWatch(watch)) return false;
    if (!watch.trustedThisTick) {
        watch.trustedThisTick = QueueJustQuiet(watch);
        if (!watch.trustedThisTick) TakeChanges(kept);
    }
    return watch.state == WatchState::On;
}

// Forgets what the watch let a file keep: it is opened again at its next look. The count of its
// own renames still to be told goes too, so that no event of another program's is ever taken
// for one of this process's (an overflow may have lost those): at worst the event of an own
// rename opens the file once more.
void Forget(KeptFile& file) {
    file.current = false;
    file.plain = false;
    file.ownRenames = 0;
}

// One event of the watch: each file whose way passes the name it tells of is opened again at
// its next look, but for the event of this process's own rename over a name.
void TakeIn(KeptFiles& kept, const WatchEvent& event) {
    if (event.WatchGone()) {
        DirectoryWatch& watch = kept.watch;
        const auto known = std::find(watch.checked.begin(), watch.checked.end(), event.watch);
        // A watch this process removed itself (a file system without events) changes nothing.
        if (known == watch.checked.end() && event.watch != watch.workingDirectory) return;
        if (known != watch.checked.end()) watch.checked.erase(known);
        if (event.watch == watch.workingDirectory) {
            // The working directory went: nothing there can be watched any more.
            watch.state = WatchState::Refused;
            watch.queue.reset();
        }
    }
    if (event.Overflow() || event.OfTheDirectory()) {
        for (KeptFile& file : kept.files) Forget(file);
        return;
    }
    for (KeptFile& file : kept.files) {
        for (std::size_t i = 0; i < file.passes.size(); ++i) {
            const WatchedName& passed = file.passes[i];
            if (passed.watch != event.watch || passed.name != event.name) continue;
            if (event.RenamedInto() && i + 1 == file.passes.size() && file.ownRenames > 0) {
                --file.ownRenames;  // the file the rename put there is the one kept
            } else {
                Forget(file);
            }
            break;
        }
    }
}

}  // namespace

void Look(const char* name, KeptFile& file, KeptFiles& kept) {
    file.seen = true;
    file.regular = false;
    if (!Watching(kept)) {
        file.watched = false;
        file.current = false;
        file.open.reset();
        PlainLook(name, file);
        return;
    }
    if (file.plain) {
        PlainLook(name, file);
        return;
    }
    if (!file.current) {
        Reopen(name, file, kept.watch);
        if (file.plain) {
            PlainLook(name, file);
            return;
        }
        if (!file.current) return;  // there and unreadable: `unreadable` says why
    }
    file.unreadable = 0;
    const int fd = DescriptorOf(file.open);
    if (fd < 0) return;  // still nothing readable under the name
    if (!ReadKept(fd, file)) {
        file.unreadable = errno;
        file.regular = false;
        file.current = false;
    }
}

KeptFile& KeptFiles::Place(std::size_t slot) {
    if (slots[slot] < 0) {
        slots[slot] = static_cast<int>(files.size());
        KeptFile entry;
        entry.name = kStateFileNames[slot];
        files.push_back(std::move(entry));
    }
    if (placedFor_ != this) {
        placed_ = {};
        placedFor_ = this;
    }
    // An entry of the deque stays where it is while others are added.
    placed_[slot] = &files[static_cast<std::size_t>(slots[slot])];
    return *placed_[slot];
}

KeptFile& KeptFiles::OfOther(const char* name) {
    // A state file's name spelled elsewhere is still that file's.
    for (std::size_t slot = 0; slot < kStateFiles; ++slot) {
        if (std::string_view(name) == kStateFileNames[slot])
            return At(static_cast<StateFile>(slot));
    }
    const auto found = std::find_if(files.begin(), files.end(),
                                    [name](const KeptFile& file) { return file.name == name; });
    if (found != files.end()) return *found;
    KeptFile entry;
    entry.name = name;
    files.push_back(std::move(entry));
    return files.back();
}

void KeptFiles::EndTick() {
    for (KeptFile& file : files) file.seen = false;
    watch.trustedThisTick = false;
    watch.polled = false;  // the next tick trusts only a wait after this one
}

int WatchedDescriptor(const KeptFiles& kept) {
    return kept.watch.state == WatchState::On ? DescriptorOf(kept.watch.queue) : -1;
}

void AfterWait(KeptFiles& kept, bool ready) {
    if (kept.watch.state != WatchState::On) return;
    if (ready) TakeChanges(kept);
    if (kept.watch.state == WatchState::On) NoteQuietQueue(kept.watch);
}

void TakeChanges(KeptFiles& kept) {
    if (kept.watch.state != WatchState::On) return;
    const bool read =
        TakeWatchEvents(kept.watch, [&kept](const WatchEvent& event) { TakeIn(kept, event); });
    if (read) return;
    // A queue that cannot be read tells nothing: every look opens the names from now on.
    kept.watch.state = WatchState::Refused;
    kept.watch.queue.reset();
    for (KeptFile& file : kept.files) {
        Forget(file);
        file.watched = false;
        file.open.reset();
    }
}

bool FileHolds(const char* name, const std::string& bytes, KeptFiles& kept) {
    KeptFile& file = kept.Of(name);
    if (!file.seen) Look(name, file, kept);
    return Holds(file, bytes);
}

bool LookAt(const char* name, KeptFiles& kept) { return LookAt(name, kept.Of(name), kept); }

bool LookAt(const char* name, KeptFile& file, KeptFiles& kept) {
    Look(name, file, kept);
    return file.regular || file.unreadable != 0;
}
