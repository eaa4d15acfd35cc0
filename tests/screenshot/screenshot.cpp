// make screenshot: runs the simulator in the bench under a fake clock to the middle of a hot
// extraction and writes its 33x50 screen as an SVG picture.
//   coffee-screenshot OUTPUT.svg
// Exits 0 with the picture of the extraction, 3 when the screen never reached the grinding or
// extraction state (the picture then shows the screen as it stood), 1 on other failures.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frame_log.h"
#include "state/state_files.h"
#include "svg_screen.h"
#include "terminal_bench.h"

namespace {

using bench::kStateRow;
using bench::Shows;

bool Writes(const std::string& path, const bench::TerminalBench& b) {
    std::vector<std::vector<bench::Cell>> rows;
    for (int row = 1; row <= bench::kRows; ++row) {
        auto& cells = rows.emplace_back();
        for (int col = 1; col <= bench::kCols; ++col) cells.push_back(b.CellAt(row, col));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << screenshot::ScreenToSvg(rows, b.Cursor());
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.svg\n", argv[0]);
        return 1;
    }
    const std::string output = argv[1];

    bench::Options options;
    options.fakeStart = "2026-12-18 07:29:50";
    options.speed = 10;
    options.files[kIngredientFile] = "1000 100 0";
    bench::TerminalBench b(options);

    bool reached = false;
    if (b.WaitForRowContaining(kStateRow, "대기중")) {
        b.Send("E");  // hot and 200 ml are the front panel's settings at start
        // Ten ticks of heating and five of grinding come before the extraction; a fake
        // minute is ample.
        const bool extracting = b.WaitFor([&] { return Shows(b, "추출중"); }, 60.0 / options.speed);
        // Four of the extraction's ten ticks: the cup is under way, not done.
        if (extracting) b.WaitForTicks(4);
        reached = Shows(b, "분쇄중") || Shows(b, "추출중");
    }

    if (!Writes(output, b)) {
        std::fprintf(stderr, "coffee-screenshot: cannot write %s\n", output.c_str());
        return 1;
    }
    b.KillAndReap();
    if (!reached) {
        std::fprintf(stderr,
                     "coffee-screenshot: the extraction never started (row 17: \"%s\"); "
                     "wrote the screen as it stood to %s\n",
                     b.Row(kStateRow).c_str(), output.c_str());
        return 3;
    }
    std::printf("wrote %s\n", output.c_str());
    return 0;
}
