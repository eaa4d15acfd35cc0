// A run seen from the terminal: an extraction walks through its phases on the status panel tick
// by tick, leaves spent grounds that refuse the next one, and every key is lost while it runs.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "bench_test.h"
#include "console/rows.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using bench::BenchTest;
using bench::Frame;
using bench::FrameLog;

constexpr const char* kSpentGrounds = "남은 커피가루를 제거하세요";

class RunTest : public BenchTest {};

TEST_F(RunTest, HotTwoHundredWalksThroughItsPhasesInTwentyThreeTicks) {
    bench::Options options;
    options.files = {{kIngredientFile, "1000 100 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    ASSERT_TRUE(log.WaitForSize(1));
    EXPECT_EQ(log[0].Value(20), "1000/1000ml");
    EXPECT_EQ(log[0].Value(21), "100/100g");
    b.Send("e");

    const long first = log.WaitForFrame(0, [](const Frame& f) { return Shows(f, "가열중"); });
    ASSERT_GE(first, 1);
    // Heating saves no progress: the button file names the run accepted, the progress file
    // still holds what the tick before the run saved, and a restart heats it again.
    const std::string ingredientsWhileHeating = b.ReadFile(kIngredientFile);
    const std::string progressWhileHeating = b.ReadFile(kBackUpFile);
    const std::string buttonsWhileHeating = b.ReadFile(kButtonFile);
    // Read well before the tenth tick, which saves the progress again.
    const bool stillHeating = log.Size() <= static_cast<std::size_t>(first) + 6;
    if (stillHeating) {
        EXPECT_EQ(ingredientsWhileHeating, "1000 100 0");
        EXPECT_EQ(progressWhileHeating, "0 0 0 0 0 0 0");
        EXPECT_EQ(buttonsWhileHeating, "1 0 200 -1 -1 -1 -1 -1 -1");
    }
    const long end = log.WaitForFrame(static_cast<std::size_t>(first),
                                      [](const Frame& f) { return Shows(f, "대기중"); });
    ASSERT_GE(end, first);
    EXPECT_EQ(end - first + 1, 23) << "ticks from the first step to the end of the run";
    EXPECT_TRUE(Shows(log[static_cast<std::size_t>(first - 1)], "대기중"));

    struct Want {
        const char* word;
        int water, beans;
        const char *present, *spent;
    };
    std::vector<Want> table;
    for (int t = 1; t <= 9; ++t) table.push_back({"가열중", 1000, 100, "X", "X"});
    for (int beans : {98, 96, 94, 92}) table.push_back({"분쇄중", 1000, beans, "X", "X"});
    for (int water = 980; water >= 820; water -= 20)
        table.push_back({"추출중", water, 90, "O", "X"});
    table.push_back({"대기중", 800, 90, "X", "O"});
    ASSERT_EQ(table.size(), 23u);
    for (std::size_t t = 0; t < table.size(); ++t) {
        const Frame& f = log[static_cast<std::size_t>(first) + t];
        const Want& want = table[t];
        SCOPED_TRACE(testing::Message() << "tick " << t + 1 << " at " << f.Time());
        EXPECT_EQ(f.Value(17), want.word);
        EXPECT_EQ(f.Value(20), std::to_string(want.water) + "/1000ml");
        EXPECT_EQ(f.Value(21), std::to_string(want.beans) + "/100g");
        EXPECT_EQ(f.Value(22), want.present);
        EXPECT_EQ(f.Value(23), want.spent);
        EXPECT_EQ(f.rows[31], "");
    }
    EXPECT_EQ(b.ReadFile(kIngredientFile), "800 90 2");
    EXPECT_EQ(b.ReadFile(kBackUpFile), "0 0 0 0 0 1000 100");
    EXPECT_TRUE(b.Bells().empty());

    // Spent grounds refuse every request until D empties the basket.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::size_t from = log.Size();
        b.Send("E");
        const long refused =
            log.WaitForFrame(from, [](const Frame& f) { return f.rows[31] == kSpentGrounds; });
        ASSERT_GE(refused, 0) << attempt;
        EXPECT_TRUE(Shows(log[static_cast<std::size_t>(refused)], "대기중")) << attempt;
        ASSERT_TRUE(log.WaitForSize(static_cast<std::size_t>(refused) + 2)) << attempt;
        EXPECT_TRUE(Shows(log[static_cast<std::size_t>(refused) + 1], "대기중")) << attempt;
        EXPECT_EQ(log[static_cast<std::size_t>(refused) + 1].rows[31], "") << attempt;
    }
    const std::size_t from = log.Size();
    b.Send("dE");
    const long again = log.WaitForFrame(from, [](const Frame& f) { return Shows(f, "가열중"); });
    ASSERT_GE(again, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(again)].Value(22), "X");
    EXPECT_EQ(log[static_cast<std::size_t>(again)].Value(23), "X");
}

TEST_F(RunTest, EveryKeyIsDiscardedDuringARun) {
    bench::Options options;
    options.speed = 5;  // a run long enough in real time for the keys to arrive within it
    options.files = {{kIngredientFile, "1000 100 0"}};
    auto& b = Launch(options);
    FrameLog log(b);
    ASSERT_TRUE(log.WaitForSize(1));
    b.Send("e");
    const long first = log.WaitForFrame(0, [](const Frame& f) { return Shows(f, "가열중"); });
    ASSERT_GE(first, 0);
    b.Send("QqTtVvDdCcEeSsRrx\n");
    const long end = log.WaitForFrame(
        static_cast<std::size_t>(first), [](const Frame& f) { return Shows(f, "대기중"); }, 30);
    ASSERT_GE(end, 0);
    EXPECT_EQ(end - first + 1, 23);
    ASSERT_TRUE(log.WaitForSize(static_cast<std::size_t>(end) + 4, 30));
    ASSERT_TRUE(b.Running());
    for (std::size_t i = static_cast<std::size_t>(end); i < log.Size(); ++i) {
        const Frame& f = log[i];
        SCOPED_TRACE(f.Time());
        EXPECT_TRUE(Shows(f, "대기중"));  // neither E nor C asked for another run
        EXPECT_EQ(f.Value(18), "200ml");  // V did nothing
        EXPECT_EQ(f.Value(19), "온");     // nor T
        EXPECT_EQ(f.Value(23), "O");      // nor D
        EXPECT_EQ(f.rows[31], "");
        for (int row = 11; row <= 14; ++row) EXPECT_EQ(f.rows[static_cast<std::size_t>(row)], "");
    }
    EXPECT_TRUE(b.Bells().empty());

    // Once the run is over, keys act again.
    b.Send("q");
    auto status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Labels are right-aligned by their bytes, which puts every label's last character in column 21
// and every value from column 23 on the screen.
TEST_F(RunTest, StatusLabelsEndInColumnTwentyOneAndValuesStartInTwentyThree) {
    bench::Options options;
    options.files = {{kButtonFile, "0 1 300 7 5 23 59 0 100"}, {kIngredientFile, "1000 100 1"}};
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitForRowContaining(kWaterRow, "1000/1000ml"));
    const char* const lastSyllable[] = {"간", "태", "도", "도", "량", "량",
                                        "무", "요", "간", "간", "도", "도"};
    for (int row = 16; row <= 27; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const bench::Cell last = b.CellAt(row, 20);
        EXPECT_EQ(last.text, lastSyllable[row - 16]);
        EXPECT_EQ(last.width, 2);  // so it ends in column 21
        const std::string gap = b.CellAt(row, 22).text;
        EXPECT_TRUE(gap == "" || gap == " ") << gap;
        const std::string value = b.CellAt(row, 23).text;
        EXPECT_TRUE(value != "" && value != " ") << value;
    }
    EXPECT_EQ(b.Row(kExtractTimeRow), "       추출 예약 시간 23:59");
    EXPECT_EQ(b.Row(kCleanTimeRow), "       청소 예약 시간 07:05");
    EXPECT_EQ(b.Row(kReservedCupRow), "       커피 예약 농도 100ml");
    EXPECT_EQ(b.Row(kReservedTemperatureRow), "       커피 예약 온도 온");
    EXPECT_EQ(b.Row(kBasketRow), "       커피 가루 유무 O");
    EXPECT_EQ(b.Row(kTemperatureRow), "            선택 온도 냉");
}

}  // namespace
