// Keys typed while the machine cannot read them, during warning 2's bell pattern or while a run
// ticks, are never echoed: they wait in the input, and afterwards the screen is the layout,
// row for row, with the cursor at home.
#include <string>
#include <tuple>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "layout_check.h"
#include "state/state_files.h"

namespace {

using namespace bench;

struct TypedKeys {
    const char* name;
    std::string bytes;
};

void PrintTo(const TypedKeys& c, std::ostream* out) { *out << c.name; }

// A burst of bytes no command answers to (no E C R S V T D Q, no Ctrl-C, Ctrl-Z, Ctrl-\ or
// Ctrl-L, no ESC), as a cat walking over the keyboard would send.
std::string Burst() {
    const std::string pool =
        "xyzabfghijklmnopuw0123456789 !@#%&*()_+-=[]{};'\",./<>?|~`\t\r\x01\x02\x05\x06\x0b\x7f";
    std::string bytes;
    for (std::size_t i = 0; i < 300; ++i) bytes += pool[(i * 7) % pool.size()];
    return bytes;
}

const TypedKeys kTyped[] = {
    {"Tab", "\t"},          {"Enter", "\r"},    {"TwoCtrlA", "\x01\x01"},
    {"Hangul", "한글커피"}, {"Burst", Burst()},
};

// A moment at which the machine is busy, how to bring it about, and how to see it is over.
struct BusyMoment {
    const char* name;
    const char* ingredients;
    const char* key;  // the request that makes it busy
    bool bells;       // busy with warning 2's bells, else with a run's ticks
};

void PrintTo(const BusyMoment& c, std::ostream* out) { *out << c.name; }

const BusyMoment kMoments[] = {
    {"DuringWarningBells", "1000 0 0", "e", true},
    {"DuringARun", "1000 100 0", "c", false},
};

class KeysWhileBusyTest : public BenchTest,
                          public ::testing::WithParamInterface<std::tuple<BusyMoment, TypedKeys>> {
};

TEST_P(KeysWhileBusyTest, AreNeverEchoedAndTheLayoutStaysWhole) {
    const auto& [moment, typed] = GetParam();
    Options options;
    options.speed = moment.bells ? 2 : 20;  // bells half a real second apart
    options.files[kIngredientFile] = moment.ingredients;
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    b.Send(moment.key);
    if (moment.bells) {
        ASSERT_TRUE(b.WaitFor([&] { return !b.Bells().empty(); })) << "no bell";
        b.Send(typed.bytes);
        ASSERT_TRUE(b.WaitFor([&] { return b.Bells().size() == 3; })) << "not three bells";
        ASSERT_TRUE(b.WaitForTicks(2));
    } else {
        ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "청소중"));
        b.Send(typed.bytes);
        ASSERT_TRUE(b.WaitForTicks(2));
        ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "대기중", 20)) << "the cleaning ends";
        ASSERT_TRUE(b.WaitForTicks(1));
    }
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_TRUE(b.Running());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysWhileBusyTest,
                         ::testing::Combine(::testing::ValuesIn(kMoments),
                                            ::testing::ValuesIn(kTyped)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
