// The looks at the state files with the directory watch on and with it refused: every kind of
// change from outside is seen at the next look either way, the watch reads an unchanged file
// through the descriptor it keeps, the process's own renames leave the new file kept, and an
// overflowing queue opens every file again.
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_replace_fixture.h"
#include "outside_edits.h"
#include "state/directory_watch.h"
#include "state/state_files.h"

namespace {

// What a look must find after a change.
struct Seen {
    bool there = true;
    const char* bytes = nullptr;  // nullptr: there and unreadable, or missing
    int unreadable = 0;
};

// A change from outside: what stands before the first look, the change, what the next look finds.
struct OutsideEdit {
    const char* name;
    std::function<void(const fs::path& outside)> before;
    std::function<void(const fs::path& outside)> edit;
    Seen seen;
    bool asOrdinaryUser = false;  // run by the user 65534 when the test runs as root
};

void PrintTo(const OutsideEdit& e, std::ostream* out) { *out << e.name; }

using bench::Put;
using bench::RelinkOver;
using bench::RenameOver;
using bench::WriteInPlaceKeepingTimes;

// A.txt as a link to the file T.txt of the outside directory.
void LinkToOutside(const fs::path& outside) {
    Put(outside / "T.txt", "1 1 1");
    fs::create_symlink(outside / "T.txt", "A.txt");
}

const OutsideEdit kEdits[] = {
    {"renamedOver",
     [](const fs::path&) { Put("A.txt", "1 1 1"); },
     [](const fs::path&) { RenameOver("A.txt", "2 2 2"); },
     {true, "2 2 2"}},
    {"deleted",
     [](const fs::path&) { Put("A.txt", "1 1 1"); },
     [](const fs::path&) { fs::remove("A.txt"); },
     {false}},
    {"madeAnew",
     [](const fs::path&) {},
     [](const fs::path&) { Put("A.txt", "3 3 3"); },
     {true, "3 3 3"}},
    {"madeUnreadable",
     [](const fs::path&) { ASSERT_EQ(chmod("A.txt", 0644), 0); },
     [](const fs::path&) { ASSERT_EQ(chmod("A.txt", 0200), 0); },
     {true, nullptr, EACCES},
     true},
    {"madeReadableAgain",
     [](const fs::path&) { ASSERT_EQ(chmod("A.txt", 0200), 0); },
     [](const fs::path&) { ASSERT_EQ(chmod("A.txt", 0644), 0); },
     {true, "1 1 1"},
     true},
    {"writtenInPlaceKeepingSizeAndTimes",
     [](const fs::path&) { Put("A.txt", "1 1 1"); },
     [](const fs::path&) { WriteInPlaceKeepingTimes("A.txt", "6 6 6"); },
     {true, "6 6 6"}},
    {"linkTargetRenamedOver",
     LinkToOutside,
     [](const fs::path& outside) { RenameOver(outside / "T.txt", "4 4 4"); },
     {true, "4 4 4"}},
    {"linkTargetWrittenInPlace",
     LinkToOutside,
     [](const fs::path& outside) { WriteInPlaceKeepingTimes(outside / "T.txt", "7 7 7"); },
     {true, "7 7 7"}},
    {"linkTargetDeleted",
     LinkToOutside,
     [](const fs::path& outside) { fs::remove(outside / "T.txt"); },
     {false}},
    {"linkRetargeted",
     [](const fs::path& outside) {
         Put(outside / "T.txt", "1 1 1");
         Put(outside / "U.txt", "5 5 5");
         fs::create_symlink(outside / "T.txt", "A.txt");
     },
     [](const fs::path& outside) { RelinkOver("A.txt", outside / "U.txt"); },
     {true, "5 5 5"}},
    {"linkRemadeAtItsName",
     [](const fs::path& outside) {
         Put(outside / "T.txt", "1 1 1");
         Put(outside / "U.txt", "5 5 5");
         fs::create_symlink(outside / "T.txt", "A.txt");
     },
     [](const fs::path& outside) {
         fs::remove("A.txt");
         fs::create_symlink(outside / "U.txt", "A.txt");
     },
     {true, "5 5 5"}},
    {"secondLinkOfAChainRetargeted",
     [](const fs::path& outside) {
         Put(outside / "T.txt", "1 1 1");
         Put(outside / "U.txt", "8 8 8");
         fs::create_symlink("T.txt", outside / "L.txt");
         fs::create_symlink(outside / "L.txt", "A.txt");
     },
     [](const fs::path& outside) { RelinkOver(outside / "L.txt", "U.txt"); },
     {true, "8 8 8"}},
    {"directoryOnTheLinksWayReplaced",
     [](const fs::path&) {
         fs::create_directory("sub");
         Put("sub/T.txt", "1 1 1");
         fs::create_symlink("sub/T.txt", "A.txt");
     },
     [](const fs::path&) {
         fs::rename("sub", "old");
         fs::create_directory("sub");
         Put("sub/T.txt", "9 9 9");
     },
     {true, "9 9 9"}},
};

// Each edit, with the directory watch on and with it refused (the plain look at every tick).
class OutsideEdits : public FileReplace,
                     public ::testing::WithParamInterface<std::tuple<OutsideEdit, bool>> {};

TEST_P(OutsideEdits, AreSeenAtTheNextLook) {
    const auto& [e, watched] = GetParam();
    kept_.watch.refuse = !watched;
    bool root = false;
    if (e.asOrdinaryUser) {
        root = TwoFilesOfAnOrdinaryUser(0644);
        if (HasFatalFailure()) return;
    }
    e.before(outside_.path);
    if (HasFatalFailure()) return;
    // The file as a tick finds it, then as the next tick finds it after the change.
    LookAt("A.txt", kept_);
    kept_.EndTick();
    EXPECT_EQ(WatchedDescriptor(kept_) >= 0, watched);
    EXPECT_EQ(kept_.Of("A.txt").watched, watched);
    e.edit(outside_.path);
    const bool there = LookAt("A.txt", kept_);
    const KeptFile& file = kept_.Of("A.txt");
    const int unreadable = file.unreadable;
    const std::string bytes = file.regular ? file.bytes.substr(0, file.size) : std::string();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(there, e.seen.there);
    EXPECT_EQ(unreadable, e.seen.unreadable);
    if (e.seen.bytes != nullptr) {
        EXPECT_EQ(bytes, e.seen.bytes);
    } else {
        EXPECT_FALSE(file.regular);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutsideEdits,
                         ::testing::Combine(::testing::ValuesIn(kEdits), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_watched" : "_plainLook");
                         });

TEST_F(FileReplace, AnUnchangedFileIsReadThroughTheDescriptorTheWatchLetsItKeep) {
    Write("A.txt", "1 1 1");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    kept_.EndTick();
    const KeptFile& file = kept_.Of("A.txt");
    ASSERT_TRUE(file.watched);
    // A copy keeps the old descriptor alive, so a new one can never take its address.
    const SharedDescriptor held = file.open;
    ASSERT_NE(held, nullptr);
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_TRUE(LookAt("A.txt", kept_));
        kept_.EndTick();
        EXPECT_EQ(file.open.get(), held.get()) << "opened again at tick " << tick;
    }
    // A change of another name leaves it kept, too.
    Write("other.txt", "x");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    EXPECT_EQ(file.open.get(), held.get());
    EXPECT_EQ(file.bytes.substr(0, file.size), "1 1 1");
}

// The loop's wait watches the queue: a change wakes it and is taken in there, and a look just
// after a wait that found the queue empty reads the kept files without reading the queue.
TEST_F(FileReplace, AChangeWakesTheLoopsWaitWhichTakesItIn) {
    Write("A.txt", "1 1 1");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    kept_.EndTick();
    const int fd = WatchedDescriptor(kept_);
    ASSERT_GE(fd, 0);
    pollfd watched{fd, POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 0), 0) << "nothing to tell before the change";
    RenameOver("A.txt", "2 2 2");
    ASSERT_EQ(poll(&watched, 1, 1000), 1);
    AfterWait(kept_, true);
    EXPECT_EQ(poll(&watched, 1, 0), 0) << "the wait took every event in";
    EXPECT_FALSE(kept_.Of("A.txt").current);
    ASSERT_TRUE(LookAt("A.txt", kept_));
    EXPECT_EQ(kept_.Of("A.txt").bytes.substr(0, kept_.Of("A.txt").size), "2 2 2");
}

TEST_F(FileReplace, TheProcesssOwnRenamesLeaveTheNewFileKept) {
    Write("A.txt", "1 1 1");
    fs::create_symlink(outside_.path / "T.txt", "L.txt");
    Write(outside_.path / "T.txt", "1 1 1");
    const FileImage images[] = {{"A.txt", "2 2 2"}, {"L.txt", "3 3 3"}};
    ASSERT_EQ(Save(images), WriteOutcome::Written);
    TakeChanges(kept_);
    for (const char* name : {"A.txt", "L.txt"}) {
        const KeptFile& file = kept_.Of(name);
        EXPECT_TRUE(file.watched && file.current) << name;
        EXPECT_EQ(file.ownRenames, 0) << name << ": the rename's event was taken as its own";
        struct stat kept {};
        struct stat there {};
        ASSERT_EQ(fstat(DescriptorOf(file.open), &kept), 0) << name;
        ASSERT_EQ(stat(name, &there), 0) << name;
        EXPECT_EQ(kept.st_ino, there.st_ino) << name << ": the file the rename put there";
    }
    // The next tick reads what was written without opening anything, and then a change from
    // outside is seen all the same.
    const SharedDescriptor held = kept_.Of("A.txt").open;
    EXPECT_TRUE(FileHolds("A.txt", "2 2 2", kept_));
    EXPECT_TRUE(FileHolds("L.txt", "3 3 3", kept_));
    EXPECT_EQ(kept_.Of("A.txt").open.get(), held.get());
    kept_.EndTick();
    RenameOver("A.txt", "4 4 4");
    RenameOver(outside_.path / "T.txt", "5 5 5");
    EXPECT_TRUE(FileHolds("A.txt", "4 4 4", kept_));
    EXPECT_TRUE(FileHolds("L.txt", "5 5 5", kept_));
}

// Fills the watch's queue until it drops what comes after: two events a turn, a name made and
// removed, one turn more than the queue holds.
void OverflowTheQueue() {
    long most = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> most;
    for (long turn = 0; turn <= most / 2; ++turn) {
        Put("junk", "");
        ASSERT_EQ(unlink("junk"), 0);
    }
}

TEST_F(FileReplace, AnOverflowingQueueOpensEveryFileAgain) {
    Write("A.txt", "1 1 1");
    Write("B.txt", "2 2 2");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    ASSERT_TRUE(LookAt("B.txt", kept_));
    kept_.EndTick();
    // A copy keeps the old descriptor alive, so a new one can never take its address.
    const SharedDescriptor heldB = kept_.Of("B.txt").open;
    ASSERT_NO_FATAL_FAILURE(OverflowTheQueue());
    RenameOver("A.txt", "3 3 3");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    EXPECT_EQ(kept_.Of("A.txt").bytes.substr(0, kept_.Of("A.txt").size), "3 3 3");
    ASSERT_TRUE(LookAt("B.txt", kept_));
    EXPECT_NE(kept_.Of("B.txt").open.get(), heldB.get())
        << "a file no event named was opened again";
    EXPECT_EQ(kept_.Of("B.txt").bytes.substr(0, kept_.Of("B.txt").size), "2 2 2");
}

// The event of the process's own rename lost to an overflow: no later rename of another program
// is taken for it.
TEST_F(FileReplace, AnOwnRenameWhoseEventWasLostLeavesNoOtherRenameUnseen) {
    Write("A.txt", "1 1 1");
    ASSERT_EQ(Save(FileImage{"A.txt", "2 2 2"}), WriteOutcome::Written);
    EXPECT_EQ(kept_.Of("A.txt").ownRenames, 1) << "its event not taken yet";
    ASSERT_NO_FATAL_FAILURE(OverflowTheQueue());
    RenameOver("A.txt", "3 3 3");
    EXPECT_TRUE(FileHolds("A.txt", "3 3 3", kept_));
    kept_.EndTick();
    RenameOver("A.txt", "4 4 4");
    EXPECT_TRUE(FileHolds("A.txt", "4 4 4", kept_));
}

TEST_F(FileReplace, ARefusedWatchLeavesThePlainLookAndNoDescriptorToWaitOn) {
    kept_.watch.refuse = true;
    Write("A.txt", "1 1 1");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    EXPECT_EQ(kept_.watch.state, WatchState::Refused);
    EXPECT_EQ(WatchedDescriptor(kept_), -1);
    EXPECT_EQ(kept_.Of("A.txt").open, nullptr) << "nothing kept open";
    AfterWait(kept_, false);  // a wait with nothing watched changes nothing
    EXPECT_FALSE(kept_.watch.polled);
}

// The children of this process, by their numbers in /proc.
std::vector<pid_t> ChildrenOfThisProcess() {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        std::getline(in, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream after(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        after >> state >> parent;
        if (parent == getpid() && state != 'Z') children.push_back(std::stoi(name));
    }
    return children;
}

// What each open descriptor of a process leads to.
std::vector<std::string> DescriptorsOf(pid_t pid) {
    std::vector<std::string> held;
    std::error_code gone;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone)) {
        held.push_back(fs::read_symlink(entry.path(), gone).string());
    }
    return held;
}

// The kernel's release of the queue, slow on a loaded machine, is left to a child that holds the
// queue and nothing else: the locks, the terminal and the state files end with the machine.
TEST_F(FileReplace, TheQueuesReleaseIsLeftToAChildThatHoldsNothingElse) {
    const std::vector<pid_t> before = ChildrenOfThisProcess();
    Write("A.txt", "1 1 1");
    ASSERT_TRUE(LookAt("A.txt", kept_));
    ASSERT_GE(WatchedDescriptor(kept_), 0);
    pid_t holder = 0;
    std::vector<std::string> held;
    // The child closes what it does not hold right after it is made.
    for (int look = 0; look < 500; ++look) {
        for (const pid_t child : ChildrenOfThisProcess()) {
            if (std::find(before.begin(), before.end(), child) == before.end()) holder = child;
        }
        if (holder != 0) held = DescriptorsOf(holder);
        if (held.size() == 1) break;
        usleep(10000);
    }
    ASSERT_NE(holder, 0) << "no child holds the queue";
    EXPECT_EQ(held, std::vector<std::string>{"anon_inode:inotify"});
}

TEST(DirectoryWatch, FileSystemsThatTellOnlyOfTheirOwnChangesGiveNoEvents) {
    struct Case {
        const char* name;
        long type;
        bool noEvents;
    };
    const Case cases[] = {
        {"ext4", 0xEF53, false},    {"tmpfs", 0x01021994, false},   {"btrfs", 0x9123683E, false},
        {"xfs", 0x58465342, false}, {"overlay", 0x794C7630, false}, {"nfs", 0x6969, true},
        {"smb", 0x517B, true},      {"cifs", 0xFF534D42, true},     {"smb2", 0xFE534D42, true},
        {"fuse", 0x65735546, true}, {"9p", 0x01021997, true},       {"ceph", 0x00C36400, true},
    };
    for (const Case& c : cases) EXPECT_EQ(GivesNoEvents(c.type), c.noEvents) << c.name;
}

TEST(KeptFilesSlots, AStateFileIsFoundByItsSlotAndACopyFindsItsOwnEntries) {
    KeptFiles kept;
    EXPECT_EQ(&kept.Of(kButtonFile), &kept.At(StateFile::Button));
    EXPECT_EQ(&kept.Of(kBackUpFile), &kept.At(StateFile::BackUp));
    const std::string spelled = kIngredientFile;  // the same name at another address
    EXPECT_EQ(&kept.Of(spelled.c_str()), &kept.At(StateFile::Ingredients));
    EXPECT_EQ(kept.At(StateFile::Ingredients).name, kIngredientFile);
    EXPECT_NE(&kept.Of("A.txt"), &kept.At(StateFile::Button));
    kept.At(StateFile::Button).size = 25;
    KeptFiles copy = kept;
    EXPECT_NE(&copy.At(StateFile::Button), &kept.At(StateFile::Button));
    EXPECT_EQ(copy.At(StateFile::Button).size, 25u);
    copy.At(StateFile::Button).size = 7;
    EXPECT_EQ(kept.At(StateFile::Button).size, 25u) << "the copy's entry is its own";
    EXPECT_EQ(kept.files.size(), 4u);
}

}  // namespace
