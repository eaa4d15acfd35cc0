#include "control/keys.h"

#include <cctype>
#include <iterator>

#include "control/buttons.h"

namespace {

struct KeyCommand {
    char key;  // upper case; the lower-case key does the same
    void (*act)(int key, Machine& machine);
    KeyOutcome outcome;
};

void Extract(int, Machine& m) { m.button.mode = ExtractButtonInterface(); }
void Clean(int, Machine& m) { m.button.mode = CleaningButtonInterface(); }
void Volume(int, Machine& m) { m.button.concentration = ConcentrationButtonInterface(m.button.concentration); }
void Temperature(int, Machine& m) { m.button.temperature = HotColdButtonInterface(m.button.temperature); }
void DumpPowder(int, Machine& m) { m.ingredients.powder = 0; }
void Quit(int, Machine&) {}

constexpr KeyCommand kKeyTable[] = {
    {'E', Extract, KeyOutcome::Continue},
    {'C', Clean, KeyOutcome::Continue},
    {'V', Volume, KeyOutcome::Continue},
    {'T', Temperature, KeyOutcome::Continue},
    {'D', DumpPowder, KeyOutcome::Continue},
    {'Q', Quit, KeyOutcome::Quit},
};

}  // namespace

KeyOutcome DispatchKey(int key, Machine& machine) {
    const int upper = std::toupper(static_cast<unsigned char>(key));
    for (const KeyCommand& command : kKeyTable) {
        if (command.key != upper) continue;
        command.act(key, machine);
        return command.outcome;
    }
    return KeyOutcome::Continue;
}
