#include "state/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "state/link_paths.h"

namespace {

// The directory that holds a path's entry, as a path of its own: "." for a bare name. A rename
// changes it, a link lies in it, a missing file would be made in it.
std::string ParentDirectory(const std::string& path) {
    std::string directory = DirectoryOf(path);
    return directory.empty() ? std::string(".") : directory;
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

bool LockLinkedDirectory(const char* name, KeptFiles& kept) {
    struct stat st {};
    if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    bool owned = false;
    const std::string path = LinkTarget(name, &owned);
    if (path.empty() || !owned) return true;  // never written through: nothing to lock
    return LockDirectoryOf(ParentDirectory(path), kept.locks) != DirectoryLock::HeldElsewhere;
}
