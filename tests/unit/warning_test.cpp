// The warning panel's exact bytes and the bell pattern the speaker stage rings for each code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

TEST(Speaker, RingsThePatternOfItsWarningOnly) {
    // Code 2 holds the thread for its pauses; the bench times it end to end.
    const std::pair<int, const char*> cases[] = {{1, "\a"}, {3, "\a\a"}, {0, ""},
                                                 {4, ""},   {-1, ""},    {99, ""}};
    for (auto [code, bells] : cases) {
        const int ringing = code;
        EXPECT_EQ(Output([ringing] { SpeakerController(ringing); }), bells) << code;
    }
}

}  // namespace
