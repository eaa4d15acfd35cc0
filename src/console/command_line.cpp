/*
 * Sorts the arguments into one of four actions and, unless the simulator is to run, prints the
 * answer and gives the exit status. DecideCommandLine only classifies and writes nothing;
 * AnswerCommandLine acts on its result through WriteAll. Help and version go to standard output,
 * while a misuse puts the same usage text on standard error.
 */
#include "console/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "console/rows.h"

namespace {

constexpr std::string_view kUsageHead =
    "Usage: coffee-sim [--help | --version]\n"
    "Console simulator of a coffee machine controller. With no argument it runs at\n"
    "this terminal, which must show UTF-8 and have at least ";
// The layout's size goes between the two parts.
constexpr std::string_view kUsageTail =
    ".\n"
    "In a smaller window a message says so and the machine goes on, but S and R do\n"
    "nothing there; they work again once the window is large enough.\n"
    "\n"
    "Keys (either case):\n"
    "  E  extraction with the selected temperature and cup size\n"
    "  C  cleaning\n"
    "  R  reserve an extraction or a cleaning for a time of day\n"
    "  S  top up water or beans, or put in ground coffee\n"
    "  V  next cup size (100, 200, 300 ml)\n"
    "  T  hot or cold\n"
    "  D  empty the grounds basket\n"
    "  Q  quit\n"
    "  Ctrl-L  draw the whole screen again (inside a typed amount or time, the\n"
    "          terminal holds the line until Enter)\n"
    "\n"
    "Standard input that is not a terminal (a pipe, a file) is read as keys as they\n"
    "come, with no terminal settings applied, and after it ends the machine goes on\n"
    "ticking until a signal ends it. To run a cleaning, then end with Ctrl-C:\n"
    "  { sleep 2; printf c; } | coffee-sim\n"
    "(a key before the first tick, a second after the start, does not last). What\n"
    "is typed at the terminal meanwhile is echoed by the terminal, not the program.\n"
    "\n"
    "State files, in the working directory:\n"
    "  ButtonDetectionData.txt    the selections and reservations\n"
    "  IngredientSensingData.txt  water, beans and the grounds basket\n"
    "  BackUpData.txt             the progress of the run under way\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See man coffee-sim for the dialogs, the warnings and the file formats.\n";

// Joined on the first call and kept for the life of the process, so the view that UsageText hands
// out stays valid. The row and column counts come from the layout's constants, so the help follows
// a change of layout.
const std::string& Usage() {
    static const std::string usage = std::string(kUsageHead) + std::to_string(kLayoutRows) +
                                     " rows and " + std::to_string(kLayoutColumns) + " columns" +
                                     std::string(kUsageTail);
    return usage;
}

// COFFEE_VERSION must be a macro that expands to a string literal, since the compiler joins it to
// its neighbours.
constexpr std::string_view kVersion = "coffee-sim " COFFEE_VERSION "\n";

// Writes the whole text and flushes it: false when any of it could not be written.
bool WriteAll(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The flush stands first so that it runs even after a short write. Buffered output may fail
    // only here, on a full disk for example, so a full count from fwrite is not enough.
    return std::fflush(stream) == 0 && written;
}

}  // namespace

CommandLineAction DecideCommandLine(int argc, const char* const* argv) {
    // argv[0] is the program's name, so a count of 1 means no argument.
    if (argc <= 1) return CommandLineAction::Run;
    // Even two valid options together, --help --version, are a misuse.
    if (argc > 2) return CommandLineAction::Misuse;
    const std::string_view argument = argv[1];
    if (argument == "--help") return CommandLineAction::Help;
    if (argument == "--version") return CommandLineAction::Version;
    return CommandLineAction::Misuse;
}

std::string_view UsageText() { return Usage(); }

std::string_view VersionText() { return kVersion; }

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
    switch (DecideCommandLine(argc, argv)) {
        // No value means go on and run, which a status of 0 could not say, as that is a successful
        // answer.
        case CommandLineAction::Run: return std::nullopt;
        case CommandLineAction::Help: return WriteAll(stdout, Usage()) ? 0 : 1;
        case CommandLineAction::Version: return WriteAll(stdout, kVersion) ? 0 : 1;
        // The result of the write is ignored because the status is 2 either way.
        case CommandLineAction::Misuse: WriteAll(stderr, Usage()); return 2;
    }
    // Reached only by a value outside the enumerators; it gives every path a return.
    return 2;
}
