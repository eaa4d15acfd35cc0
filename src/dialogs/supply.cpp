#include "dialogs/supply.h"

#include <cstdio>
#include <string>

#include "console/input_stream.h"
#include "console/screen.h"
#include "dialogs/dialog_area.h"

namespace {

// What differs between the water and the bean entry.
struct AmountEntry {
    int32_t IngredientSensingData::*field;
    int32_t capacity;
    const char* prompt;
    int promptColumns;    // display columns of the prompt, for the echo that follows it
    const char* refusal;  // written over row 11
};

constexpr AmountEntry kWaterEntry{&IngredientSensingData::water, kWaterCapacity,
                                  "보충할 물의 양(ml) : ", 21,
                                  "물은 최대 1000ml까지만 보충할 수 있습니다."};
constexpr AmountEntry kBeansEntry{&IngredientSensingData::beans, kBeansCapacity,
                                  "보충할 원두 양(g) : ", 20,
                                  "원두는 최대 100g까지만 보충할 수 있습니다."};

// Answers a refused entry with the cursor below it: the message over row 11, row 12 (and any
// rows the echo ran into) blanked, and the cursor back at the start of row 12.
void Refuse(const AmountEntry& entry, int extraRows) {
    std::printf("\033[%dA%s\n", 2 + extraRows, entry.refusal);
    for (int row = 0; row < 1 + extraRows; ++row) std::printf("%s\n", kBlankRow.c_str());
    if (extraRows == 0) {
        std::printf("\033[A");
    } else {
        std::printf("\033[%dA", 1 + extraRows);
    }
}

// Asks for an amount until one is accepted or input ends; returns the rows the last entry's
// echo ran past row 12. The cursor ends on the row below the entry.
int AskAmount(const AmountEntry& entry, IngredientSensingData& ingredients) {
    InputStream& in = StandardInput();
    for (;;) {
        std::printf("%s", entry.prompt);
        const EntryLine line = TakeEntryLine(entry.promptColumns);
        const NumberEntry amount = ReadNumber(in);
        int32_t& level = ingredients.*entry.field;
        const bool accepted = AmountAccepted(amount, level, entry.capacity);
        if (accepted) {
            level += amount.value;
        } else {
            // The whole line is answered by the refusal; what follows on it must not be read
            // as a second entry typed without an Enter.
            DiscardLine(in);
        }
        // An amount that the end of input ended is taken as formatted input takes it, and the
        // dialog closes as at any end of input; nothing ended the line on the screen.
        if (line.endedEarly) {
            std::printf("\n");
            return line.extraRows;
        }
        if (accepted) return line.extraRows;
        Refuse(entry, line.extraRows);
    }
}

}  // namespace

bool AmountAccepted(const NumberEntry& amount, int32_t level, int32_t capacity) {
    if (amount.status != EntryStatus::Number || amount.value < 0) return false;
    if (amount.value == 0) return true;
    return int64_t{level} + amount.value <= capacity;
}

std::optional<int32_t> GroundCoffeeAnswer(int key, int32_t powder) {
    if (key == 'y') return 1;
    if (key == 'n') return powder;
    return std::nullopt;
}

void SupplyIngredient(int /*key*/, IngredientSensingData& ingredients) {
    std::printf("\033[10B%s\n", "1.물보충 2.원두보충 3.커피가루보충");
    int extraRows = 0;
    switch (WaitForKeyIn("123")) {
        case '1': extraRows = AskAmount(kWaterEntry, ingredients); break;
        case '2': extraRows = AskAmount(kBeansEntry, ingredients); break;
        case '3': {
            std::printf("%s\n", "커피가루를 보충합니까? (y/n)");
            const int key = WaitForKeyIn("yn");
            if (const std::optional<int32_t> powder = GroundCoffeeAnswer(key, ingredients.powder)) {
                ingredients.powder = *powder;
            }
            break;
        }
        default:  // input ended at the choice: the cursor is still on row 12
            std::printf("\n");
            break;
    }
    CloseDialog(2, extraRows);
}
