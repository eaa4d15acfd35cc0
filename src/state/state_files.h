// The three state files in the working directory: their exact bytes, the read rule, the
// per-tick controllers that keep them current, the end-of-tick save and the start-up load.
#pragma once

#include <cstdint>
#include <optional>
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

// The state files as the start-up load finds them: the bytes of each, nullopt for a file that
// does not open for reading or is not a regular file. At most the first 64 KiB are read: what
// lies past them reads as the end of the file.
struct StateFileTexts {
    std::optional<std::string> button;
    std::optional<std::string> ingredients;
    std::optional<std::string> backup;

    bool operator==(const StateFileTexts&) const = default;
};

StateFileTexts LoadStateFiles();

// The looks of the two file controllers at every tick after the first: whether the button
// file, and the ingredient file, is there to be read.
bool ButtonInterfaceController(FileLedger& ledger);
bool SensorInterfaceController(FileLedger& ledger);

// Gives the files the bytes of a tick's plan, renaming them into place in the plan's order.
// A write that fails stops the rest, so that no later file moves on without an earlier one.
bool SaveStateFiles(std::span<const FileImage> writes, FileLedger& ledger);
