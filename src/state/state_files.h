// The three state files in the working directory: their exact bytes, the read rule, the
// per-tick controllers that keep them current, the end-of-tick save and the start-up load.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/file_replace.h"
#include "state/records.h"

inline constexpr const char* kButtonFile = "ButtonDetectionData.txt";
inline constexpr const char* kIngredientFile = "IngredientSensingData.txt";
inline constexpr const char* kBackUpFile = "BackUpData.txt";

// The bytes of each file: the fields in order, one space between, nothing after the last.
std::string FormatButtonFile(const ButtonDetectionData& button);
std::string FormatIngredientFile(const IngredientSensingData& ingredients);
std::string FormatBackUpFile(const BackUpData& backup);

// The read rule: fields in order, each after any white space, an optional sign and digits.
// Reading stops at the first field that cannot be read (or lies outside 32 bits); that field
// and every later one keep their values. Whatever follows the last field is ignored.
void ReadFields(std::string_view text, std::span<int32_t* const> fields);
void ParseButtonFile(std::string_view text, ButtonDetectionData& button);
void ParseIngredientFile(std::string_view text, IngredientSensingData& ingredients);
void ParseBackUpFile(std::string_view text, BackUpData& backup);

// At every tick: keeps the button file current; a missing file gives the record its defaults
// first. On the first tick an existing file is left as it is for the start-up load.
void ButtonInterfaceController(ButtonDetectionData& button, int firstTick, FileLedger& ledger);

// At every tick, after the button file: makes sure the ingredient file exists; a missing file
// empties the record.
void SensorInterfaceController(IngredientSensingData& ingredients, FileLedger& ledger);

// Which of the two files of the end-of-tick save moves first.
enum class SaveOrder { IngredientsFirst, ProgressFirst };

// The end of a progress step: the ingredient file and the progress file from their records,
// renamed into place in the given order.
void SaveEndOfTick(const IngredientSensingData& ingredients, const BackUpData& backup,
                   SaveOrder order, FileLedger& ledger);

// The ingredient file alone, for the ticks of a run that save no progress.
void SaveIngredientFile(const IngredientSensingData& ingredients, FileLedger& ledger);

// The start-up load, one file each: false when the file cannot be opened for reading or is not
// a regular file (record untouched). At most the first 64 KiB are read: what lies past them
// reads as the end of the file.
bool LoadButtonFile(ButtonDetectionData& button);
bool LoadIngredientFile(IngredientSensingData& ingredients);
bool LoadBackUpFile(BackUpData& backup);
