#include "dialogs/supply.h"

#include <cstdio>

#include "console/input_stream.h"
#include "console/rows.h"
#include "dialogs/dialog_area.h"

namespace {

// The choice and one row below it: an amount's prompt, or the ground coffee's question.
constexpr int kDialogRows = 2;
static_assert(kDialogRows <= kDialogArea.rows, "the supply dialog fits the dialog area");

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

// Asks for an amount until one is accepted or input ends. The cursor ends on the row below the
// entry.
void AskAmount(DialogArea& area, const AmountEntry& entry, IngredientSensingData& ingredients) {
    InputStream& in = StandardInput();
    for (;;) {
        area.Prompt(entry.prompt);
        const EntryLine line = area.TakeEntry(entry.promptColumns);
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
        // dialog closes as at any end of input.
        if (accepted || line.endedEarly) return;
        // The message over row 11, 42 columns over the choice line's 34; the prompt again.
        area.RowInPlaceOfAll(entry.refusal);
    }
}

}  // namespace

bool AmountAccepted(const NumberEntry& amount, int32_t level, int32_t capacity) {
    if (amount.status != EntryStatus::Number || amount.value < 0) return false;
    if (amount.value == 0) return true;
    return int64_t{level} + amount.value <= capacity;
}

std::optional<int32_t> GroundCoffeeAnswer(int key, int32_t powder) {
    if (key == 'y') return kBasketReady;
    if (key == 'n') return powder;
    return std::nullopt;
}

void SupplyIngredient(int /*key*/, IngredientSensingData& ingredients, const ScreenBehind& behind) {
    DialogArea area(behind);
    area.Open("1.물보충 2.원두보충 3.커피가루보충");
    switch (area.WaitForKey("123")) {
        case '1': AskAmount(area, kWaterEntry, ingredients); break;
        case '2': AskAmount(area, kBeansEntry, ingredients); break;
        case '3': {
            area.Row("커피가루를 보충합니까? (y/n)");
            const int key = area.WaitForKey("yn");
            if (const std::optional<int32_t> powder = GroundCoffeeAnswer(key, ingredients.powder)) {
                ingredients.powder = *powder;
            }
            break;
        }
        default: break;  // input ended at the choice
    }
    area.Close(kDialogRows);
}
