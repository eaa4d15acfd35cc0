// The bench itself: a simulator that cannot be started fails the test with the reason, rather
// than leaving a blank screen to puzzle over.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_test.h"
#include "scratch_dir.h"

namespace {

class BenchStart : public bench::BenchTest {};

TEST_F(BenchStart, AWorkingDirectoryOutOfReachOfTheUnprivilegedUserFailsWithItsReason) {
    bench::ScratchDir outer;
    const std::filesystem::path inside = outer.path / "inside";
    std::filesystem::create_directory(inside);
    // No one but root may pass; as root the child gives its rights up and is stopped too.
    ASSERT_EQ(chmod(outer.path.c_str(), 0), 0);
    bench::Options options;
    options.workDir = inside;
    options.unprivileged = true;
    try {
        Launch(options);
        ADD_FAILURE() << "the simulator started in " << inside;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(outer.path.string()), std::string::npos) << e.what();
    }
}

}  // namespace
