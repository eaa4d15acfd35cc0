// A link under a state file's name is followed for a write only when the running user owns
// it, or owns the directory it lies in and may write where it leads; root gets no exception.
// Another user's link where root owns neither is left as it is, the file or directory it
// leads to untouched, the reason kept for the operator, and the other files still written,
// in a plain directory and in a shared sticky one, with the kernel's rule for such links on
// or off.
#include "file_replace_fixture.h"

namespace {

enum class KernelRule { AsFound, On, Off };

struct ForeignLinkCase {
    const char* name;
    unsigned dirOwner;
    mode_t dirMode;
    unsigned linkOwner;
    KernelRule rule;
    bool followed;
};

void PrintTo(const ForeignLinkCase& c, std::ostream* out) { *out << c.name; }

constexpr unsigned kOther = bench::kUnprivilegedId;
constexpr unsigned kThird = 1;  // a user that owns the shared directory

const ForeignLinkCase kCases[] = {
    {"another users link in that users directory", kOther, 0755, kOther, KernelRule::AsFound,
     false},
    {"another users link in a sticky directory with the kernel rule on", kThird, 01777, kOther,
     KernelRule::On, false},
    {"another users link in a sticky directory with the kernel rule off", kThird, 01777, kOther,
     KernelRule::Off, false},
    {"another users link in roots own directory", 0, 0755, kOther, KernelRule::AsFound, true},
    {"roots own link in another users directory", kOther, 0755, 0, KernelRule::AsFound, true},
};

// The kernel's rule for links in sticky world-writable directories, set for one test and put
// back as it was.
class RuleForTheTest {
public:
    explicit RuleForTheTest(KernelRule rule) {
        if (rule == KernelRule::AsFound) return;
        was_ = bench::ReadBytes(kRule);
        const std::string wanted = rule == KernelRule::On ? "1" : "0";
        set_ = was_.starts_with(wanted) || bench::WriteBytes(kRule, wanted);
        changed_ = set_ && !was_.starts_with(wanted);
    }
    ~RuleForTheTest() {
        if (changed_) (void)bench::WriteBytes(kRule, was_);
    }
    RuleForTheTest(const RuleForTheTest&) = delete;
    RuleForTheTest& operator=(const RuleForTheTest&) = delete;
    [[nodiscard]] bool Set() const { return set_; }

private:
    static constexpr const char* kRule = "/proc/sys/fs/protected_symlinks";
    std::string was_;
    bool set_ = true;
    bool changed_ = false;
};

class ForeignLink : public FileReplace, public ::testing::WithParamInterface<ForeignLinkCase> {};

TEST_P(ForeignLink, IsFollowedForAWriteOnlyWhereTheUserOwnsItOrItsDirectory) {
    const ForeignLinkCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
    const RuleForTheTest rule(c.rule);
    if (!rule.Set()) GTEST_SKIP() << "the kernel's rule for links cannot be set here";
    // A root-only file, and a root-only directory, outside.
    ASSERT_EQ(chmod(outside_.path.c_str(), 0700), 0);
    const fs::path precious = outside_.path / "precious.txt";
    Write(precious, "precious");
    ASSERT_EQ(chmod(precious.c_str(), 0600), 0);
    const fs::path vault = outside_.path / "vault";
    ASSERT_EQ(mkdir(vault.c_str(), 0700), 0);
    fs::create_symlink(precious, "A.txt");
    fs::create_symlink(vault / "new.txt", "B.txt");
    Write("C.txt", "3 3 3");
    for (const char* link : {"A.txt", "B.txt"}) {
        ASSERT_EQ(lchown(link, c.linkOwner, c.linkOwner), 0);
    }
    ASSERT_EQ(chown(dir_.path.c_str(), c.dirOwner, c.dirOwner), 0);
    ASSERT_EQ(chmod(dir_.path.c_str(), c.dirMode), 0);

    const FileImage images[] = {{"A.txt", "1 1 1"}, {"B.txt", "2 2 2"}, {"C.txt", "9 9 9"}};
    const WriteOutcome outcome = Save(images);
    EXPECT_EQ(Read("C.txt"), "9 9 9");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("A.txt")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("B.txt")));
    if (c.followed) {
        EXPECT_EQ(outcome, WriteOutcome::Written);
        EXPECT_EQ(Read(precious), "1 1 1");
        EXPECT_EQ(Read(vault / "new.txt"), "2 2 2");
        EXPECT_EQ(kept_.Of("A.txt").linkRefusal, nullptr);
        return;
    }
    EXPECT_EQ(outcome, WriteOutcome::Refused);
    EXPECT_EQ(Read(precious), "precious");
    EXPECT_EQ(bench::Names(vault), std::vector<std::string>{}) << "a file made in the vault";
    // The reason kept for the operator: the link's, or the kernel's refusal to follow it at
    // all, which the look before the write meets first.
    for (const char* link : {"A.txt", "B.txt"}) {
        const KeptFile& file = kept_.Of(link);
        const bool linkReason =
            file.linkRefusal != nullptr && std::string(file.linkRefusal) == kLinkOfAnotherUser;
        EXPECT_TRUE(linkReason || file.unreadable == EACCES) << link;
    }
    EXPECT_EQ(kept_.Of("C.txt").linkRefusal, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Places, ForeignLink, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    bool up = true;
    for (const char ch : std::string(info.param.name)) {
        if (ch == ' ') {
            up = true;
            continue;
        }
        name += up ? static_cast<char>(std::toupper(ch)) : ch;
        up = false;
    }
    return name;
});

// An ordinary user's own directory: another user's link there is as good as the user's own,
// as far as the user may write where it leads.
TEST_F(FileReplace, AnotherUsersLinkInTheUsersOwnDirectoryIsFollowedWhereTheUserMayWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
    ASSERT_EQ(chmod(outside_.path.c_str(), 0755), 0);
    const fs::path open = outside_.path / "open.txt";
    const fs::path closed = outside_.path / "closed.txt";
    Write(open, "open");
    Write(closed, "closed");
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0644), 0);
    fs::create_symlink(open, "A.txt");
    fs::create_symlink(closed, "B.txt");
    for (const char* link : {"A.txt", "B.txt"}) ASSERT_EQ(lchown(link, kThird, kThird), 0);
    ASSERT_EQ(chown(dir_.path.c_str(), kOther, kOther), 0);
    const bench::ChildResult child = bench::RunUnprivileged([this] {
        const FileImage images[] = {{"A.txt", "1 1 1"}, {"B.txt", "2 2 2"}};
        return Save(images) == WriteOutcome::Refused ? 0 : 1;
    });
    ASSERT_EQ(child.failure, "");
    ASSERT_TRUE(WIFEXITED(child.status)) << "wait status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    EXPECT_EQ(Read(open), "1 1 1");
    EXPECT_EQ(Read(closed), "closed");
}

}  // namespace
