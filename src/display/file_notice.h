// The notice of state files that are there and cannot be read: on the rows of the dialog area
// while no dialog is open, one row saying so and one row per file with the reason, drawn at
// every tick while any file cannot be read and blanked at the tick at which they all read.
#pragma once

#include <string>

#include "state/kept_files.h"

// The bytes of the notice for the files of `kept` whose last look could not read them, from
// home back to home; empty when every file reads, so a tick draws nothing more.
std::string FileNoticeText(const KeptFiles& kept);

// The bytes that blank the dialog area's rows, from home back to home: the notice taken away.
const std::string& FileNoticeClearText();
