// The bytes the program's state files hold for the records' start values, as tests expect them.
#pragma once

namespace bench {

inline constexpr const char* kDefaultButton = "0 0 200 -1 -1 -1 -1 -1 -1";
inline constexpr const char* kNoRun = "0 0 0 0 0 0 0";

}  // namespace bench
