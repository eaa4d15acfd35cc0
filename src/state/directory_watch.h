// The kernel's watch on the directories the state files are reached through: it tells of every
// name made, removed, moved or changed in mode there, so that a tick can read a file through the
// descriptor it keeps open and open the name again only when something on its way changed.
// Where the kernel refuses a watch, or the file system gives no events (a network or FUSE file
// system), nothing is watched and every look opens the names as a plain look does.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An open descriptor shared by the copies of the record that holds it, closed with the last.
using SharedDescriptor = std::shared_ptr<const int>;
SharedDescriptor ShareDescriptor(int fd);
inline int DescriptorOf(const SharedDescriptor& held) { return held ? *held : -1; }

// One name of a watched directory that a state file's way passes: the name itself, each link
// of a chain and each directory on the way to where a link leads.
struct WatchedName {
    int watch = -1;  // the directory's watch
    std::string name;
};

enum class WatchState : std::uint8_t { NotStarted, On, Refused };

struct DirectoryWatch {
    WatchState state = WatchState::NotStarted;
    SharedDescriptor queue;     // the inotify descriptor
    int workingDirectory = -1;  // the working directory's watch
    // Directories whose file system was checked for events, by their watch.
    std::vector<int> checked;
    // The loop's wait found the queue empty at this instant (CLOCK_MONOTONIC); a look just after
    // it needs no read of the queue.
    std::timespec quietAt{};
    bool polled = false;
    // This tick's first look found the wait's word fresh: every look of the tick reads what the
    // names led to at that wait, as one instant.
    bool trustedThisTick = false;
    // As if the kernel refused every watch: the plain looks, on demand (the tests' way in).
    bool refuse = false;
};

// What the queue told of one name, or of a whole directory (`name` empty), or that the queue
// overflowed and lost events (`overflow`).
struct WatchEvent {
    int watch = -1;
    std::uint32_t mask = 0;
    std::string_view name;
    [[nodiscard]] bool Overflow() const;
    // The watch itself went or no longer tells of its names: the directory moved, was removed or
    // changed in mode, or its file system went.
    [[nodiscard]] bool OfTheDirectory() const;
    [[nodiscard]] bool RenamedInto() const;
    // The kernel took the watch away (the directory went, or the watch was removed).
    [[nodiscard]] bool WatchGone() const;
};

// Starts the watch on the working directory, once; false where it is refused.
bool StartWatch(DirectoryWatch& watch);

// The watch of a directory (a path, "." or "/" included), started when new; -1 when the kernel
// refuses it or the directory's file system gives no events.
int WatchDirectory(DirectoryWatch& watch, const std::string& directory);

// Whether a file system of this type (statfs's f_type) tells of changes made through it alone,
// not of those made on another machine (network file systems) or by a user-space server (FUSE).
bool GivesNoEvents(long type);

// Reads the whole queue, calling `each(const WatchEvent&)` for every event, until it is empty.
// False when the queue cannot be read (the watch is then of no use).
template <typename Each>
bool TakeWatchEvents(const DirectoryWatch& watch, Each&& each);

// Records that the loop's wait found the queue empty just now.
void NoteQuietQueue(DirectoryWatch& watch);
// Whether the loop's wait found the queue empty a moment ago: a look this soon after it trusts
// what the queue said then. The moment is short: a look after anything that takes longer (a
// dialog, a key's work) reads the queue again.
bool QueueJustQuiet(const DirectoryWatch& watch);

// --- the reading of the queue ---

// The bytes of the longest event: its header and a name of 255 bytes with its end.
extern const long kLongestWatchEvent;

// One read of the queue into `buffer`: the bytes of whole events, 0 when it is empty, -1 when
// it cannot be read.
long ReadWatchQueue(int fd, char* buffer, std::size_t size);
// The event at `at` within a read's bytes, and the length of its record.
WatchEvent EventAt(const char* at, std::size_t& length);

template <typename Each>
bool TakeWatchEvents(const DirectoryWatch& watch, Each&& each) {
    // Room for many events; a name is at most 255 bytes.
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = ReadWatchQueue(DescriptorOf(watch.queue), buffer, sizeof buffer);
        if (got < 0) return false;
        for (long at = 0; at < got;) {
            std::size_t length = 0;
            each(EventAt(buffer + at, length));
            at += static_cast<long>(length);
        }
        // A read gives every event that fits: room left for the longest says the queue is empty.
        if (got + kLongestWatchEvent <= static_cast<long>(sizeof buffer)) return true;
    }
}
