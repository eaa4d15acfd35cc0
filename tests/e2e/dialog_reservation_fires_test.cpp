// A reservation made in the dialog fires at its minute: the fake clock starts at 09:59:50 and
// a cleaning is reserved for 10:00 with enough water for it.
#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "state/state_files.h"

namespace {

using namespace bench;

class DialogReservationFiresTest : public BenchTest {};

TEST_F(DialogReservationFiresTest, CleaningReservedForTheNextMinuteRunsAtThatMinute) {
    Options options;
    options.files[kIngredientFile] = "1000 0 0";
    options.speed = 2;  // leaves the dialog time to finish before 10:00
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    KeyThenRow(b, "R", 11, kReservationChoice);
    KeyThenRow(b, "2", 12, kCleanTimePrompt);
    TypeLine(b, "10:00");
    ASSERT_TRUE(b.WaitForRow(kCleanTimeRow, CleanTimeRow("10:00")));
    ASSERT_TRUE(b.WaitForRowContaining(kClockRow, "09:59:5"));
    EXPECT_EQ(b.Row(kStateRow), "            현재 상태 대기중");

    ASSERT_TRUE(b.WaitForRow(kStateRow, "            현재 상태 청소중", 30));
    EXPECT_EQ(b.Row(kClockRow).substr(b.Row(kClockRow).size() - 8, 5), "10:00");
}

}  // namespace
