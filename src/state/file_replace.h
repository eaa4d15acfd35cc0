// Crash-safe writes of the state files: each new content goes to a fresh temporary file beside
// its target, is flushed and fsynced, and is then renamed over the target, so a reader at any
// moment sees the old or the new file whole. Where the directory refuses the temporary file or
// the rename, the file is written in place instead. A file that already holds the new bytes, as
// read from it in the same tick, is left as it is, so a machine that waits writes nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "state/kept_files.h"

// The start-up load reads no more than this of a state file: far more than any record needs,
// and a file of any length, even one still growing, starts the machine as fast as a short one.
inline constexpr std::size_t kLoadLimit = std::size_t{64} * 1024;

struct FileImage {
    const char* name;     // bare name in the working directory
    std::string content;  // the exact bytes the file must hold
    // Written only while the file named `onlyWhile` holds `holding`, as this tick found it or
    // an earlier write of the same plan left it; nullptr: always. A write that must not reach
    // the disk without another file's record standing beside it says so here.
    const char* onlyWhile = nullptr;
    std::string holding = {};
};

// The one temporary name a write of this file uses before its rename, beside the file it
// replaces. A leftover of a process that ended mid-write is not a state file (its name
// differs) and the next write removes it.
std::string TemporaryFileName(const std::string& target);

// What became of a group of writes.
enum class WriteOutcome {
    Written,  // every file holds its content
    Refused,  // some names cannot take a write (a directory, a file whose bits refuse it, a link
              // to no regular file, a missing file in a directory that refuses new ones, a file
              // that cannot be read); every other file was written
    Stopped,  // the disk refused a write: that file and every later one keep their old bytes
};

// Gives each file its content, in order. A replaced file keeps the permission bits of the old
// one, and its owner and group where the process may set them. A link to a regular file, or a
// dangling link, is followed: the file it leads to is replaced beside itself, so the link
// stays. A FIFO, a socket or a device under the name is replaced by a regular file, never
// written through; a directory, or a link to anything but a regular file, is left alone.
// Every temporary file of the group is prepared before any is renamed, so a group changes
// within a few renames; a failure of the disk removes every temporary file not yet renamed.
WriteOutcome WriteFiles(std::span<const FileImage> files, KeptFiles& kept);

// The reason shown for a link that another user placed where the user owns neither it nor
// its directory: it is never followed for a write.
inline constexpr const char* kLinkOfAnotherUser = "다른 사용자의 링크";

// The reason shown when a link leads into a directory another program holds the lock of.
inline constexpr const char* kLinkLockedElsewhere = "다른 프로그램이 쓰는 중";

// For a name that is a link, the lock of the directory its chain of links leads into, so that
// no other program writes the file this one writes through it. False when another program
// holds that lock; true for a name that is no link, or whose directory cannot be opened (its
// writes are refused then).
bool LockLinkedDirectory(const char* name, KeptFiles& kept);

// Makes the renames since the last call durable: syncs each directory renamed into, once.
void SyncStateDirectory(KeptFiles& kept);
