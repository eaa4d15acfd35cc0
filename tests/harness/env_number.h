// A number a test takes from the environment, to set its size or replay its seed.
#pragma once

#include <cstdlib>

namespace bench {

// The variable's value as a number, or the fallback when it is not set or empty.
inline unsigned EnvNumber(const char* name, unsigned fallback) {
    const char* given = std::getenv(name);
    return given != nullptr && *given != '\0'
               ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
               : fallback;
}

}  // namespace bench
