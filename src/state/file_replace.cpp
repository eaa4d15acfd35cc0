#include "state/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// What the name stands for now, read without following a link.
struct OldFile {
    bool regular = false;  // false: missing, or a link, FIFO, device... replaced like a missing one
    struct stat st {};
};

OldFile Inspect(const char* name) {
    OldFile old;
    old.regular = lstat(name, &old.st) == 0 && S_ISREG(old.st.st_mode);
    return old;
}

// True when the regular file holds exactly these bytes. Read back from the disk, never
// remembered: a file another program rewrote is found out at the next write.
bool HoldsBytes(const char* name, const OldFile& old, const std::string& bytes) {
    if (!old.regular || static_cast<std::size_t>(old.st.st_size) != bytes.size()) return false;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<std::size_t>(st.st_size) == bytes.size() &&
                      ReadAtMost(fd, bytes.size()) == bytes;
    close(fd);
    return same;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The name stands for the very file the ledger last saw, unchanged since.
bool StillAsSeen(const SeenFile& seen, const struct stat& st) {
    return seen.known && S_ISREG(st.st_mode) && st.st_dev == seen.device &&
           st.st_ino == seen.inode && st.st_size == seen.size && st.st_mode == seen.mode &&
           st.st_uid == seen.owner && st.st_gid == seen.group &&
           SameTime(st.st_mtim, seen.modified) && SameTime(st.st_ctim, seen.changed);
}

// Long past any step of a file system's clock, the one-second steps included.
bool LongAfter(const timespec& then, const timespec& now) {
    constexpr long long kSettleNanos = 1500000000LL;
    const long long elapsed = (static_cast<long long>(now.tv_sec) - then.tv_sec) * 1000000000LL +
                              (now.tv_nsec - then.tv_nsec);
    return elapsed >= kSettleNanos;
}

// Takes down what a look found: the file's identity and the bytes it holds.
void Remember(SeenFile& seen, const struct stat& st, const std::string& bytes, bool readable,
              const timespec& now) {
    seen.known = S_ISREG(st.st_mode);
    seen.settled = false;
    seen.readable = readable;
    seen.device = st.st_dev;
    seen.inode = st.st_ino;
    seen.size = st.st_size;
    seen.mode = st.st_mode;
    seen.owner = st.st_uid;
    seen.group = st.st_gid;
    seen.modified = st.st_mtim;
    seen.changed = st.st_ctim;
    seen.lookedAt = now;
    seen.bytes = bytes;
}

// A read-back that found the bytes of the last look: the identity is trusted from now on when
// the times are those of that look and it lies long enough back; otherwise this is a new look.
void Confirm(SeenFile& seen, const struct stat& st, const std::string& bytes, const timespec& now) {
    if (StillAsSeen(seen, st) && seen.bytes == bytes && LongAfter(seen.lookedAt, now)) {
        seen.settled = true;
        seen.readable = true;
        return;
    }
    Remember(seen, st, bytes, true, now);
}

// An open for writing in place would be refused: the permission bits keep this user out.
bool RefusesWrite(const char* name, const OldFile& old) {
    return old.regular && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

// Creates the temporary file exclusively and never through a link; 0666 lets the umask decide
// the permissions, as for any file the program creates. A leftover of the same name (a
// process ended mid-write) is removed and the creation tried once more.
int CreateFresh(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        unlink(path.c_str());
    }
    return -1;
}

// Gives the new file what the old one had: its owner and group where the process may set them
// (else the group alone, which a member may set), then its permission bits, which a change of
// owner would otherwise clear. All before any byte is written.
void TakeOver(int fd, const OldFile& old) {
    if (!old.regular) return;
    struct stat mine {};
    if (fstat(fd, &mine) == 0 && (mine.st_uid != old.st.st_uid || mine.st_gid != old.st.st_gid)) {
        if (fchown(fd, old.st.st_uid, old.st.st_gid) != 0 && mine.st_gid != old.st.st_gid) {
            (void)!fchown(fd, static_cast<uid_t>(-1), old.st.st_gid);
        }
    }
    fchmod(fd, old.st.st_mode & 07777);
}

// Writes every byte, going on after a partial write; false when the disk refuses more.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The complete temporary file, on the disk before it is renamed; removed again on a failure.
bool WriteTemporary(const std::string& path, const std::string& bytes, const OldFile& old) {
    int fd = CreateFresh(path);
    if (fd < 0) return false;
    TakeOver(fd, old);
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(path.c_str());
    return ok;
}

// One file of a group that must change: its name and its prepared temporary file.
struct Prepared {
    const char* name;
    std::string temporary;
    const std::string* content;
};

void RemoveAll(const std::vector<Prepared>& prepared, std::size_t from) {
    for (std::size_t i = from; i < prepared.size(); ++i) unlink(prepared[i].temporary.c_str());
}

}  // namespace

timespec MonotonicClock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

std::string TemporaryFileName(const char* name) { return std::string(".") + name + ".tmp"; }

SeenFile& FileLedger::Of(const char* name) {
    const auto found = std::find_if(files.begin(), files.end(),
                                    [name](const SeenFile& file) { return file.name == name; });
    if (found != files.end()) return *found;
    SeenFile entry;
    entry.name = name;
    files.push_back(std::move(entry));
    return files.back();
}

bool ReplaceFiles(std::span<const FileImage> files, FileLedger& ledger) {
    std::vector<Prepared> prepared;
    for (const FileImage& file : files) {
        const OldFile old = Inspect(file.name);
        SeenFile& seen = ledger.Of(file.name);
        std::string path = TemporaryFileName(file.name);
        if (seen.settled && StillAsSeen(seen, old.st)) {
            if (seen.bytes == file.content) continue;
        } else if (HoldsBytes(file.name, old, file.content)) {
            // Nothing to write. The first look of a process at a file also takes away the
            // leftover of one that ended mid-write; no other program writes here after it.
            if (!seen.looked) unlink(path.c_str());
            seen.looked = true;
            Confirm(seen, old.st, file.content, ledger.clock());
            continue;
        }
        seen.looked = true;
        seen.known = false;
        seen.settled = false;
        if (RefusesWrite(file.name, old) || !WriteTemporary(path, file.content, old)) {
            RemoveAll(prepared, 0);
            return false;
        }
        prepared.push_back(Prepared{file.name, std::move(path), &file.content});
    }
    // A rename that fails stops the group: the files after it keep their old content too,
    // rather than a later file of the group moving on without an earlier one.
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (rename(prepared[i].temporary.c_str(), prepared[i].name) != 0) {
            RemoveAll(prepared, i);
            return false;
        }
        ledger.renamedSinceSync = true;
        // The rename itself may change the change time: the identity is taken after it.
        struct stat st {};
        if (lstat(prepared[i].name, &st) == 0) {
            Remember(ledger.Of(prepared[i].name), st, *prepared[i].content, false, ledger.clock());
        }
    }
    return true;
}

void SyncStateDirectory(FileLedger& ledger) {
    if (!ledger.renamedSinceSync) return;
    ledger.renamedSinceSync = false;
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int OpenStateFileForReading(const char* name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool FileOpensForReading(const char* name, FileLedger& ledger) {
    SeenFile& seen = ledger.Of(name);
    struct stat st {};
    const bool asSeen = lstat(name, &st) == 0 && StillAsSeen(seen, st);
    if (asSeen && seen.settled && seen.readable) return true;
    const int fd = OpenStateFileForReading(name);
    if (fd < 0) return false;
    close(fd);
    if (asSeen) seen.readable = true;
    return true;
}

std::string ReadAtMost(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t got = read(fd, bytes.data() + done, limit - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}
