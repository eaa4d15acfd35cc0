// Standard input as the main loop sees it between its passes: one whole key at a time, taken
// without waiting, and the wait for the next pass. It keeps what one pass leaves for the next:
// whether input has ended, and whether the last wait ended with no key.
#pragma once

#include <ctime>
#include <optional>
#include <span>

#include "console/keyboard.h"

class LoopInput {
public:
    // The next whole key that has come, without waiting (a byte, or kEscape for a sequence);
    // nullopt when none has, and always once input has ended. Right after a wait that ended
    // with no key it does not look unless a sequence is pending or bytes are held: a key that
    // came since is found by the next wait at once.
    std::optional<int> TakeKey();

    // Waits, without spinning, for a key, the next change of the clock's second after the
    // tick mark, or a pending sequence's time, whichever is first; returns at once when a
    // tick is due. `also` are descriptors the wait watches as well and marks readable, which
    // end it too (see WaitForKey). Once input has ended it sleeps instead, watching nothing.
    // At a real end of input (no key can come, the terminal, if any, has hung up) it gives
    // the terminal its own settings back.
    void Wait(std::time_t tickMark, std::span<WatchedFd> also = {});

private:
    // What the last wait found, for the next pass.
    struct LastWait {
        bool inputEnded = false;  // for good: no key can come
        bool noKey = false;       // it ended on its timer, a signal or a watched descriptor
    };

    KeyReader keys_;
    WaitTimer timer_;
    LastWait last_;
};
