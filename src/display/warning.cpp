#include "display/warning.h"

void SpeakerController(ExecutionCommand& command) { command.warningCode = 0; }
