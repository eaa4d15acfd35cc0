// Signed decimal numbers as the state files and the operator write them: an optional sign and
// digits, whose value is taken only when it fits in 32 bits. Shared by the files' read rule and
// the dialogs' typed amounts and times, so both agree on every digit and on every limit.
#pragma once

#include <cstdint>
#include <optional>

inline bool IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }

// The digits of one number, taken one at a time. The magnitude is held in 64 bits and stops
// growing once it is past any 32-bit value, so however many digits come nothing overflows and
// the number is known to be out of range.
class DecimalNumber {
public:
    explicit DecimalNumber(bool negative) : negative_(negative) {}

    void TakeDigit(int c) {
        if (magnitude_ <= kBeyond) magnitude_ = magnitude_ * 10 + (c - '0');
    }
    // The value, or nullopt when it lies outside 32 bits.
    [[nodiscard]] std::optional<int32_t> Value() const {
        const int64_t value = negative_ ? -magnitude_ : magnitude_;
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(value);
    }

private:
    static constexpr int64_t kBeyond = int64_t{INT32_MAX} + 1;
    bool negative_;
    int64_t magnitude_ = 0;
};
