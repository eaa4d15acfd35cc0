#include "control/recovery.h"

StateFileTexts Recover() { return LoadStateFiles(); }
