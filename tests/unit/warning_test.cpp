// The warning panel's exact bytes and the bell pattern the speaker stage rings for each code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/status.h"
#include "display/warning.h"

namespace {

TEST(WarningPanel, EachCodeHasItsMessageBetweenTheBorders) {
    const std::pair<int, const char*> cases[] = {
        {1, "물이 부족하니 물을 보충하세요"},
        {2, "원두가 부족하니 원두 혹은 커피가루를 보충하세요"},
        {3, "남은 커피가루를 제거하세요"},
    };
    for (auto [code, message] : cases) {
        EXPECT_EQ(WarningPanelText(code),
                  std::string("\033[29B"
                              "----------------WARNING DISPLAY----------------\n") +
                      message +
                      "\n"
                      "-----------------------------------------------\n"
                      "\033[32A")
            << code;
    }
}

// What a call writes to standard output.
template <typename F>
std::string Output(F call) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The pauses a pattern waited out, in microseconds.
std::vector<long> g_pauses;
void NotePause(long micros) { g_pauses.push_back(micros); }

// The speaker stage as the tick calls it, with the pauses noted instead of waited out; the
// bench times the real pauses end to end.
TEST(Speaker, EachWarningRingsItsBellsWithItsPausesBetweenAndNoOtherCodeRings) {
    const struct {
        int code;
        const char* bells;
        std::vector<long> pauses;
    } cases[] = {
        {1, "\a", {}},         {2, "\a\a\a", {1000000, 1000000}},
        {3, "\a\a", {500000}}, {0, "", {}},
        {4, "", {}},           {-1, "", {}},
        {99, "", {}},
    };
    for (const auto& c : cases) {
        g_pauses.clear();
        EXPECT_EQ(Output([&c] { SpeakerController(c.code, NotePause); }), c.bells) << c.code;
        EXPECT_EQ(g_pauses, c.pauses) << c.code;
        EXPECT_EQ(WarningStands(c.code), c.code >= 1 && c.code <= 3) << c.code;
    }
}

}  // namespace
