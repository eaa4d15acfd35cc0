#include "dialogs/supply.h"

#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"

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

// Waits for one of the keys in `wanted`, ignoring the rest; EOF when input ends first.
int WaitForKeyIn(const char* wanted) {
    for (;;) {
        const int key = getch();
        if (key == EOF) return EOF;
        for (const char* w = wanted; *w != '\0'; ++w) {
            if (key == static_cast<unsigned char>(*w)) return key;
        }
    }
}

// Blanks rows 11 and 12 and returns home. The cursor stands `extraRows` below row 13 when a
// long entry's echo ran past the prompt's row; those rows are blanked too.
void CloseDialog(int extraRows) {
    std::printf("\033[%dA", 2 + extraRows);
    for (int row = 0; row < 2 + extraRows; ++row) std::printf("%s\n", kBlankRow.c_str());
    std::printf("\033[%dA", 12 + extraRows);
}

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
    for (;;) {
        std::printf("%s", entry.prompt);
        std::string typed;
        const NumberEntry amount = ReadNumber(stdin, &typed);
        if (amount.status == EntryStatus::EndOfInput) {
            std::printf("\n");  // nothing ended the line on the screen
            return ExtraEchoRows(entry.promptColumns, typed);
        }
        int32_t& level = ingredients.*entry.field;
        if (AmountAccepted(amount, level, entry.capacity)) {
            level += amount.value;
            return ExtraEchoRows(entry.promptColumns, typed);
        }
        // The whole line is answered by the refusal; what follows on it must not be read as
        // a second entry typed without an Enter.
        const bool lineEnded = DiscardLine(stdin, &typed);
        const int extraRows = ExtraEchoRows(entry.promptColumns, typed);
        if (!lineEnded) {
            std::printf("\n");
            return extraRows;
        }
        Refuse(entry, extraRows);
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
            int key = 0;
            std::optional<int32_t> powder;
            while (!powder && (key = getch()) != EOF)
                powder = GroundCoffeeAnswer(key, ingredients.powder);
            if (powder) ingredients.powder = *powder;
            break;
        }
        default:  // input ended at the choice: the cursor is still on row 12
            std::printf("\n");
            break;
    }
    CloseDialog(extraRows);
}
