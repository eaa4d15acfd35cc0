// Crash-safe replacement of files in the working directory: each new content goes to a fresh
// temporary file beside its target, is flushed and fsynced, and is then renamed over the
// target, so a reader at any moment sees the old or the new file whole, never a part. A file
// that already holds the new bytes is left as it is, so a machine that waits writes nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>

struct FileImage {
    const char* name;     // bare name in the working directory
    std::string content;  // the exact bytes the file must hold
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
bool ReplaceFiles(std::span<const FileImage> files);

// Makes the renames since the last call durable: syncs the working directory once, and only
// when a rename has happened since.
void SyncStateDirectory();

// Opens a state file for reading in a way that cannot block or read a device: the descriptor
// of a regular file, or -1 for anything else (missing, unreadable, FIFO, device, socket,
// directory).
int OpenStateFileForReading(const char* name);

// True when the file is a regular file that can be opened for reading.
bool FileOpensForReading(const char* name);

// Up to `limit` bytes from the start of an open file; whatever lies past them is not read.
std::string ReadAtMost(int fd, std::size_t limit);
