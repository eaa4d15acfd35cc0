// Typed numbers and times, read in the terminal's own line mode from the same standard input
// stream as the keys; what a line leaves unread is read later as keys.
#pragma once
