// Two programs on one set of state files, through links: the state files of one directory are
// links to those of another. Whichever starts second refuses to run, with the reason, before
// it touches the terminal or a file, and the first goes on alone.
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "bench_test.h"
#include "scratch_dir.h"
#include "state/state_files.h"

namespace {

namespace fs = std::filesystem;
using bench::TerminalBench;

constexpr const char* kLinkedMessage =
    "coffee-sim: ButtonDetectionData.txt: 링크가 가리키는 디렉터리에서 이미 실행 중입니다";
constexpr const char* kSameMessage = "coffee-sim: 이 디렉터리에서 이미 실행 중입니다";

std::string ScreenText(const TerminalBench& b) {
    std::string text;
    for (int row = 1; row <= bench::kRows; ++row) text += b.Row(row);
    return text;
}

class LinkedFiles : public bench::BenchTest {
protected:
    // The second program exits with status 1 and its message alone on the screen.
    static void ExpectRefused(TerminalBench& second, const std::string& message) {
        const auto status = second.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
        EXPECT_EQ(ScreenText(second), message);
    }
    bench::ScratchDir a_{"coffee-linked-a", 0755};
    bench::ScratchDir b_{"coffee-linked-b", 0755};
};

TEST_F(LinkedFiles, ASecondProgramOnTheSameFilesThroughLinksRefusesToStart) {
    a_.Write(kButtonFile, "0 0 200 -1 -1 -1 -1 -1 -1");
    a_.Write(kIngredientFile, "800 50 0");
    a_.Write(kBackUpFile, "0 0 0 0 0 0 0");
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        fs::create_symlink(a_.path / name, b_.path / name);
    }
    bench::Options inA;
    inA.workDir = a_.path;
    bench::Options inB;
    inB.workDir = b_.path;

    // The program in A first: the one in B finds A's directory held.
    auto& first = Launch(inA);
    ASSERT_TRUE(first.WaitForTicks(2));
    const auto identity = bench::FileIdentity(a_.path / kButtonFile);
    auto& second = Launch(inB);
    ExpectRefused(second, kLinkedMessage);
    ASSERT_TRUE(first.WaitForTicks(2));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(bench::FileIdentity(a_.path / kButtonFile), identity);
    EXPECT_EQ(bench::ReadBytes(a_.path / kIngredientFile), "800 50 0");
    first.Send("q");
    ASSERT_TRUE(first.WaitForExit().has_value());

    // The program in B first, holding A's directory through its links: the one in A is
    // refused as in one directory.
    second.Start();
    ASSERT_TRUE(second.WaitForTicks(2));
    first.Start();
    ExpectRefused(first, kSameMessage);
    EXPECT_TRUE(second.Running());
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(b_.path / name))) << name;
    }
    second.Send("q");
    ASSERT_TRUE(second.WaitForExit().has_value());
}

}  // namespace
