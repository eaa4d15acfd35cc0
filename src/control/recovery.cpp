/*
 * Passes the state-file load through unchanged, a failed read included.
 */
#include "control/recovery.h"

StateFileLoad Recover() { return LoadStateFiles(); }
