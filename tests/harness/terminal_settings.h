// Terminal settings compared as the terminal applies them, for tests that check the simulator
// gives back the settings it found.
#pragma once

#include <termios.h>

#include <cstring>

// The flags and the control characters: what raw key mode and the signal handlers change.
inline bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
