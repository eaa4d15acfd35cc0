// A line typed ahead of its entry, edited as the terminal's line mode edits a line: which keys
// edit (from the terminal's own settings), and what erase, word erase, kill and literal next
// leave of the bytes.
#include <gtest/gtest.h>

#include <string>

#include "console/typed_line.h"

namespace {

// The keys of a terminal as a pseudo-terminal starts: DEL erases, ^U kills, ^W erases a word,
// ^V takes the next byte as it is.
LineEditKeys Usual(bool utf8 = false) {
    LineEditKeys keys;
    keys.erase = 0x7f;
    keys.kill = 0x15;
    keys.wordErase = 0x17;
    keys.literalNext = 0x16;
    keys.utf8 = utf8;
    return keys;
}

struct EditCase {
    const char* name;
    std::string typed;
    std::string edited;
    bool utf8 = false;
};

TEST(EditAsLineMode, TakesBackWhatEachEditingKeyTakesWithinItsLine) {
    const EditCase cases[] = {
        {"nothing to edit", "1500\n", "1500\n"},
        {"erase",
         "15\x7f"
         "3\n",
         "13\n"},
        {"erase at the start erases nothing",
         "\x7f\x7f"
         "13\n",
         "13\n"},
        {"erases past the typed text stop there",
         "1\x7f\x7f\x7f"
         "7",
         "7"},
        {"kill",
         "99\x15"
         "13\n",
         "13\n"},
        {"kill then erase",
         "99\x15\x7f"
         "4",
         "4"},
        {"word erase takes the word", "13 99\x17\n", "13 \n"},
        {"word erase takes the blanks before the word too", "13 99  \x17\n", "13 \n"},
        {"word erase stops at a sign",
         "7:30\x17"
         "45\n",
         "7:45\n"},
        {"word erase of signs alone takes them up to the word before", "ab--\x17", ""},
        {"underscore is part of a word", "a b_c\x17", "a "},
        {"edits never reach back past a line end",
         "12\n\x7f\x15\x17"
         "3\n",
         "12\n3\n"},
        {"literal next keeps an erase",
         "1\x16\x7f"
         "2",
         "1\x7f"
         "2"},
        {"literal next keeps itself", "\x16\x16", "\x16"},
        {"one byte of a wide character without UTF-8 input", "한\x7f", "\xed\x95"},
        {"a whole wide character with UTF-8 input", "1한\x7f", "1", true},
        {"word erase takes a wide character as a sign", "ab 한\x17", "", true},
        {"a stray continuation byte at the start stays", "\x95\x9c\x7f", "\x95\x9c", true},
        {"other control keys stay",
         "1\x0c\x01"
         "2\n",
         "1\x0c\x01"
         "2\n"},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(EditAsLineMode(c.typed, Usual(c.utf8)), c.edited) << c.name;
    }
}

TEST(EditAsLineMode, OnlyTheTerminalsOwnKeysEdit) {
    LineEditKeys backspace = Usual();
    backspace.erase = 0x08;
    EXPECT_EQ(EditAsLineMode("15\x08"
                             "3",
                             backspace),
              "13");
    EXPECT_EQ(EditAsLineMode("15\x7f"
                             "3",
                             backspace),
              "15\x7f"
              "3")
        << "DEL is no erase here";
    EXPECT_EQ(EditAsLineMode("15\x7f\x15\x17"
                             "3",
                             LineEditKeys{}),
              "15\x7f\x15\x17"
              "3");
}

TEST(LineEditKeysOf, TakesTheKeysLineModeHasFromTheSettings) {
    termios settings{};
    settings.c_lflag = ICANON | IEXTEN;
    settings.c_iflag = IUTF8;
    settings.c_cc[VERASE] = 0x08;
    settings.c_cc[VKILL] = 0x15;
    settings.c_cc[VWERASE] = 0x17;
    settings.c_cc[VLNEXT] = 0x16;
    LineEditKeys keys = LineEditKeysOf(settings);
    EXPECT_EQ(keys.erase, 0x08);
    EXPECT_EQ(keys.kill, 0x15);
    EXPECT_EQ(keys.wordErase, 0x17);
    EXPECT_EQ(keys.literalNext, 0x16);
    EXPECT_TRUE(keys.utf8);

    settings.c_cc[VKILL] = _POSIX_VDISABLE;  // switched off with stty kill undef
    EXPECT_EQ(LineEditKeysOf(settings).kill, -1);

    settings.c_lflag = ICANON;  // without IEXTEN the word erase and the literal next are bytes
    keys = LineEditKeysOf(settings);
    EXPECT_EQ(keys.erase, 0x08);
    EXPECT_EQ(keys.wordErase, -1);
    EXPECT_EQ(keys.literalNext, -1);

    settings.c_lflag = 0;  // no canonical input: nothing edits
    keys = LineEditKeysOf(settings);
    EXPECT_EQ(keys.erase, -1);
    EXPECT_EQ(keys.kill, -1);
}

}  // namespace
