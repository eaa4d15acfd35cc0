// make bench: what the simulator costs, measured on the real clock beside the twin of its
// waiting tick (bench/twin_loop.cpp) and the minimal reference loop (bench/reference_loop.cpp),
// all in 33x50 pseudo-terminals at the same time: start-up, a long idle window, and a minute in
// which a hot extraction and then a cleaning run, on the disk and on tmpfs. Prints the cost
// document (docs/cost.md) on standard output.
#include <poll.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cost_report.h"
#include "passes.h"
#include "results.h"
#include "traced_run.h"

namespace {

namespace fs = std::filesystem;
using cost::Figures;
using cost::ProcessReading;
using cost::Results;
using cost::StartFigures;
using cost::Trace;
using cost::TracedRun;
using cost::Window;

constexpr const char* kClockLabel = "현재 시간 ";
constexpr const char* kMenuLine = "--------------MENU";
constexpr const char* kStateLabel = "현재 상태 ";
constexpr const char* kWaitingWord = "현재 상태 대기중";
constexpr long kTmpfsMagic = 0x01021994;
constexpr double kBusyPairedSeconds = 10;

struct Programs {
    std::string sim, reference, twin;
};

double EnvNumber(const char* name, double fallback) {
    const char* given = std::getenv(name);
    return given != nullptr && *given != '\0' ? std::strtod(given, nullptr) : fallback;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Reads every terminal until the given moment, calling `step` after each read.
template <typename Step>
void PumpUntil(const std::vector<TracedRun*>& runs, double until, Step step) {
    std::vector<pollfd> fds;
    for (double now = cost::RealNow(); now < until; now = cost::RealNow()) {
        fds.clear();
        for (TracedRun* run : runs) fds.push_back({run->Master(), POLLIN, 0});
        poll(fds.data(), fds.size(), std::max(1, static_cast<int>((until - now) * 1000)));
        for (TracedRun* run : runs) run->ReadAvailable();
        step();
    }
}

void PumpUntil(const std::vector<TracedRun*>& runs, double until) {
    PumpUntil(runs, until, [] {});
}

// The bytes from one clock label to the next in the simulator's second and third ticks, after
// its start-up writes: the size of frame the reference loop writes.
std::size_t LearnFrameBytes(TracedRun& sim, const std::vector<TracedRun*>& alsoRead) {
    std::vector<TracedRun*> runs = alsoRead;
    runs.push_back(&sim);
    const double deadline = cost::RealNow() + 10;
    while (cost::RealNow() < deadline) {
        PumpUntil(runs, cost::RealNow() + 0.1);
        const std::string all = sim.OutputSince(0);
        if (Count(all, kClockLabel) < 4) continue;
        std::size_t second = 0;
        for (int n = 0; n < 2; ++n) second = all.find(kClockLabel, second + 1);
        return all.find(kClockLabel, second + 1) - second;
    }
    std::fprintf(stderr, "the simulator showed no ticks\n");
    std::exit(1);
}

fs::path Fresh(const fs::path& dir) {
    fs::create_directories(dir);
    return dir;
}

// A window of whole seconds in which the programs go side by side, each in its copies, cut
// into paired windows of `pairedSeconds`: every program's figures in each, so that a ratio of two
// programs can be taken window by window, both measured under the same load. `step` acts
// between reads.
template <typename Step>
Window Observe(const std::vector<std::string>& names,
               const std::vector<std::vector<TracedRun*>>& copies, double seconds,
               double pairedSeconds, Step step) {
    Window w;
    w.seconds = seconds;
    w.pairedSeconds = pairedSeconds;
    w.names = names;
    std::vector<TracedRun*> runs;
    for (const auto& group : copies) runs.insert(runs.end(), group.begin(), group.end());
    const double from = std::ceil(cost::RealNow() + 1.5);
    PumpUntil(runs, from);
    auto readAll = [&] {
        std::vector<ProcessReading> now;
        for (TracedRun* run : runs) now.push_back(run->Read());
        return now;
    };
    std::vector<std::vector<ProcessReading>> readings = {readAll()};
    std::vector<double> edges = {from};
    const double to = from + seconds;
    for (double at = from; at < to;) {
        at = std::min(to, at + pairedSeconds);
        PumpUntil(runs, at, step);
        readings.push_back(readAll());
        edges.push_back(at);
    }
    // Each program's figures over [edges[a], edges[b]), its copies together.
    auto over = [&](std::size_t a, std::size_t b, auto&& into) {
        std::size_t k = 0;
        for (std::size_t g = 0; g < copies.size(); ++g) {
            std::vector<cost::Figures> each;
            for (std::size_t c = 0; c < copies[g].size(); ++c, ++k)
                each.push_back(
                    cost::Measure(*runs[k], edges[a], edges[b], readings[a][k], readings[b][k]));
            into(g, each);
        }
    };
    over(0, edges.size() - 1, [&](std::size_t, const std::vector<cost::Figures>& each) {
        w.figures.push_back(cost::Aggregate(each));
        std::vector<double> cpu;
        for (const cost::Figures& f : each) cpu.push_back(f.cpuPercent);
        w.copiesCpu.push_back(cpu);
    });
    w.paired.resize(copies.size());
    for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
        if (edges[b + 1] - edges[b] < pairedSeconds / 2) continue;  // a last piece says little
        over(b, b + 1, [&](std::size_t g, const std::vector<cost::Figures>& each) {
            w.paired[g].push_back(cost::Aggregate(each));
        });
    }
    return w;
}

std::vector<TracedRun*> Pointers(const std::vector<std::unique_ptr<TracedRun>>& runs) {
    std::vector<TracedRun*> pointers;
    for (const auto& run : runs) pointers.push_back(run.get());
    return pointers;
}

// Every program in `copies` copies, all at once: copies of one program differ by several per
// cent here (where each wakes, what ran there before), and their mean is steadier than any.
Window RunIdle(const Programs& p, const fs::path& root, double seconds, double pairedSeconds,
               int copies) {
    std::vector<std::unique_ptr<TracedRun>> sims;
    std::vector<std::unique_ptr<TracedRun>> twins;
    std::vector<std::unique_ptr<TracedRun>> refs;
    auto start = [&](std::vector<std::unique_ptr<TracedRun>>& into, const std::string& name,
                     const std::vector<std::string>& argv) {
        const std::string copy = name + "-" + std::to_string(into.size() + 1);
        into.push_back(
            std::make_unique<TracedRun>(argv, Fresh(root / copy), root / (copy + ".strace")));
    };
    for (int c = 0; c < copies; ++c) {
        start(sims, "idle", {p.sim});
        start(twins, "idle-twin", {p.twin});
    }
    std::vector<TracedRun*> alsoRead = Pointers(twins);
    for (std::size_t c = 1; c < sims.size(); ++c) alsoRead.push_back(sims[c].get());
    const std::string frame = std::to_string(LearnFrameBytes(*sims[0], alsoRead));
    for (int c = 0; c < copies; ++c) start(refs, "idle-ref", {p.reference, frame});
    return Observe({"coffee-sim", "twin", "reference"},
                   {Pointers(sims), Pointers(twins), Pointers(refs)}, seconds, pairedSeconds,
                   [] {});
}

// The busy minute's keys: a hot 200 ml extraction asked for as the window opens, and a
// cleaning as soon as the extraction has ended.
struct BusyScript {
    enum class Stage { AskExtraction, Extracting, Cleaning, Done } stage = Stage::AskExtraction;
    std::size_t seen = 0;
    bool running = false;

    void Step(TracedRun& sim) {
        if (stage == Stage::Done) return;
        if (stage == Stage::AskExtraction) {
            sim.Send("E");
            seen = sim.Chunks().size();
            stage = Stage::Extracting;
            return;
        }
        const std::string fresh = sim.OutputSince(seen);
        seen = sim.Chunks().size();
        if (Count(fresh, kStateLabel) == 0) return;
        const std::size_t last = fresh.rfind(kStateLabel);
        const bool waiting = fresh.rfind(kWaitingWord) == last;
        if (!waiting) running = true;
        if (!waiting || !running) return;
        running = false;
        if (stage == Stage::Extracting) {
            sim.Send("C");
            stage = Stage::Cleaning;
        } else {
            stage = Stage::Done;
        }
    }
};

bool IsTmpfs(const fs::path& dir) {
    struct statfs info {};
    return statfs(dir.c_str(), &info) == 0 && static_cast<long>(info.f_type) == kTmpfsMagic;
}

Window RunBusy(const Programs& p, const fs::path& root, const fs::path& tmpfsRoot, Results& r) {
    const fs::path disk = Fresh(root / "busy");
    std::ofstream(disk / "IngredientSensingData.txt") << "1000 100 0";
    std::unique_ptr<TracedRun> onTmpfs;
    if (!tmpfsRoot.empty()) {
        const fs::path dir = Fresh(tmpfsRoot / "busy");
        std::ofstream(dir / "IngredientSensingData.txt") << "1000 100 0";
        onTmpfs = std::make_unique<TracedRun>(std::vector<std::string>{p.sim}, dir,
                                              root / "busy-tmpfs.strace");
    }
    TracedRun sim({p.sim}, disk, root / "busy.strace");
    TracedRun twin({p.twin}, Fresh(root / "busy-twin"), root / "busy-twin.strace");
    std::vector<TracedRun*> others = {&twin};
    if (onTmpfs) others.push_back(onTmpfs.get());
    const std::string frame = std::to_string(LearnFrameBytes(sim, others));
    TracedRun ref({p.reference, frame}, Fresh(root / "busy-ref"), root / "busy-ref.strace");

    std::vector<std::string> names = {"coffee-sim, disk"};
    std::vector<TracedRun*> runs = {&sim};
    if (onTmpfs) {
        names.emplace_back("coffee-sim, tmpfs");
        runs.push_back(onTmpfs.get());
    }
    names.insert(names.end(), {"twin", "reference"});
    runs.insert(runs.end(), {&twin, &ref});
    BusyScript onDisk;
    BusyScript inMemory;
    std::vector<std::vector<TracedRun*>> copies;
    for (TracedRun* run : runs) copies.push_back({run});
    Window w = Observe(names, copies, 60, kBusyPairedSeconds, [&] {
        onDisk.Step(sim);
        if (onTmpfs) inMemory.Step(*onTmpfs);
    });
    r.tmpfs = onTmpfs != nullptr;
    r.busyEnded = onDisk.stage == BusyScript::Stage::Done &&
                  (!onTmpfs || inMemory.stage == BusyScript::Stage::Done);
    return w;
}

// One start of each program at once, each timed from just before its exec.
struct Start {
    std::unique_ptr<TracedRun> run;
    double began = 0;
    double menu = -1;
    double tick = -1;
    double rss = -1;
};

void RecordStart(const Start& s, StartFigures& into) {
    if (s.tick < 0) return;
    into.toMenuMs.push_back((s.menu - s.began) * 1000);
    into.toFirstTickMs.push_back((s.tick - s.began) * 1000);
    into.afterTurnMs.push_back((s.tick - std::floor(s.tick)) * 1000);
    into.peakRssKiB.push_back(s.rss);
}

void RunStartUps(const Programs& p, const fs::path& root, int count, Results& r) {
    const fs::path simDir = Fresh(root / "start");
    {
        // A first start makes the state files: every measured start finds them there.
        TracedRun first({p.sim}, simDir, "", Trace::None);
        const double deadline = cost::RealNow() + 5;
        while (cost::RealNow() < deadline && Count(first.OutputSince(0), kClockLabel) == 0)
            PumpUntil({&first}, cost::RealNow() + 0.05);
        PumpUntil({&first}, cost::RealNow() + 0.3);
    }
    const fs::path twinDir = Fresh(root / "start-twin");
    const fs::path refDir = Fresh(root / "start-ref");
    for (int n = 0; n < count; ++n) {
        Start starts[3];
        const std::vector<std::string> argvs[3] = {{p.sim}, {p.twin}, {p.reference, "660"}};
        const fs::path dirs[3] = {simDir, twinDir, refDir};
        std::vector<TracedRun*> runs;
        for (int k = 0; k < 3; ++k) {
            starts[k].began = cost::RealNow();
            starts[k].run = std::make_unique<TracedRun>(argvs[k], dirs[k], "", Trace::None);
            runs.push_back(starts[k].run.get());
        }
        const double deadline = cost::RealNow() + 3;
        PumpUntil(runs, deadline, [&] {
            for (Start& s : starts) {
                const std::vector<cost::Chunk>& chunks = s.run->Chunks();
                if (s.tick >= 0 || chunks.empty()) continue;
                const std::string all = s.run->OutputSince(0);
                // The twin and the reference have no menu: their first output stands for it.
                const bool menu = &s != &starts[0] || all.find(kMenuLine) != std::string::npos;
                if (s.menu < 0 && menu) s.menu = chunks.back().at;
                if (all.find(kClockLabel) != std::string::npos) {
                    s.tick = chunks.back().at;
                    s.rss = static_cast<double>(s.run->Read().peakRssKiB);
                }
            }
        });
        RecordStart(starts[0], r.simStart);
        RecordStart(starts[1], r.twinStart);
        RecordStart(starts[2], r.referenceStart);
    }
}

// Every call of each program traced, and every user instruction of each counted, while they
// wait and, for the program, through a run: counts, not times, so all these runs go at once,
// before the timed windows (which they would disturb).
void CountPasses(const Programs& p, const fs::path& root, Results& r) {
    std::vector<std::unique_ptr<TracedRun>> runs;
    auto start = [&](const std::vector<std::string>& argv, const std::string& name, Trace trace,
                     bool busy) {
        const fs::path dir = Fresh(root / ("count-" + name));
        if (busy) std::ofstream(dir / "IngredientSensingData.txt") << "1000 100 0";
        std::string log =
            (root / ("count-" + name + (trace == Trace::Every ? ".strace" : ".callgrind")))
                .string();
        runs.push_back(std::make_unique<TracedRun>(argv, dir.string(), log, trace));
        return log;
    };
    const std::string simTraced = start({p.sim}, "sim-traced", Trace::Every, false);
    const std::string twinTraced = start({p.twin}, "twin-traced", Trace::Every, false);
    const std::string simCounted = start({p.sim}, "sim-counted", Trace::Callgrind, false);
    const std::string twinCounted = start({p.twin}, "twin-counted", Trace::Callgrind, false);
    const std::string busyTraced = start({p.sim}, "busy-traced", Trace::Every, true);
    const std::string busyCounted = start({p.sim}, "busy-counted", Trace::Callgrind, true);
    TracedRun& simRun = *runs[0];
    TracedRun& busyTracedRun = *runs[4];
    TracedRun& busyCountedRun = *runs[5];
    const std::string frame = std::to_string(LearnFrameBytes(simRun, Pointers(runs)));
    const std::string refTraced = start({p.reference, frame}, "ref-traced", Trace::Every, false);
    const std::string refCounted =
        start({p.reference, frame}, "ref-counted", Trace::Callgrind, false);
    // Each run's keys once it has shown its first ticks (callgrind starts slowly).
    BusyScript traced;
    BusyScript counted;
    auto ready = [](TracedRun& run) { return Count(run.OutputSince(0), kClockLabel) >= 3; };
    auto done = [&] {
        return traced.stage == BusyScript::Stage::Done && counted.stage == BusyScript::Stage::Done;
    };
    const double began = cost::RealNow();
    // Until both runs have ended (and a few waiting passes after them), two minutes at most.
    for (double until = began + 120; cost::RealNow() < until;) {
        if (done()) until = std::min(until, std::max(cost::RealNow() + 3, began + 15));
        PumpUntil(Pointers(runs), cost::RealNow() + 0.1, [&] {
            if (ready(busyTracedRun)) traced.Step(busyTracedRun);
            if (ready(busyCountedRun)) counted.Step(busyCountedRun);
        });
    }
    runs.clear();  // ends them all, so their logs are whole
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    r.simWaiting = {cost::StracePasses(read(simTraced)), cost::CallgrindPasses(simCounted)};
    r.twinWaiting = {cost::StracePasses(read(twinTraced)), cost::CallgrindPasses(twinCounted)};
    r.referenceWaiting = {cost::StracePasses(read(refTraced)), cost::CallgrindPasses(refCounted)};
    r.simBusy = {cost::StracePasses(read(busyTraced)), cost::CallgrindPasses(busyCounted)};
    r.busyCounted = done();
    std::string command;
    for (const std::string& word : cost::StraceWords(Trace::Every, "LOG")) command += word + " ";
    r.traceCommand = command + "coffee-sim";
    r.countCommand = "valgrind";
    for (const std::string& word : cost::StraceWords(Trace::Callgrind, "OUT")) {
        if (word != "valgrind") r.countCommand += " " + word;
    }
}

std::string Machine(const fs::path& dir) {
    std::string model = "unknown processor";
    std::ifstream cpuinfo("/proc/cpuinfo");
    bool guest = false;
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0 && model == "unknown processor")
            model = line.substr(line.find(':') + 2);
        if (line.rfind("flags", 0) == 0 && line.find(" hypervisor") != std::string::npos)
            guest = true;
    }
    utsname system{};
    uname(&system);
    struct statfs info {};
    statfs(dir.c_str(), &info);
    const std::pair<unsigned long, const char*> kinds[] = {
        {0xEF53, "ext4"},          {0x58465342, "xfs"},   {0x9123683E, "btrfs"},
        {0x794C7630, "overlayfs"}, {0x01021994, "tmpfs"}, {0x6969, "nfs"}};
    std::string kind = "an unnamed file system";
    for (const auto& [magic, name] : kinds) {
        if (static_cast<unsigned long>(info.f_type) == magic) kind = name;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "%ld processors (`nproc`), %s%s, Linux %s, the working "
                  "directory on %s",
                  sysconf(_SC_NPROCESSORS_ONLN), model.c_str(), guest ? ", a virtual machine" : "",
                  system.release, kind.c_str());
    return text;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s COFFEE-SIM REFERENCE-LOOP TWIN-LOOP\n", argv[0]);
        return 2;
    }
    // Absolute, since the programs start in other directories.
    const Programs programs{fs::absolute(argv[1]).string(), fs::absolute(argv[2]).string(),
                            fs::absolute(argv[3]).string()};
    // The state files go where the operator's would: a scratch folder in the current directory.
    char pattern[] = "coffee-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = fs::absolute(pattern);
    // The busy minute again on tmpfs, where a sync costs nothing.
    fs::path tmpfsRoot;
    char inMemory[] = "/dev/shm/coffee-bench-XXXXXX";
    if (IsTmpfs("/dev/shm") && mkdtemp(inMemory) != nullptr) tmpfsRoot = inMemory;

    Results r;
    r.date = Today();
    r.machine = Machine(root);
    {
        std::ifstream loadavg("/proc/loadavg");
        std::string one, five, fifteen;
        loadavg >> one >> five >> fifteen;
        r.load = one + ", " + five + ", " + fifteen;
    }
    const double idleSeconds = EnvNumber("COFFEE_BENCH_SECONDS", 300);
    const int starts = static_cast<int>(EnvNumber("COFFEE_BENCH_STARTS", 15));
    const int copies = std::max(1, static_cast<int>(EnvNumber("COFFEE_BENCH_COPIES", 3)));
    const double pairedSeconds = std::max(1.0, EnvNumber("COFFEE_BENCH_PAIRED_SECONDS", 20));
    std::fprintf(stderr,
                 "bench: start-ups, the traced and counted passes, %.0f s idle in %d copies "
                 "(paired windows of %.0f s), a busy minute\n",
                 idleSeconds, copies, pairedSeconds);
    RunStartUps(programs, root, starts, r);
    CountPasses(programs, root, r);
    r.idle = RunIdle(programs, root, idleSeconds, pairedSeconds, copies);
    r.busy = RunBusy(programs, root, tmpfsRoot, r);
    if (!r.busyEnded) std::fprintf(stderr, "the runs did not both end within the minute\n");
    if (!r.busyCounted) std::fprintf(stderr, "the traced and counted runs did not both end\n");
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (!tmpfsRoot.empty()) fs::remove_all(tmpfsRoot, ignored);
    cost::PrintReport(r);
    return 0;
}
