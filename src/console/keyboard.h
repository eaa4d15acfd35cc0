// Single keys from standard input without echo: the terminal is in raw key mode only for the
// length of one call and gets back the settings it had. Also the loop's wait for a key.
#pragma once

// The next byte of standard input, read without echo; waits for it. EOF at end of input.
int getch();

// 1 when a byte can be read at once (it stays in the stream for the next reader), else 0.
int kbhit();

enum class KeyWait { Ready, TimedOut, EndOfInput };

// Waits up to timeoutNanos for a key, in raw key mode so that one key wakes it and is not echoed.
// A byte already held in the stream is ready at once; the key stays for the next reader.
// The deadline is kept to the microsecond: a plain poll timeout may end a millisecond or more
// late (the kernel allows it a slack of a thousandth of the wait), and the tick would be late.
KeyWait WaitForKey(long timeoutNanos);

// Sleeps for timeoutNanos without looking at standard input (used once input has ended).
void SleepNanos(long timeoutNanos);

// Installs the handlers that give the terminal back its settings when a signal ends or stops
// the process in the middle of a key read.
void InstallTerminalGuards();
