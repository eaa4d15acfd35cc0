#include "dialogs/line_input.h"
