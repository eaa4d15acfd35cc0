// The three state files in the working directory: their exact bytes, the read rule, the
// per-tick controllers that keep them current, the end-of-tick save and the start-up load.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "state/file_replace.h"
#include "state/kept_files.h"
#include "state/records.h"

// The files' names, kButtonFile, kIngredientFile and kBackUpFile, come with kept_files.h.

// The bytes of each file are FormatRecordInto's (state/record_text.h).

// The read rule: fields in order, each after any white space, an optional sign and digits.
// Reading stops at the first field that cannot be read (or lies outside 32 bits); that field
// and every later one keep their values. Whatever follows the last field is ignored.
void ParseButtonFile(std::string_view text, ButtonDetectionData& button);
void ParseIngredientFile(std::string_view text, IngredientSensingData& ingredients);
void ParseBackUpFile(std::string_view text, BackUpData& backup);

// The start-up load: the three files' bytes, or the first file that is there and cannot be
// read. Only a missing file, a dangling link or a link loop, and anything but a regular file
// under the name (a FIFO, a device, a socket, a directory, a link to one) count as missing and
// give defaults; any other failure to open or read a file names it, so that the program can
// stop before its defaults are written over the operator's saved state.
// At most the first 64 KiB of a file are read: a field cut by that limit is not read, as at the
// end of a file.
struct StateFileLoad {
    StateFileTexts texts;
    const char* unreadable = nullptr;  // the file that could not be read, or none
    int error = 0;                     // why, as an errno value
};

StateFileLoad LoadStateFiles();

// One program per set of files: for each state file that is a link, the lock of the directory
// it leads into, beside the working directory's. The first file whose directory another
// program holds, or nullptr.
const char* LockStateFileLinks(KeptFiles& kept);

// The looks of the two file controllers at every tick after the first: whether the button
// file, and the ingredient file, is there to be read. What they read serves the tick's writes.
bool ButtonInterfaceController(KeptFiles& kept);
bool SensorInterfaceController(KeptFiles& kept);

// Gives the files the bytes of a tick's plan in the plan's order. A name that cannot take a
// write (a directory, a file whose bits refuse it, a link to no regular file) fails alone:
// the other files are still written, in order. A write the disk refuses stops the rest, so
// that no later file moves on without an earlier one. False when any file kept old bytes.
bool SaveStateFiles(std::span<const FileImage> writes, KeptFiles& kept);
