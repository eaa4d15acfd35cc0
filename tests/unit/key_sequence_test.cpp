// Where one key ends in a run of bytes: a byte of its own, or a whole escape sequence (CSI,
// SS3, Alt with a printable key, or ESC alone), after which the next byte is a key again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/key_sequence.h"
#include "scan_keys.h"

namespace {

// The keys of `bytes`, each as its bytes, a sequence marked with a leading '*'.
std::vector<std::string> Keys(const std::string& bytes) {
    std::vector<std::string> keys;
    for (const ScannedKey& key : ScanKeys(bytes)) {
        keys.push_back((key.sequence ? "*" : "") + bytes.substr(key.at, key.length));
    }
    return keys;
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
};

TEST(ScanKeys, ASequenceIsOneKeyAndEveryOtherByteIsAKeyOfItsOwn) {
    const ScanCase cases[] = {
        {"plain keys", "eD\n", {"e", "D", "\n"}},
        {"arrow", "\033[C", {"*\033[C"}},
        {"arrow then D", "\033[DD", {"*\033[D", "D"}},
        {"application arrow", "\033OD", {"*\033OD"}},
        {"F1 as SS3", "\033OP", {"*\033OP"}},
        {"F2 as SS3 then q", "\033OQq", {"*\033OQ", "q"}},
        {"F5 as CSI", "\033[15~", {"*\033[15~"}},
        {"F12 as CSI", "\033[24~", {"*\033[24~"}},
        {"Ctrl-Right", "\033[1;5C", {"*\033[1;5C"}},
        {"Shift-F1", "\033[1;2P", {"*\033[1;2P"}},
        {"intermediate byte", "\033[1 q", {"*\033[1 q"}},
        {"private parameters", "\033[?25h", {"*\033[?25h"}},
        {"Alt with a letter", "\033d", {"*\033d"}},
        {"Alt with a letter then the letter", "\033ee", {"*\033e", "e"}},
        {"Alt with a digit or a space", "\0333\033 ", {"*\0333", "*\033 "}},
        {"ESC alone then a line end", "\033\n", {"*\033", "\n"}},
        {"ESC alone then DEL", "\033\x7f", {"*\033", "\x7f"}},
        {"two ESCs", "\033\033[A", {"*\033", "*\033[A"}},
        {"cut short by a line end", "\033[1;\n", {"*\033[1;", "\n"}},
        {"cut short by the end of the bytes", "\033[1;5", {"*\033[1;5"}},
        {"parameter after an intermediate", "\033[ 1", {"*\033[ ", "1"}},
        {"ESC at the end", "x\033", {"x", "*\033"}},
        {"SS3 takes any one byte", "\033O\n", {"*\033O\n"}},
    };
    for (const ScanCase& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << c.name;
}

// Whatever the bytes, the keys cover them exactly, in order, and a key of its own is one byte.
TEST(ScanKeys, RandomBytesAreCoveredExactlyByTheKeys) {
    const char* fromEnvironment = std::getenv("COFFEE_KEY_SEED");
    const unsigned seed = fromEnvironment != nullptr
                              ? static_cast<unsigned>(std::strtoul(fromEnvironment, nullptr, 10))
                              : std::random_device{}();
    std::printf("seed %u (replay with COFFEE_KEY_SEED=%u)\n", seed, seed);
    std::mt19937 random(seed);
    const std::string alphabet = "\033[O;1~ABCDPQ \x7f\n";
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                       : alphabet[random() % alphabet.size()];
        }
        std::size_t next = 0;
        for (const ScannedKey& key : ScanKeys(bytes)) {
            ASSERT_EQ(key.at, next) << testing::PrintToString(bytes);
            ASSERT_GE(key.length, 1u);
            ASSERT_EQ(key.sequence, bytes[key.at] == '\033') << testing::PrintToString(bytes);
            if (!key.sequence) {
                ASSERT_EQ(key.length, 1u);
            }
            next = key.at + key.length;
        }
        ASSERT_EQ(next, bytes.size()) << testing::PrintToString(bytes);
    }
}

}  // namespace
