#include "display/status.h"

#include <array>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string_view>

#include "console/rows.h"
#include "state/record_text.h"

namespace {

// A label right-aligned in a field of `Width` bytes, as printf's "%25s" pads it, and the space
// after it. The widths count bytes, not columns: a Korean syllable is three bytes of UTF-8 and
// two columns, so the labels line up on the screen as the machine has always drawn them.
template <std::size_t Width, std::size_t N>
constexpr std::array<char, Width + 1> RightAligned(const char (&label)[N]) {
    constexpr std::size_t length = N - 1;
    static_assert(length <= Width, "a label wider than its field");
    std::array<char, Width + 1> field{};
    field.fill(' ');
    for (std::size_t k = 0; k < length; ++k) field[Width - length + k] = label[k];
    return field;
}

constexpr auto kClockLabel = RightAligned<25>("현재 시간");
constexpr auto kStateLabel = RightAligned<25>("현재 상태");
constexpr auto kCupLabel = RightAligned<25>("선택 농도");
constexpr auto kTemperatureLabel = RightAligned<25>("선택 온도");
constexpr auto kWaterLabel = RightAligned<24>("물 잔량");
constexpr auto kBeansLabel = RightAligned<25>("원두 잔량");
constexpr auto kBasketLabel = RightAligned<27>("커피 가루 유무");
constexpr auto kSpentLabel = RightAligned<29>("커피 가루 청소 필요");
constexpr auto kExtractTimeLabel = RightAligned<27>("추출 예약 시간");
constexpr auto kCleanTimeLabel = RightAligned<27>("청소 예약 시간");
constexpr auto kReservedCupLabel = RightAligned<27>("커피 예약 농도");
constexpr auto kReservedTemperatureLabel = RightAligned<27>("커피 예약 온도");

template <std::size_t N>
constexpr std::string_view View(const std::array<char, N>& label) {
    return {label.data(), label.size()};
}

// The labels of the panel's inner rows, top to bottom, between its two borders: the rows of
// its area, each its label and its value.
constexpr std::string_view kLabels[] = {
    View(kClockLabel),       View(kStateLabel),       View(kCupLabel),
    View(kTemperatureLabel), View(kWaterLabel),       View(kBeansLabel),
    View(kBasketLabel),      View(kSpentLabel),       View(kExtractTimeLabel),
    View(kCleanTimeLabel),   View(kReservedCupLabel), View(kReservedTemperatureLabel),
};
static_assert(std::size(kLabels) + 2 == kStatusArea.rows, "a row of the area for each line");

// The label of an inner row of the panel, by its name in console/rows.h.
constexpr std::string_view Label(int row) {
    return kLabels[static_cast<std::size_t>(row - kClockRow)];
}
static_assert(Label(kReservedTemperatureRow) == View(kReservedTemperatureLabel),
              "the labels in the order of the rows");

constexpr std::size_t kLabelBytes =
    std::accumulate(std::begin(kLabels), std::end(kLabels), std::size_t{0},
                    [](std::size_t bytes, std::string_view label) { return bytes + label.size(); });

constexpr CursorMove kDownToPanel = DownTo(kStatusArea.first);
constexpr std::string_view kToPanel = kDownToPanel.View();
constexpr std::string_view kTop = "----------STATUS DISPLAY---------\n";
constexpr std::string_view kBottom = "---------------------------------\n";
constexpr CursorMove kUpFromPanel = UpHomeFrom(kStatusArea.After());
constexpr std::string_view kHomeFromPanel = kUpFromPanel.View();
// A level over its capacity, the unit left-aligned in five bytes ("%-5s"): the spaces cover
// what a longer unit or level left on the row.
constexpr std::string_view kWaterOfTank = "/1000ml   \n";
constexpr std::string_view kBeansOfHopper = "/100g    \n";
static_assert(kWaterCapacity == 1000 && kBeansCapacity == 100, "the panel shows the capacities");

// Shown in place of a value that lies outside its domain; as wide as the value it stands for,
// so the next in-range value covers it whole.
constexpr const char* kUnknownWord = "--    ";  // a state word is six columns
constexpr std::string_view kUnknownTemperature = "--";
constexpr std::string_view kUnknownMark = "-";
constexpr std::string_view kUnknownNumber = "--";

// Writes at a cursor in a buffer sized for the longest panel; each constant is one copy of a
// size known when the program is built.
struct Writer {
    char* at;

    void Put(const auto& bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    }
    void Put(char c) { *at++ = c; }
    void Line(std::string_view value) {
        Put(value);
        Put('\n');
    }
    void Decimal(int32_t value) { at = WriteDecimal(at, value); }
    // printf's "%02d": at least two digits, a zero before a single one; a negative value keeps
    // its sign and is wide enough already.
    void TwoDigits(int value) {
        if (value >= 0 && value < 10) Put('0');
        Decimal(value);
    }
    void InRange(int32_t value, int32_t max) {
        if (value >= 0 && value <= max) {
            TwoDigits(value);
        } else {
            Put(kUnknownNumber);
        }
    }
    void ReservationTime(int32_t hour, int32_t minute) {
        InRange(hour, 23);
        Put(':');
        InRange(minute, 59);
        Put('\n');
    }
};

std::string_view TemperatureWord(int32_t temperature, std::string_view unknown) {
    if (temperature == kHot) return "온";
    if (temperature == kCold) return "냉";
    return unknown;
}

std::string_view PresentMark(int32_t powder) {
    if (powder == kBasketReady) return "O";
    if (powder == kBasketEmpty || powder == kBasketSpent) return "X";
    return kUnknownMark;
}

// The most the panel can take: its constants, the longest state word, and a number on every
// row as long as a 32-bit number can be, with a little over.
constexpr std::size_t kLongestPanel =
    kToPanel.size() + kTop.size() + kLabelBytes + kWaterOfTank.size() + kBeansOfHopper.size() +
    kBottom.size() + kHomeFromPanel.size() + std::size(kLabels) * kDecimalBytes + 64;

}  // namespace

const char* StateWord(const BackUpData& p) {
    if (p.brewing == 0 && p.cleaning == 0) return "대기중";
    if (p.cleaning == 1) return "청소중";
    if (p.brewing == 1 && p.heating != kHeating && p.grinding == 0 && p.extracting == 0)
        return "준비중";
    if (p.heating == kHeating) return "가열중";
    if (p.grinding == 1) return "분쇄중";
    if (p.extracting == 1) return "추출중";
    return kUnknownWord;
}

void AppendStatusPanel(std::string& out, const std::tm& t, const ButtonDetectionData& b,
                       const IngredientSensingData& i, const BackUpData& p) {
    char panel[kLongestPanel];
    Writer w{panel};
    w.Put(kToPanel);
    w.Put(kTop);
    w.Put(Label(kClockRow));
    w.TwoDigits(t.tm_hour);
    w.Put(':');
    w.TwoDigits(t.tm_min);
    w.Put(':');
    w.TwoDigits(t.tm_sec);
    w.Put('\n');
    w.Put(Label(kStateRow));
    w.Line(StateWord(p));
    w.Put(Label(kCupRow));
    w.Decimal(b.concentration);
    w.Line("ml");
    w.Put(Label(kTemperatureRow));
    w.Line(TemperatureWord(b.temperature, kUnknownTemperature));
    w.Put(Label(kWaterRow));
    w.Decimal(i.water);
    w.Put(kWaterOfTank);
    w.Put(Label(kBeansRow));
    w.Decimal(i.beans);
    w.Put(kBeansOfHopper);
    w.Put(Label(kBasketRow));
    w.Line(PresentMark(i.powder));
    w.Put(Label(kSpentRow));
    w.Line(i.powder == kBasketSpent ? "O" : "X");
    w.Put(Label(kExtractTimeRow));
    w.ReservationTime(b.extractHour, b.extractMinute);
    w.Put(Label(kCleanTimeRow));
    w.ReservationTime(b.cleanHour, b.cleanMinute);
    w.Put(Label(kReservedCupRow));
    const int32_t reserved = b.reservedConcentration;
    if (IsCupSize(reserved)) {
        w.Decimal(reserved);
        w.Line("ml");
    } else {
        w.Line(kUnknownNumber);
    }
    w.Put(Label(kReservedTemperatureRow));
    w.Line(TemperatureWord(b.reservedTemperature, kUnknownTemperature));
    w.Put(kBottom);
    w.Put(kHomeFromPanel);
    out.append(panel, w.at);
}

std::string StatusPanelText(const std::tm& tickTime, const ButtonDetectionData& button,
                            const IngredientSensingData& ingredients, const BackUpData& backup) {
    std::string out;
    AppendStatusPanel(out, tickTime, button, ingredients, backup);
    return out;
}
