// The pieces that turn a recording into the demo's files: measured times put on the machine's
// clock, the frames, the asciicast's lines and the animated picture's rows written once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animated_svg.h"
#include "asciicast.h"
#include "frame_log.h"
#include "timeline.h"

namespace {

using screenshot::ScreenCells;

// A screen of one row holding the text, one cell a byte.
ScreenCells Screen(const std::string& text) {
    ScreenCells cells(1);
    for (const char c : text) cells[0].push_back({std::string(1, c), 1});
    return cells;
}

demo::Chunk Piece(double at, const std::string& screen, int panelClock = -1) {
    return {at, "", {Screen(screen), {1, 1}, panelClock}};
}

// --- The machine's clock. The machine started at 10:00:00 (36000 s of the day). ---

demo::Recording Measured(std::vector<demo::Chunk> chunks) {
    demo::Recording recording;
    recording.startClock = 36000;
    recording.chunks = std::move(chunks);
    return recording;
}

TEST(MachineClock, PanelsTakeTheTurnOfTheSecondAfterTheirTickAndTheRestKeepTheirDistance) {
    // The bench saw everything 0.3 s late, one panel 0.05 s later still.
    demo::Recording r = Measured({Piece(0.3, "menu"), Piece(1.3, "a", 36000), Piece(1.8, "typed"),
                                  Piece(2.35, "b", 36001), Piece(3.3, "c", 36002)});
    demo::PutOnMachineClock(r);
    EXPECT_DOUBLE_EQ(r.chunks[0].at, 0.0);
    EXPECT_DOUBLE_EQ(r.chunks[1].at, 1.0);
    EXPECT_NEAR(r.chunks[2].at, 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(r.chunks[3].at, 2.0);
    EXPECT_DOUBLE_EQ(r.chunks[4].at, 3.0);
}

TEST(MachineClock, APieceNeverPassesThePanelsAroundIt) {
    // Read late enough to seem later than the next panel, and early enough to seem before the
    // one it follows.
    demo::Recording r = Measured(
        {Piece(1.0, "a", 36000), Piece(0.9, "early"), Piece(2.2, "late"), Piece(2.0, "b", 36001)});
    demo::PutOnMachineClock(r);
    EXPECT_DOUBLE_EQ(r.chunks[1].at, 1.0);
    EXPECT_DOUBLE_EQ(r.chunks[2].at, 2.0);
    EXPECT_DOUBLE_EQ(r.chunks[3].at, 2.0);
}

TEST(MachineClock, CaptionsShiftWithTheOutputAndNeverComeBeforeWhatPrecededThem) {
    demo::Recording r = Measured({Piece(1.5, "a", 36000), Piece(2.5, "b", 36001)});
    r.captions = {{1.9, 1, "shifted"}, {1.2, 1, "after the first panel"}, {3.0, 2, "at the end"}};
    demo::PutOnMachineClock(r);
    EXPECT_NEAR(r.captions[0].at, 1.4, 1e-9);
    EXPECT_DOUBLE_EQ(r.captions[1].at, 1.0);
    EXPECT_NEAR(r.captions[2].at, 2.5, 1e-9);
}

// --- Frames. ---

TEST(Frames, OnlyChangesMakeFramesAndAStepWithinOneWriteGivesWayToWhatFollows) {
    demo::Recording r = Measured({Piece(0.0, "menu"), Piece(1.0, "tick"), Piece(1.01, "tick!"),
                                  Piece(1.5, "tick!"), Piece(2.0, "next"), Piece(2.01, "tick!")});
    const std::vector<demo::Frame> frames = demo::FramesOf(r, 0.04);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(demo::SameScreen(frames[0].cells, Screen("menu")));
    // "tick" stood 10 ms: "tick!" takes its time; "next" stood 10 ms and went back to the
    // screen before it, so it leaves no frame at all.
    EXPECT_DOUBLE_EQ(frames[1].at, 1.0);
    EXPECT_TRUE(demo::SameScreen(frames[1].cells, Screen("tick!")));
}

TEST(Frames, APanelReadInTwoPiecesShowsAtThePanelsTime) {
    demo::Recording r = Measured({Piece(0.0, "menu"), Piece(0.98, "wiped"), Piece(1.0, "tick", 1)});
    const std::vector<demo::Frame> frames = demo::FramesOf(r, 0.04);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_DOUBLE_EQ(frames[1].at, 1.0);
    EXPECT_TRUE(demo::SameScreen(frames[1].cells, Screen("tick")));
}

TEST(Frames, ACursorMoveAloneIsAChange) {
    demo::Recording r = Measured({Piece(0.0, "prompt"), Piece(1.0, "prompt")});
    r.chunks[1].shot.cursor = {1, 7};
    EXPECT_EQ(demo::FramesOf(r).size(), 2u);
}

TEST(Frames, BellsAreTimedByThePieceThatRangThem) {
    demo::Recording r = Measured({Piece(1.0, "a"), Piece(2.0, "b")});
    r.chunks[0].bytes = "panel\a";
    r.chunks[1].bytes = "\a\a";
    EXPECT_EQ(demo::BellTimes(r), (std::vector<double>{1.0, 2.0, 2.0}));
}

// --- The asciicast. ---

struct Split {
    const char* bytes;
    std::size_t whole;
};

TEST(Asciicast, ACharacterCutAtTheEndOfAPieceIsHeldForTheNext) {
    // 안 is EC 95 88.
    for (const Split& split : {Split{"ab", 2}, Split{"a\xEC", 1}, Split{"a\xEC\x95", 1},
                               Split{"a\xEC\x95\x88", 4}, Split{"\xFF", 1},
                               Split{"\xEC"
                                     "a",
                                     2},
                               Split{"\xED\xA0", 2}}) {
        EXPECT_EQ(demo::WholeCharacters(split.bytes), split.whole) << split.bytes;
    }
}

TEST(Asciicast, EveryLineIsJsonAndACutCharacterGoesOutWhole) {
    std::vector<demo::Chunk> chunks = {Piece(0, ""), Piece(1.25, ""), Piece(2, "")};
    chunks[0].bytes = "\x1b[2J\"\\\a\r\n\xEC\x95";
    chunks[1].bytes = "\x88";
    chunks[2].bytes = "\xFF\xEC";  // never completed
    EXPECT_EQ(demo::Asciicast(chunks, 50, 33, "t"),
              "{\"version\": 2, \"width\": 50, \"height\": 33, \"title\": \"t\", \"env\": "
              "{\"TERM\": \"xterm\", \"LANG\": \"C.UTF-8\"}}\n"
              "[0.000, \"o\", \"\\u001b[2J\\\"\\\\\\u0007\\r\\n\"]\n"
              "[1.250, \"o\", \"\xEC\x95\x88\"]\n"
              "[2.000, \"o\", \"\xEF\xBF\xBD\xEF\xBF\xBD\"]\n");
}

TEST(Asciicast, BytesOfNoCharacterBecomeTheReplacementCharacter) {
    // A surrogate half spelt in three bytes, and a two-byte spelling of "/".
    EXPECT_EQ(demo::JsonString("\xED\xA0\x80|\xC0\xAF"),
              "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

// --- The animated picture. ---

int Count(const std::string& text, const std::string& needle) {
    return bench::Occurrences(text, needle);
}

TEST(AnimatedSvg, EachDistinctRowIsWrittenOnceWithTheStretchesItIsShown) {
    demo::Animation a;
    a.frames = {{0, Screen("menu"), {1, 1}},
                {1, Screen("warning"), {1, 1}},
                {2, Screen("menu"), {1, 1}},
                {3, Screen("menu!"), {1, 1}}};
    a.duration = 4;
    a.posterAt = 2.5;
    const std::string svg = demo::AnimatedSvg(a);
    EXPECT_EQ(Count(svg, ">menu</text>"), 1);
    EXPECT_EQ(Count(svg, ">warning</text>"), 1);
    EXPECT_EQ(Count(svg, "dur=\"4.000s\""), 4);  // the three rows and the cursor
    // Shown from 0 to 1 and from 2 to 3; the poster moment falls in the second stretch.
    EXPECT_EQ(Count(svg,
                    "<g visibility=\"visible\"><animate attributeName=\"visibility\" "
                    "calcMode=\"discrete\" dur=\"4.000s\" repeatCount=\"indefinite\" "
                    "values=\"visible;hidden;visible;hidden\" "
                    "keyTimes=\"0;0.25000;0.50000;0.75000\"/>\n<text x=\"10 20 30 40\" "
                    "y=\"25\">menu</text>"),
              1);
    EXPECT_NE(svg.find("values=\"hidden;visible;hidden\" keyTimes=\"0;0.25000;0.50000\"/>\n"
                       "<text x=\"10 20 30 40 50 60 70\" y=\"25\">warning</text>"),
              std::string::npos);
    EXPECT_NE(svg.find("values=\"hidden;visible\" keyTimes=\"0;0.75000\""), std::string::npos);
}

TEST(AnimatedSvg, CaptionsStandUntilTheNextAndBellsFlash) {
    demo::Animation a;
    a.frames = {{0, Screen("x"), {1, 1}}};
    a.captions = {{0, 0, "first"}, {2, 0, "a <b> & c"}};
    a.bells = {1.0, 1.1};
    a.duration = 4;
    const std::string svg = demo::AnimatedSvg(a);
    EXPECT_NE(svg.find("values=\"visible;hidden\" keyTimes=\"0;0.50000\""), std::string::npos);
    EXPECT_NE(svg.find(">a &lt;b&gt; &amp; c</text>"), std::string::npos);
    // Two bells close together make one flash from the first to 0.3 s after the second.
    EXPECT_EQ(Count(svg, ">BEL</text>"), 1);
    EXPECT_NE(svg.find("values=\"hidden;visible;hidden\" keyTimes=\"0;0.25000;0.35000\""),
              std::string::npos);
}

}  // namespace
