// The status panel and the state files are formatted by hand into kept strings, for speed; the
// bytes must stay exactly those of the printf and to_string formatting that the machine drew
// and wrote before. That formatting is kept here, as the oracle, and both are compared over
// generated records and tick times, extreme and negative values among them (a hand-edited
// file may hold any 32-bit number in any field). COFFEE_FORMAT_SEED replays a seed it printed;
// COFFEE_FORMAT_RECORDS sets how many records are drawn.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "display/status.h"
#include "state/record_text.h"
#include "state/state_files.h"

#include "env_number.h"
#include "record_bytes.h"

namespace {

using bench::EnvNumber;

// --- The formatting the machine had before, byte for byte ---

[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0) out.append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

const char* OldTemperatureWord(int32_t temperature, const char* unknown) {
    if (temperature == kHot) return "온";
    if (temperature == kCold) return "냉";
    return unknown;
}

const char* OldPresentMark(int32_t powder) {
    if (powder == kBasketReady) return "O";
    if (powder == kBasketEmpty || powder == kBasketSpent) return "X";
    return "-";
}

void OldTwoDigits(std::string& out, int32_t value, int32_t max) {
    if (value >= 0 && value <= max) {
        Append(out, "%02d", value);
    } else {
        out += "--";
    }
}

void OldReservationTime(std::string& out, int32_t hour, int32_t minute) {
    OldTwoDigits(out, hour, 23);
    out += ':';
    OldTwoDigits(out, minute, 59);
    out += '\n';
}

std::string OldPanel(const std::tm& t, const ButtonDetectionData& b, const IngredientSensingData& i,
                     const BackUpData& p) {
    std::string out = "\033[14B";
    out += "----------STATUS DISPLAY---------\n";
    Append(out, "%25s %02d:%02d:%02d\n", "현재 시간", t.tm_hour, t.tm_min, t.tm_sec);
    Append(out, "%25s %s\n", "현재 상태", StateWord(p));
    Append(out, "%25s %dml\n", "선택 농도", b.concentration);
    Append(out, "%25s %s\n", "선택 온도", OldTemperatureWord(b.temperature, "--"));
    Append(out, "%24s %d/1000%-5s\n", "물 잔량", i.water, "ml");
    Append(out, "%25s %d/100%-5s\n", "원두 잔량", i.beans, "g");
    Append(out, "%27s %s\n", "커피 가루 유무", OldPresentMark(i.powder));
    Append(out, "%29s %s\n", "커피 가루 청소 필요", i.powder == kBasketSpent ? "O" : "X");
    Append(out, "%27s ", "추출 예약 시간");
    OldReservationTime(out, b.extractHour, b.extractMinute);
    Append(out, "%27s ", "청소 예약 시간");
    OldReservationTime(out, b.cleanHour, b.cleanMinute);
    Append(out, "%27s ", "커피 예약 농도");
    const int32_t reserved = b.reservedConcentration;
    if (reserved == 100 || reserved == 200 || reserved == 300) {
        Append(out, "%dml\n", reserved);
    } else {
        out += "--\n";
    }
    Append(out, "%27s %s\n", "커피 예약 온도", OldTemperatureWord(b.reservedTemperature, "--"));
    out += "---------------------------------\n";
    out += "\033[28A";
    return out;
}

// The fields in file order, listed here apart from the program's own list.
std::string OldFile(const std::vector<int32_t>& fields) {
    std::string text;
    for (const int32_t field : fields) {
        if (!text.empty()) text += ' ';
        text += std::to_string(field);
    }
    return text;
}

// --- Generated values ---

// Now a value at an edge the formatting must get right (a digit more or less, a sign, the
// 32-bit ends, the edges of every domain the panel judges), now one near the machine's own
// ranges, now any 32-bit value at all.
int32_t Draw(std::mt19937& random) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    static constexpr int32_t kEdges[] = {
        kMin, kMin + 1, -1000000000, -999999999, -100,      -99,        -11,      -10, -9,  -1,
        0,    1,        2,           3,          9,         10,         11,       23,  24,  59,
        60,   61,       99,          100,        101,       199,        200,      201, 299, 300,
        301,  999,      1000,        1001,       999999999, 1000000000, kMax - 1, kMax};
    switch (random() % 3) {
        case 0: return kEdges[random() % std::size(kEdges)];
        case 1: return std::uniform_int_distribution<int32_t>(-20, 1100)(random);
        default: return static_cast<int32_t>(random());
    }
}

std::tm DrawTime(std::mt19937& random) {
    std::tm t{};
    t.tm_hour = Draw(random);
    t.tm_min = Draw(random);
    t.tm_sec = Draw(random);
    return t;
}

TEST(Formatting, ThePanelAndTheFilesHaveTheBytesOfTheOldFormatting) {
    const unsigned seed = EnvNumber("COFFEE_FORMAT_SEED", std::random_device{}());
    const unsigned records = EnvNumber("COFFEE_FORMAT_RECORDS", 20000);
    std::printf("formatting: seed %u (replay with COFFEE_FORMAT_SEED=%u), %u records\n", seed, seed,
                records);
    std::mt19937 random(seed);
    std::string kept;  // reused, as the program reuses its frame and its plan's files
    unsigned mismatches = 0;
    for (unsigned n = 0; n < records && mismatches < 5; ++n) {
        const std::tm t = DrawTime(random);
        ButtonDetectionData b;
        for (int32_t* field : RecordFields(b)) *field = Draw(random);
        IngredientSensingData i;
        for (int32_t* field : RecordFields(i)) *field = Draw(random);
        BackUpData p;
        for (int32_t* field : RecordFields(p)) *field = Draw(random);

        const std::string panel = OldPanel(t, b, i, p);
        kept.clear();
        AppendStatusPanel(kept, t, b, i, p);
        const std::string buttonBytes = OldFile(
            {b.mode, b.temperature, b.concentration, b.cleanHour, b.cleanMinute, b.extractHour,
             b.extractMinute, b.reservedTemperature, b.reservedConcentration});
        const std::string ingredientBytes = OldFile({i.water, i.beans, i.powder});
        const std::string backupBytes = OldFile({p.brewing, p.heating, p.grinding, p.extracting,
                                                 p.cleaning, p.startWater, p.startBeans});
        const bool same = kept == panel && StatusPanelText(t, b, i, p) == panel &&
                          RecordBytes(b) == buttonBytes && RecordBytes(i) == ingredientBytes &&
                          RecordBytes(p) == backupBytes;
        if (same) continue;
        ++mismatches;
        ADD_FAILURE() << "seed " << seed << ", record " << n << "\npanel now:\n"
                      << kept << "\npanel before:\n"
                      << panel << "\nfiles now: " << RecordBytes(b) << " / " << RecordBytes(i)
                      << " / " << RecordBytes(p) << "\nfiles before: " << buttonBytes << " / "
                      << ingredientBytes << " / " << backupBytes;
    }
}

// A kept string that held a longer record takes the shorter one's bytes alone.
TEST(Formatting, AKeptStringHoldsOnlyTheLastRecord) {
    std::string kept;
    FormatRecordInto(kept, ButtonDetectionData{-2147483647 - 1, 1, 2, 3, 4, 5, 6, 7, 8});
    FormatRecordInto(kept, IngredientSensingData{1, 2, 3});
    EXPECT_EQ(kept, "1 2 3");
}

}  // namespace
