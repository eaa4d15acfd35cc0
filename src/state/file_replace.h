// Crash-safe replacement of files in the working directory: each new content goes to a fresh
// temporary file beside its target, is flushed and fsynced, and is then renamed over the
// target, so a reader at any moment sees the old or the new file whole, never a part.
#pragma once

#include <span>
#include <string>

struct FileImage {
    const char* name;     // bare name in the working directory
    std::string content;  // the exact bytes the file must hold
};

// The one temporary name a write of this file uses before its rename. A leftover of a process
// that ended mid-write is not a state file (its name differs) and the next write removes it.
std::string TemporaryFileName(const char* name);

// Prepares every temporary file completely before renaming any of them, so a group of files
// changes within a few renames. A target that is a symbolic link is replaced, never written
// through. On a failure nothing not yet renamed changes and the temporary files are removed.
bool ReplaceFiles(std::span<const FileImage> files);

// True when the file can be opened for reading.
bool FileOpensForReading(const char* name);
