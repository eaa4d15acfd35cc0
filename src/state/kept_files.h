// The state files as this process keeps them from one tick to the next: the descriptor each
// name led to, held open and read again with pread at every tick while the directory watch
// tells of no change to the name or its way, else opened again; the bytes a tick found in each,
// which the writes compare with what they would write.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "state/directory_lock.h"
#include "state/directory_watch.h"

// How a file's new bytes reach it. A directory that refuses the temporary file or the rename
// (read-only for this user, or sticky with the file another user's) still lets the file be
// opened for writing in place: a torn write is then possible, and better than saving nothing.
enum class WriteWay { Replace, InPlace };

// One state file as this process keeps it: the way its writes take while that way works, and
// the bytes it was found to hold in this tick (a look, a read before a write, or the write
// itself). From one tick to the next it keeps the way, and, while the directory watch tells of
// every change to the name and the way to it, the file the name led to, open: each tick reads
// its bytes again, so a change from outside, of any kind, is found at the next tick's read.
struct KeptFile {
    std::string name;
    WriteWay way = WriteWay::Replace;
    bool tidied = false;   // the leftover temporary file of an earlier process is gone
    bool seen = false;     // `regular`, `size` and `bytes` are this tick's
    bool regular = false;  // a regular file that opened for reading
    std::size_t size = 0;  // its length; `bytes` holds them all when it is small
    std::string bytes;     // at least `size` bytes when it is small; what lies after is no part
    // The name's way is under the watch: each directory it passes tells of the names it passes.
    bool watched = false;
    // The way cannot be watched (a directory on it that is a link, a file system that gives no
    // events): each look opens the name, until the watch tells that the name changed.
    bool plain = false;
    // What the last replacement found a new file of this process to be given in the file's
    // directory (its owner and group), when `madeKnown`.
    bool madeKnown = false;
    uid_t madeUid = 0;
    gid_t madeGid = 0;
    // Nothing on the way changed since the name was last opened: `open` is the file it leads to,
    // or, empty, nothing readable is there.
    bool current = false;
    SharedDescriptor open;
    std::vector<WatchedName> passes;  // the names its way passes; the last is the file's own
    int ownRenames = 0;  // this process's renames over the name not yet told by the watch
    // Why the last look could not read the file, as an errno value; 0 when it read, or found
    // nothing there. Only absence is absence: a file that is there and cannot be read (its
    // bits, no descriptor left, an I/O error) is not written over, and it stays so from one
    // tick to the next until a look reads it again.
    int unreadable = 0;
    // Why the last write of the name was refused through a link, shown to the operator as the
    // reason; nullptr when it was not.
    const char* linkRefusal = nullptr;
};

// The three state files, their names in the working directory and their places in the tables.
inline constexpr const char* kButtonFile = "ButtonDetectionData.txt";
inline constexpr const char* kIngredientFile = "IngredientSensingData.txt";
inline constexpr const char* kBackUpFile = "BackUpData.txt";
enum class StateFile : std::uint8_t { Button, Ingredients, BackUp };
inline constexpr std::size_t kStateFiles = 3;
inline constexpr std::array<const char*, kStateFiles> kStateFileNames{kButtonFile, kIngredientFile,
                                                                      kBackUpFile};

// Whether the name is one of the program's own names of the state files (by where it is, not
// by its letters).
inline bool IsStateFileName(const char* name) {
    return name == kButtonFile || name == kIngredientFile || name == kBackUpFile;
}

// The state files of the working directory as this process keeps them, and the directories
// that owe the disk a sync for renames made since the last one. The main loop keeps it.
struct KeptFiles {
    std::deque<KeptFile> files;  // an entry stays where it is while others are added
    // Where each state file's entry is in `files`, -1 before its first use.
    std::array<int, kStateFiles> slots{-1, -1, -1};
    std::vector<std::string> unsynced;
    // The lock descriptors of the directories in `unsynced`, -1 where there is none.
    std::vector<int> unsyncedLocks;
    LinkedLocks locks;  // the directories written into through links
    DirectoryWatch watch;
    mode_t umask = 0;  // the process's, read once, when `umaskKnown`
    bool umaskKnown = false;

    // The entry of a state file, made on first use.
    KeptFile& At(StateFile file) {
        const auto slot = static_cast<std::size_t>(file);
        if (placedFor_ == this && placed_[slot] != nullptr) return *placed_[slot];
        return Place(slot);
    }
    // The entry of a name, made on first use: a state file's name (the program's own names of
    // them) goes to its slot; any other name is looked for among the others.
    KeptFile& Of(const char* name) {
        if (name == kButtonFile) return At(StateFile::Button);
        if (name == kIngredientFile) return At(StateFile::Ingredients);
        if (name == kBackUpFile) return At(StateFile::BackUp);
        return OfOther(name);
    }
    // Forgets what this tick found in the files, so the next tick reads them again.
    void EndTick();

private:
    KeptFile& Place(std::size_t slot);
    KeptFile& OfOther(const char* name);
    // Where the entries of `slots` are, for this record: a copy finds them again in its own.
    std::array<KeptFile*, kStateFiles> placed_{};
    const KeptFiles* placedFor_ = nullptr;
};

// The descriptor the loop's wait watches beside the keys: the directory watch's, -1 when the
// names are not watched.
int WatchedDescriptor(const KeptFiles& kept);

// After each wait of the loop that looked at the watch's descriptor: `ready` when it found it
// readable. The events are taken, and the queue, empty now, lets a tick that follows at once
// read the kept files without looking at it again.
void AfterWait(KeptFiles& kept, bool ready);

// Takes the events the watch holds: the names they tell of are opened again at their next look.
void TakeChanges(KeptFiles& kept);

// Whether the file holds exactly these bytes: as this tick found it or wrote it, else as a look
// finds it now.
bool FileHolds(const char* name, const std::string& bytes, KeptFiles& kept);

// True when the file is there: a regular file that opens for reading, whose bytes are kept for
// the writes of the same tick, or a file that cannot be read for another reason than its
// absence (`unreadable` says why), which no write of the tick touches. False when nothing is
// there, or a FIFO, a socket, a device, a directory or a loop of links.
bool LookAt(const char* name, KeptFiles& kept);
// The same for a state file's entry, found by its slot.
bool LookAt(const char* name, KeptFile& file, KeptFiles& kept);

// Looks at what the name holds now, filling in the entry's look of this tick: through the kept
// descriptor while nothing on the name's way changed, else by opening it again.
void Look(const char* name, KeptFile& file, KeptFiles& kept);

// Whether this tick's look at the file, or its write, found exactly these bytes. Inline: each
// write of a tick's plan asks it first, in a waiting tick too.
inline bool Holds(const KeptFile& file, const std::string& content) {
    return file.seen && file.regular && file.size == content.size() &&
           std::string_view(file.bytes.data(), file.size) == content;
}
