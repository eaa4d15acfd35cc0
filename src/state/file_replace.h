// Crash-safe replacement of files in the working directory: each new content goes to a fresh
// temporary file beside its target, is flushed and fsynced, and is then renamed over the
// target, so a reader at any moment sees the old or the new file whole, never a part. A file
// that already holds the new bytes is left as it is, so a machine that waits writes nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <span>
#include <string>
#include <vector>

struct FileImage {
    const char* name;     // bare name in the working directory
    std::string content;  // the exact bytes the file must hold
};

// What this process last saw of one file: its identity when it last read back or wrote the
// file's bytes, and those bytes. While the identity stands the file holds them still: a write
// by another program changes the modification and change times, a replacement the inode, a
// change of permissions the change time. So a waiting machine looks at each file with one
// lstat a tick, and reads or writes it only when something has changed.
// The file system stamps times from a clock that moves in steps of a few milliseconds (a
// second on some), so a change made within the same step as the last look would leave the
// times as they were. An identity is trusted only once a read-back well after that look has
// found the same bytes: by then any later change must move the times.
struct SeenFile {
    std::string name;
    bool known = false;     // the identity and bytes below are those of the last look
    bool settled = false;   // confirmed by a read-back long enough after that look
    bool readable = false;  // opened for reading at this identity
    bool looked = false;    // this process has looked at the file before
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    timespec modified{};
    timespec changed{};
    timespec lookedAt{};  // monotonic clock, at the last look
    std::string bytes;
};

// The files of the working directory as this process last saw them, and whether the
// directory owes the disk a sync for renames made since the last one. The main loop keeps it.
// The time of each look is the monotonic clock's.
timespec MonotonicClock();

struct FileLedger {
    std::vector<SeenFile> files;
    bool renamedSinceSync = false;
    timespec (*clock)() = MonotonicClock;  // when the ledger looks; a test passes its own time

    // The entry of a name, made on first use.
    SeenFile& Of(const char* name);
};

// The one temporary name a write of this file uses before its rename. A leftover of a process
// that ended mid-write is not a state file (its name differs) and the next write removes it.
std::string TemporaryFileName(const char* name);

// Gives each file its content. A file whose bytes already equal the content (a regular file,
// not a link) is not touched. A replaced file keeps the permission bits of the old one, and its
// owner and group where the process may set them; an old file whose permission bits refuse the
// process a write makes the whole group fail, as an open for writing in place would. Every
// temporary file is prepared completely before any is renamed, so a group changes within a few
// renames. A target that is a symbolic link, a FIFO or a device is replaced by a regular file,
// never written through. On a failure nothing not yet renamed changes and the temporary files
// are removed.
bool ReplaceFiles(std::span<const FileImage> files, FileLedger& ledger);

// Makes the renames since the last call durable: syncs the working directory once, and only
// when a rename has happened since.
void SyncStateDirectory(FileLedger& ledger);

// Opens a state file for reading in a way that cannot block or read a device: the descriptor
// of a regular file, or -1 for anything else (missing, unreadable, FIFO, device, socket,
// directory).
int OpenStateFileForReading(const char* name);

// True when the file is a regular file that can be opened for reading. A file whose identity
// is the one the ledger last saw opened before and is taken at its word.
bool FileOpensForReading(const char* name, FileLedger& ledger);

// Up to `limit` bytes from the start of an open file; whatever lies past them is not read.
std::string ReadAtMost(int fd, std::size_t limit);
