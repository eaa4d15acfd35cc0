// The warnings, one row each of one table: the code a check sets in `warningCode`, the message
// the warning panel shows and the bells the speaker stage rings. A new warning is its code and
// its row here and the check that raises it (control/selection.cpp); its panel, its bells and
// the drop of its request follow from the row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

// `warningCode`: none, or the code of a row of kWarnings.
inline constexpr int32_t kWarningNone = 0;
inline constexpr int32_t kWarningWater = 1;         // not enough water
inline constexpr int32_t kWarningBeans = 2;         // not enough beans and no ground coffee
inline constexpr int32_t kWarningSpentGrounds = 3;  // spent grounds in the basket

// Bells rung one after another, with a pause between two of them.
struct BellPattern {
    int bells = 0;
    long pauseMicros = 0;
};

struct Warning {
    int32_t code;
    const char* message;  // the warning panel's middle row
    BellPattern bells;
};

inline constexpr Warning kWarnings[] = {
    {kWarningWater, "물이 부족하니 물을 보충하세요", {1, 0}},
    {kWarningBeans, "원두가 부족하니 원두 혹은 커피가루를 보충하세요", {3, 1000000}},
    {kWarningSpentGrounds, "남은 커피가루를 제거하세요", {2, 500000}},
};

// The row of a code; nullptr for a code of no row (none, or a value no check sets).
constexpr const Warning* FindWarning(int32_t code) {
    const Warning* found = std::find_if(std::begin(kWarnings), std::end(kWarnings),
                                        [code](const Warning& w) { return w.code == code; });
    return found != std::end(kWarnings) ? found : nullptr;
}

// Whether a code names a warning of the table: its panel is drawn, its bells rung and the
// request it refused dropped.
constexpr bool WarningStands(int32_t code) { return FindWarning(code) != nullptr; }

static_assert(!WarningStands(kWarningNone), "no row for the code of no warning");
