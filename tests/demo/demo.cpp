// make demo: records a whole session of the simulator in the bench under a fake clock (a hot
// 200 ml cup from its first heating tick to its end, a refused request and its warning, a water
// top-up in the supply dialog, a cleaning reservation that fires) and writes it as an animated
// SVG picture and as an asciicast, both timed by the machine's own clock.
//   coffee-demo OUTPUT.svg OUTPUT.cast [SPEED]
// SPEED is the fake clock's seconds per real second (4 when not given); the timeline the files
// show is the machine's at any speed. Exits 0 with both written, 3 when the session did not go
// as scripted (the screen it stood at is printed), 1 on other failures.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "animated_svg.h"
#include "asciicast.h"
#include "frame_log.h"
#include "state/state_files.h"
#include "terminal_bench.h"
#include "timeline.h"

namespace {

using bench::kStateRow;
using bench::RowValue;

// The session's first minute ends a few seconds after the reservation dialog closes, so the
// reserved cleaning fires without a long wait.
constexpr const char* kStart = "2026-12-18 07:59:17";
constexpr int kWarningRow = 31;
constexpr int kWaterRow = 20;
constexpr int kSpentGroundsRow = 23;
constexpr int kCleanTimeRow = 25;
constexpr double kTypingGap = 0.3;  // machine seconds between typed characters
constexpr double kHold = 1.5;       // the last screen stands this long before the loop restarts

struct Unscripted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bench with a recorder on its output and the script's means of driving it in the
// machine's seconds.
class Session {
public:
    Session(bench::TerminalBench& b, int speed) : b_(b), speed_(speed) {
        b_.OnOutput([this](std::string_view bytes) { Take(bytes); });
    }
    ~Session() { b_.OnOutput(nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Machine seconds since the start, as near as the script needs them.
    double Now() const { return b_.FakeNow() - lag_; }
    void Until(double at) {
        b_.WaitFor([&] { return Now() >= at; }, (at - Now()) / speed_ + 5);
    }
    void Pause(double seconds) { Until(Now() + seconds); }
    // Reads output until the condition holds, for at most the given machine seconds.
    void Expect(const std::function<bool()>& condition, double seconds, const std::string& what) {
        if (!b_.WaitFor(condition, seconds / speed_ + 5)) throw Unscripted("no " + what);
    }
    void ExpectRow(int row, const std::function<bool(const std::string&)>& holds, double seconds,
                   const std::string& what) {
        Expect([&] { return holds(b_.Row(row)); }, seconds, what);
    }
    void ExpectState(const char* word, double seconds) {
        Expect([&] { return RowValue(b_.Row(kStateRow)) == word; }, seconds,
               std::string("state ") + word);
    }
    // The first panel sets the script's reckoning: it came at one second.
    void FirstPanel() {
        Expect([&] { return b_.Frames() > 0; }, 5, "first panel");
        lag_ = recording_.chunks.back().at - 1;
    }
    // A key as a person presses it at the machine: when the program waits for one.
    void Key(const char* key) {
        if (!b_.WaitForKeyRead()) throw Unscripted(std::string("no key read for ") + key);
        b_.Send(key);
    }
    // A typed entry in a dialog, one character at a time, then Enter.
    void TypeLine(const std::string& text) {
        for (const char c : text) {
            b_.Send(std::string(1, c));
            Pause(kTypingGap);
        }
        b_.Send("\r");
    }
    void Caption(std::string text) {
        recording_.captions.push_back({b_.FakeNow(), recording_.chunks.size(), std::move(text)});
    }
    demo::Recording Finish(int startClock) {
        if (!recording_.chunks.empty()) recording_.chunks.back().shot = ShotNow();
        recording_.startClock = startClock;
        return std::move(recording_);
    }
    int ClockNow() const { return bench::SecondsOfDay(RowValue(b_.Row(bench::kClockRow))); }

private:
    // Called before the screen takes in a piece: the screen is then what the piece before made.
    // A tick's frame is one write, but a busy machine's reads may take it in pieces: those are
    // one piece of the recording, timed by the panel that ends it, so that no part of a frame
    // (the new clock, the wipe of a warning) shows before its tick.
    void Take(std::string_view bytes) {
        if (frameOpen_) {
            recording_.chunks.back().bytes.append(bytes);
            recording_.chunks.back().at = b_.FakeNow();
        } else {
            if (!recording_.chunks.empty()) recording_.chunks.back().shot = ShotNow();
            recording_.chunks.push_back({b_.FakeNow(), std::string(bytes), {}});
        }
        frameOpen_ = FrameOpen(recording_.chunks.back().bytes);
    }
    // Whether the bytes end inside a tick's frame: it begins with the move down to the warning
    // area (its wipe) and ends with the status panel's move back home.
    static bool FrameOpen(std::string_view bytes) {
        const std::size_t begun = bytes.rfind("\033[29B");
        if (begun == std::string_view::npos) return false;
        const std::size_t ended = bytes.rfind("\033[28A");
        return ended == std::string_view::npos || ended < begun;
    }
    demo::Shot ShotNow() {
        demo::Shot shot;
        for (int row = 1; row <= bench::kRows; ++row) {
            auto& cells = shot.cells.emplace_back();
            for (int col = 1; col <= bench::kCols; ++col) cells.push_back(b_.CellAt(row, col));
        }
        shot.cursor = b_.Cursor();
        if (b_.Frames() > panels_) {
            panels_ = b_.Frames();
            shot.panelClock = ClockNow();
        }
        return shot;
    }

    bench::TerminalBench& b_;
    int speed_;
    double lag_ = 0;
    int panels_ = 0;
    bool frameOpen_ = false;  // the last piece ended inside a tick's frame
    demo::Recording recording_;
};

std::string TimeOfDay(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60);
    return text;
}

// The session; returns the moment the picture shows to a viewer that does not animate.
double Script(bench::TerminalBench& b, Session& s) {
    const auto nonEmpty = [](const std::string& row) { return !row.empty(); };
    const auto value = [](const std::string& wanted) {
        return [wanted](const std::string& row) { return RowValue(row) == wanted; };
    };

    s.Caption("300 ml of water, 100 g of beans; hot and 200 ml are selected");
    s.FirstPanel();
    s.Until(2.4);
    s.Caption("E: a hot 200 ml cup");
    s.Key("E");
    s.ExpectState("가열중", 3);
    s.Caption("가열중 heating, ten ticks");
    s.ExpectState("분쇄중", 12);
    s.Caption("분쇄중 grinding 10 g of beans, 2 g a tick");
    s.ExpectState("추출중", 6);
    const double poster = s.Now() + 4.5;
    s.Caption("추출중 extracting 200 ml, 20 ml a tick");
    s.ExpectState("대기중", 12);
    s.Caption("대기중 waiting: the cup is done, spent grounds in the basket");

    s.Pause(1.5);
    s.Caption("D: empty the grounds basket");
    s.Key("D");
    s.ExpectRow(kSpentGroundsRow, value("X"), 3, "empty basket");
    s.Pause(1.0);
    s.Caption("E again: 100 ml of water is too little for 200 ml");
    s.Key("E");
    s.ExpectRow(kWarningRow, nonEmpty, 3, "warning");
    s.Caption("refused, one bell: water is low, please add water");

    s.Pause(1.5);
    s.Caption("S: the supply dialog; no tick runs while it is open");
    s.Key("S");
    s.ExpectRow(11, nonEmpty, 3, "supply dialog");
    s.Pause(1.0);
    s.Key("1");
    s.ExpectRow(12, nonEmpty, 3, "water prompt");
    s.Caption("1: water; 900 ml, then Enter");
    s.Pause(0.8);
    s.TypeLine("900");
    s.ExpectRow(kWaterRow, value("1000/1000ml"), 3, "water topped up");
    s.Caption("the next tick shows 1000 ml of water");

    s.Pause(1.5);
    // A cleaning at the start of the next minute. Should the session run late, the minute it
    // has reached takes the reservation, which then fires at the first tick after the dialog.
    const int minute = (s.ClockNow() + 30) / 60 * 60;
    const std::string at = TimeOfDay(minute);
    s.Caption("R: reserve a cleaning for " + at);
    s.Key("R");
    s.ExpectRow(11, nonEmpty, 3, "reservation dialog");
    s.Pause(1.0);
    s.Key("2");
    s.ExpectRow(12, nonEmpty, 3, "cleaning time prompt");
    s.Pause(0.8);
    s.TypeLine(at);
    s.ExpectRow(kCleanTimeRow, value(at), 3, "cleaning reserved");
    s.Caption("the cleaning is reserved for " + at + "; its minute comes");
    if (minute - s.ClockNow() > 15) throw Unscripted("a long wait for the reserved minute");
    s.ExpectState("청소중", 20);
    s.Caption(at + ": the reservation fires; 청소중 cleaning draws 500 ml");
    s.ExpectState("대기중", 12);
    s.Caption("대기중 waiting");

    s.Pause(2.5);
    s.Caption("Q: quit; the screen is cleared");
    s.Key("Q");
    if (!b.WaitForExit()) throw Unscripted("no exit after Q");
    return poster;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT.svg OUTPUT.cast [SPEED]\n", argv[0]);
        return 1;
    }
    const std::string svgPath = argv[1];
    const std::string castPath = argv[2];
    const int speed = argc == 4 ? std::atoi(argv[3]) : 4;
    if (speed < 1 || speed > 50) {
        std::fprintf(stderr, "coffee-demo: SPEED must be 1 to 50\n");
        return 1;
    }

    bench::Options options;
    options.fakeStart = kStart;
    options.speed = speed;
    options.files[kIngredientFile] = "300 100 0";
    bench::TerminalBench b(options);
    Session session(b, speed);
    double poster = 0;
    try {
        poster = Script(b, session);
    } catch (const Unscripted& e) {
        std::fprintf(stderr, "coffee-demo: the session went otherwise: %s%s\n", e.what(),
                     b.Dump().c_str());
        return 3;
    }
    b.KillAndReap();

    demo::Recording recording = session.Finish(bench::SecondsOfDay(std::string(kStart).substr(11)));
    demo::PutOnMachineClock(recording);
    demo::Animation animation;
    animation.frames = demo::FramesOf(recording);
    animation.captions = recording.captions;
    animation.bells = demo::BellTimes(recording);
    animation.duration = recording.chunks.back().at + kHold;
    animation.posterAt = poster;
    const std::string svg = demo::AnimatedSvg(animation);
    const std::string cast = demo::Asciicast(recording.chunks, bench::kCols, bench::kRows,
                                             "coffee-sim: a hot cup, a warning, a top-up and a "
                                             "reservation");
    if (!WriteFile(svgPath, svg) || !WriteFile(castPath, cast)) {
        std::fprintf(stderr, "coffee-demo: cannot write %s or %s\n", svgPath.c_str(),
                     castPath.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes, %zu frames, %.1f s) and %s (%zu bytes)\n", svgPath.c_str(),
                svg.size(), animation.frames.size(), animation.duration, castPath.c_str(),
                cast.size());
    return 0;
}
