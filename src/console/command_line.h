// The program's command line: with no argument the simulator runs; --help and --version answer
// and end; anything else is a misuse, answered before the terminal or the files are touched.
#pragma once

#include <optional>
#include <string_view>

enum class CommandLineAction { Run, Help, Version, Misuse };

// What the arguments ask for; only a single --help or --version is understood.
CommandLineAction DecideCommandLine(int argc, const char* const* argv);

// The usage printed by --help and on a misuse: what the program is, its keys, its files.
std::string_view UsageText();

// The program's name and version, one line.
std::string_view VersionText();

// Answers --help, --version or a misuse and gives the exit status (0, or 2 for a misuse, or 1
// when the answer could not be written); nothing when the simulator is to run.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);
