// The warning panel's exact bytes, what the display stage draws, and the speaker stage that
// clears the warning whatever it held.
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

TEST(DisplayStage, TheWarningPanelComesBeforeTheStatusPanel) {
    std::tm time{};
    time.tm_hour = 10;
    const IngredientSensingData ingredients{1000, 5, 0};
    for (int code : {0, 1, 2, 3, 4, -1}) {
        const ExecutionCommand command{0, code};
        const std::string status = StatusPanelText(time, {}, ingredients, {});
        const std::string want = code >= 1 && code <= 3 ? WarningPanelText(code) + status : status;
        EXPECT_EQ(Output([&] { MonitorController(time, {}, ingredients, {}, command); }), want)
            << code;
    }
}

TEST(Speaker, ClearsTheWarningWhateverItHeld) {
    // Codes 2 and 3 hold the thread for their pauses; the bench times them end to end.
    const std::pair<int, const char*> cases[] = {{1, "\a"}, {0, ""}, {4, ""}, {-1, ""}, {99, ""}};
    for (auto [code, bells] : cases) {
        ExecutionCommand command{5, code};
        EXPECT_EQ(Output([&] { SpeakerController(command); }), bells) << code;
        EXPECT_EQ(command, (ExecutionCommand{5, 0})) << code;
    }
}

TEST(Speaker, SpentGroundsRingTwoBells) {
    ExecutionCommand command{0, 3};
    EXPECT_EQ(Output([&] { SpeakerController(command); }), "\a\a");
    EXPECT_EQ(command.warningCode, 0);
}

}  // namespace
