#include "state/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace {

// A record is a few dozen bytes: a file longer than this differs from any, and is not read.
constexpr std::size_t kSmallFile = 4096;

// The kernel gives up on a chain of links after 40; so does the search for a link's target.
constexpr int kMostLinks = 40;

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

// The directory part of a path, with its slash: empty for a bare name.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The directory that holds a path's entry, as a path of its own: "." for a bare name. A rename
// changes it, a link lies in it, a missing file would be made in it.
std::string ParentDirectory(const std::string& path) {
    std::string directory = DirectoryOf(path);
    return directory.empty() ? std::string(".") : directory;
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

// Looks at what the name holds now: through the kept descriptor while nothing on the name's way
// changed, else by opening it again.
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

bool Holds(const KeptFile& file, const std::string& content) {
    return file.seen && file.regular && file.size == content.size() &&
           std::string_view(file.bytes.data(), file.size) == content;
}

// Whether this process may write where a link leads, by the link alone: the link is its
// user's own, or lies in a directory its user owns (the link is then as good as the user's,
// once the user may write where it leads). A link that another user placed in a directory
// another user owns can lead anywhere, and is not followed for a write, by root neither: the
// kernel's own rule covers shared sticky directories only, and is off on many systems.
bool OwnLink(const std::string& path, const struct stat& link, bool& needsWriteCheck) {
    if (link.st_uid == geteuid()) return true;
    struct stat directory {};
    if (stat(ParentDirectory(path).c_str(), &directory) != 0) return false;
    needsWriteCheck = true;
    return directory.st_uid == geteuid();
}

// The user may write the file at the end of a chain of links, or make it when it is missing.
bool MayWriteAt(const std::string& path) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return errno == ENOENT &&
           faccessat(AT_FDCWD, ParentDirectory(path).c_str(), W_OK, AT_EACCESS) == 0;
}

// The path of the last link of a chain leads to: a regular file, or nothing yet (a dangling
// link). Empty when the chain cannot be followed to its end. With `owned`, whether every link
// of the chain may be followed for a write (see OwnLink).
std::string LinkTarget(const char* name, bool* owned = nullptr) {
    std::string path = name;
    bool needsWriteCheck = false;
    if (owned != nullptr) *owned = true;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return {};
            if (owned != nullptr && needsWriteCheck) *owned = *owned && MayWriteAt(path);
            return path;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (owned != nullptr && needsWriteCheck) *owned = *owned && MayWriteAt(path);
            return path;
        }
        if (owned != nullptr) *owned = OwnLink(path, st, needsWriteCheck) && *owned;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t got = readlink(path.c_str(), to.data(), to.size());
        if (got <= 0 || static_cast<std::size_t>(got) >= to.size()) return {};
        to.resize(static_cast<std::size_t>(got));
        if (to.front() == '/') {
            path = std::move(to);
        } else {
            path = DirectoryOf(path);
            path += to;
        }
    }
    return {};
}

// Where a name's new bytes go, and what stands there now.
struct Target {
    bool refused = false;  // the name cannot take a write
    bool regular = false;  // a regular file stands at `path`
    bool linked = false;   // `path` is where a link leads
    bool foreign = false;  // the link is not the user's to follow for a write
    std::string path;
    struct stat old {};
};

// A link is first followed by the kernel, whose rules for links in shared sticky directories
// decide whether this process may follow it at all; only then is its chain walked for the
// path of its target.
Target FindTarget(const char* name) {
    Target t;
    t.path = name;
    struct stat st {};
    if (lstat(name, &st) != 0) {
        t.refused = errno != ENOENT;
        return t;
    }
    if (S_ISDIR(st.st_mode)) {
        t.refused = true;
    } else if (S_ISREG(st.st_mode)) {
        t.regular = true;
        t.old = st;
    } else if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        const bool there = stat(name, &to) == 0;
        const bool dangling = !there && errno == ENOENT;
        bool owned = false;
        t.path = LinkTarget(name, &owned);
        t.linked = true;
        t.refused = t.path.empty() || (there ? !S_ISREG(to.st_mode) : !dangling);
        // Told apart even where the kernel refused to follow it, so the operator hears why.
        t.foreign = !t.path.empty() && !owned;
        t.refused = t.refused || t.foreign;
        t.regular = there && !t.refused;
        t.old = to;
    }
    // A FIFO, a socket or a device: replaced by a regular file, as a missing one is created.
    return t;
}

// An open for writing in place would be refused: the permission bits keep this user out.
bool RefusesWrite(const Target& t) {
    return t.regular && faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0 &&
           errno != ENOENT;
}

// The directory, not the disk, refused a new name or a rename.
bool DirectoryRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The name's place cannot be reached: a missing directory on the way, a loop, a directory
// where a file should be.
bool PlaceUnreachable(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG ||
           error == EISDIR || error == ENOTEMPTY || error == EEXIST || error == EBUSY;
}

// Creates the temporary file exclusively and never through a link, with `mode` as the umask
// leaves it: 0666 for a new file, as for any file the program creates, else the old file's. A
// leftover of the same name (a process ended mid-write) is removed and the creation tried once
// more; a leftover the directory keeps this user from removing (another user's, in a sticky
// directory) leaves errno saying so. Opened for reading too: after its rename it is the file the
// name leads to, and kept open.
int CreateFresh(const std::string& path, mode_t mode) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
        if (unlink(path.c_str()) != 0) return -1;
    }
    return -1;
}

// The bits a temporary file is made with: the old file's where one is replaced, so that the
// new one needs no change of mode when the umask leaves them; else 0666, for the umask to decide.
mode_t ModeToMake(const Target& t) { return t.regular ? t.old.st_mode & 0777 : 0666; }

// Gives the new file what the old one had: its owner and group where the process may set them
// (else the group alone, which a member may set), then its permission bits, which a change of
// owner would otherwise clear. All before any byte is written. A file this process made, with
// the old one's bits left by the umask and the owner and group its files get in that directory
// (as the last replacement found), needs neither a look nor a change.
void TakeOver(int fd, const Target& t, KeptFile& file, mode_t umask) {
    if (!t.regular) return;
    bool owned = file.madeKnown && file.madeUid == t.old.st_uid && file.madeGid == t.old.st_gid;
    if (!owned) {
        struct stat mine {};
        if (fstat(fd, &mine) == 0) {
            file.madeKnown = true;
            file.madeUid = mine.st_uid;
            file.madeGid = mine.st_gid;
            owned = mine.st_uid == t.old.st_uid && mine.st_gid == t.old.st_gid;
        }
        if (!owned && fchown(fd, t.old.st_uid, t.old.st_gid) != 0 && file.madeGid != t.old.st_gid) {
            (void)!fchown(fd, static_cast<uid_t>(-1), t.old.st_gid);
        }
    }
    const mode_t wanted = t.old.st_mode & 07777;
    if (owned && (wanted & ~static_cast<mode_t>(0777)) == 0 && (wanted & umask) == 0) return;
    fchmod(fd, wanted);
}

// Writes every byte from the start of the file, going on after a partial write; false when
// the disk refuses more.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// How a write of one file ended.
enum class Done { Written, Refused, DirectoryRefused, DiskRefused };

Done Classify(int error) {
    if (DirectoryRefuses(error)) return Done::DirectoryRefused;
    return PlaceUnreachable(error) ? Done::Refused : Done::DiskRefused;
}

// The complete temporary file, on the disk before it is renamed, and kept open in `made`;
// removed again on a failure.
Done WriteTemporary(const std::string& path, const std::string& bytes, const Target& t,
                    KeptFile& file, KeptFiles& kept, SharedDescriptor& made) {
    if (!kept.umaskKnown) {
        kept.umask = umask(0);
        umask(kept.umask);
        kept.umaskKnown = true;
    }
    const int fd = CreateFresh(path, ModeToMake(t));
    if (fd < 0) return Classify(errno);
    made = ShareDescriptor(fd);
    TakeOver(fd, t, file, kept.umask);
    if (WriteAll(fd, bytes) && fsync(fd) == 0) return Done::Written;
    made.reset();
    unlink(path.c_str());
    return Done::DiskRefused;
}

// The write in place: the existing file opened for writing, never created, given the whole
// record, cut to its length and synced. A kill at any instant must leave the old record or the
// new one, never the new bytes followed by the old tail (990 90 1 over 1000 100 0 would read
// 990 90 10): a shorter record goes out padded with blanks to the old length, in one write,
// and the cut comes after it. The read rule takes the blanks as the white space after the
// last field, so the file reads as the new record from the moment of the write.
Done WriteInPlace(const Target& t, const std::string& content) {
    const int fd = open(t.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const Done done = Classify(errno);
        return done == Done::DirectoryRefused ? Done::Refused : done;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Done::Refused;
    }
    std::string bytes = content;
    // Bytes past the load's limit are never read: padding them would change nothing.
    const off_t oldLength = std::min(st.st_size, static_cast<off_t>(kLoadLimit) + 1);
    if (oldLength > static_cast<off_t>(bytes.size())) {
        bytes.resize(static_cast<std::size_t>(oldLength), ' ');
    }
    bool ok = WriteAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok ? Done::Written : Done::DiskRefused;
}

// One file of a group that must change, prepared for its turn.
struct Prepared {
    KeptFile* file;
    const std::string* content;
    Target target;
    std::string temporary;  // empty: written in place
    SharedDescriptor made;  // the temporary file, open
    int lock = -1;          // the lock's descriptor of the directory renamed into, if any
};

void RemoveTemporaries(const std::vector<Prepared>& prepared, std::size_t from) {
    for (std::size_t i = from; i < prepared.size(); ++i) {
        if (!prepared[i].temporary.empty()) unlink(prepared[i].temporary.c_str());
    }
}

// The rename of a prepared file, or its write in place. A directory that refuses the rename
// sends this file and its later writes the other way.
Done Commit(const Prepared& p, KeptFiles& kept) {
    if (p.temporary.empty()) return WriteInPlace(p.target, *p.content);
    if (rename(p.temporary.c_str(), p.target.path.c_str()) == 0) {
        std::string directory = ParentDirectory(p.target.path);
        if (std::find(kept.unsynced.begin(), kept.unsynced.end(), directory) ==
            kept.unsynced.end()) {
            kept.unsynced.push_back(std::move(directory));
            kept.unsyncedLocks.push_back(p.lock);
        }
        KeptFile& file = *p.file;
        if (file.watched) {
            // The watch tells of this rename too; the file it put there is kept already.
            ++file.ownRenames;
            if (file.current) file.open = p.made;
        }
        return Done::Written;
    }
    const Done done = Classify(errno);
    unlink(p.temporary.c_str());
    if (done != Done::DirectoryRefused || !p.target.regular) return done;
    p.file->way = WriteWay::InPlace;
    return WriteInPlace(p.target, *p.content);
}

}  // namespace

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

std::string TemporaryFileName(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    return directory + "." + target.substr(directory.size()) + ".tmp";
}

WriteOutcome WriteFiles(std::span<const FileImage> files, KeptFiles& kept) {
    std::vector<Prepared> prepared;
    bool refused = false;
    for (const FileImage& image : files) {
        if (image.onlyWhile != nullptr && !FileHolds(image.onlyWhile, image.holding, kept)) {
            continue;  // the record it must stand beside is not there: it waits for it
        }
        KeptFile& file = kept.Of(image.name);
        if (!file.tidied) {
            // The first write of a process at a file takes away the leftover of one that ended
            // mid-write; no other program writes here after it.
            unlink(TemporaryFileName(image.name).c_str());
            file.tidied = true;
        }
        if (!file.seen) Look(image.name, file, kept);
        if (file.unreadable != 0) {
            // What it holds is not known: nothing is written over it until it reads again.
            refused = true;
            continue;
        }
        if (Holds(file, image.content)) {
            file.linkRefusal = nullptr;
            continue;
        }
        file.seen = false;  // whatever happens now, the file no longer holds what was seen
        Prepared p{
            &file, &image.content, FindTarget(image.name), {}, {}, kept.locks.workingDirectory};
        file.linkRefusal = p.target.foreign ? kLinkOfAnotherUser : nullptr;
        if (!p.target.refused && p.target.linked) {
            // Another program writes there, or the lock cannot be held (a directory that is
            // not there, or cannot be opened): the link is not followed, so no two programs
            // write one file.
            const DirectoryLock lock =
                LockDirectoryOf(ParentDirectory(p.target.path), kept.locks, &p.lock);
            if (lock == DirectoryLock::HeldElsewhere) file.linkRefusal = kLinkLockedElsewhere;
            p.target.refused = lock != DirectoryLock::Taken;
        }
        if (p.target.refused || RefusesWrite(p.target)) {
            refused = true;
            continue;
        }
        if (file.way == WriteWay::Replace || !p.target.regular) {
            p.temporary = TemporaryFileName(p.target.path);
            const Done done =
                WriteTemporary(p.temporary, image.content, p.target, file, kept, p.made);
            if (done == Done::DirectoryRefused && p.target.regular) {
                file.way = WriteWay::InPlace;
                p.temporary.clear();
            } else if (done == Done::DiskRefused) {
                RemoveTemporaries(prepared, 0);
                return WriteOutcome::Stopped;
            } else if (done != Done::Written) {
                refused = true;
                continue;
            }
        }
        prepared.push_back(std::move(p));
    }
    // The renames in the group's order. A failure of the disk stops the group: the files
    // after it keep their old content too, rather than a later file of the group moving on
    // without an earlier one.
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const Prepared& p = prepared[i];
        const Done done = Commit(p, kept);
        if (done == Done::DiskRefused) {
            RemoveTemporaries(prepared, i + 1);
            return WriteOutcome::Stopped;
        }
        if (done != Done::Written) {
            // The way this file took no longer works: the next write tries the rename again.
            p.file->way = WriteWay::Replace;
            refused = true;
            continue;
        }
        p.file->seen = true;
        p.file->regular = true;
        p.file->size = p.content->size();
        if (p.file->bytes.size() < p.file->size) p.file->bytes.resize(p.file->size);
        std::copy(p.content->begin(), p.content->end(), p.file->bytes.begin());
    }
    return refused ? WriteOutcome::Refused : WriteOutcome::Written;
}

void SyncStateDirectory(KeptFiles& kept) {
    for (std::size_t i = 0; i < kept.unsynced.size(); ++i) {
        // A directory that cannot be synced leaves its renames made but perhaps not durable
        // across a power cut; nothing the tick could still do would make them so, and the files
        // themselves were synced before their renames.
        if (kept.unsyncedLocks[i] >= 0) {
            // The lock holds the directory open already.
            fsync(kept.unsyncedLocks[i]);
            continue;
        }
        const int fd = open(kept.unsynced[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        fsync(fd);
        close(fd);
    }
    kept.unsynced.clear();
    kept.unsyncedLocks.clear();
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

bool LockLinkedDirectory(const char* name, KeptFiles& kept) {
    struct stat st {};
    if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    bool owned = false;
    const std::string path = LinkTarget(name, &owned);
    if (path.empty() || !owned) return true;  // never written through: nothing to lock
    return LockDirectoryOf(ParentDirectory(path), kept.locks) != DirectoryLock::HeldElsewhere;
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
