// Whole launches of the real program, each measured against a peer in the same
// run, on loopback under an X server (its own Xvfb when there is no display):
//   0. the launcher's baseline: a fresh install of a 1 MiB game, for its
//      peak resident and anonymous memory;
//   1. fresh install of N files of M MiB from the stand-in server, packed by
//      `xz --format=lzma -P` (so with that preset's dictionary), against
//      `curl --parallel` fetching the same bodies plus parallel `xz -d`,
//      launcher and peer runs interleaved, with the launcher's peak resident
//      memory and its anonymous part against the baseline + 64 MiB, the
//      peer's summed peak, and the launcher's resident memory once the game
//      client runs;
//   2. a second start over the intact install, against
//      `rhash --crc32 --whirlpool` over the same files, with the launcher's
//      resident memory once the game client runs;
//   3. the launcher's CPU time while a download waits on a stalled server
//      (goal: under 5 % of one core), beside curl waiting on the same stall;
//   4. the launcher's weight against a bare wxWidgets frame (GTK's GL probe
//      switched off for both), in interleaved rounds (launcher, frame,
//      launcher, ...): start to window mapped (goal <= 1.2 x), and resident
//      memory with a 1 MiB game while the client runs and the launcher is
//      hidden (goal <= 1.3 x). The window is seen from the X server's own
//      map events, not by polling. The load average is printed beside: the
//      figures mean little on a busy machine.
//
// The launcher runs each transfer in a helper program (kelvane-transfer): the
// anonymous memory, the CPU and the weight counted as the launcher's include
// those of the helpers it runs at that moment.
//
// Usage: bench_LaunchBench [--files N] [--file-mib M] [--preset P] [--runs R] [--rounds K]
//        bench_LaunchBench --weight [--rounds K]
// Without --files and --file-mib, 1 and 2 run for two shapes of game: many
// mid-sized files (16 x 64 MiB, packed at -0, -6 and -9) and few large ones
// (2 x 512 MiB, at -0: the fastest to expand, where the digest weighs most);
// --preset packs every shape at P alone. Runs default to 3, rounds of 4 to
// 15; figures are medians with their spread (lowest-highest). --weight runs
// 4 alone. Not a test: it prints figures and ratios.
#include "BuildConfig.h"
#include "bench/LoadAverage.h"
#include "bench/Samples.h"
#include "libs/platform/ToolkitGl.h"
#include "libs/http/TransferProgram.h"
#include "support/ChildPrograms.h"
#include "support/LauncherProcess.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::map<std::string, std::string> kEnglish{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};
const char kBinaryName[] = "kelvane_client";

struct Shape {
    int files;
    int fileMib;
    int preset;        // of `xz --format=lzma`
    bool secondStart;  // whether the second start runs too (it does not depend on the packing)
};

struct Settings {
    std::vector<Shape> shapes{{16, 64, 0, true}, {16, 64, 6, false}, {16, 64, 9, false}, {2, 512, 0, true}};
    int runs = 3;
    int rounds = 15;
    bool weightOnly = false;
};

// The goal for the launcher's own memory during an install: its anonymous
// part at most this much above the baseline's.
constexpr uint64_t kAnonymousAboveBaseline = 64u << 20;

// Memory of a launch, sampled while it runs.
struct LaunchMemory {
    uint64_t peakBytes = 0;           // the most resident memory it ever had
    uint64_t peakAnonymousBytes = 0;  // the most anonymous resident memory seen
    uint64_t whileClientBytes = 0;    // resident memory once the game client runs
};

// A "Vm...:" or "Rss...:" line of /proc/PID/status in bytes; 0 when the
// process is gone.
uint64_t StatusBytes(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10) * 1024;
    }
    return 0;
}

// Whether the process has a child running the game client.
bool ClientRunsUnder(pid_t pid) {
    return !ChildrenRunning(pid, kBinaryName).empty();
}

// The launcher's memory with that of the transfer programs it runs: they
// work for it, so they count as its own.
uint64_t WithTransferPrograms(pid_t launcher, const char* field) {
    uint64_t bytes = StatusBytes(launcher, field);
    for (const pid_t transfer : ChildrenRunning(launcher, TransferProgram::kName))
        bytes += StatusBytes(transfer, field);
    return bytes;
}

double Mib(uint64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Samples SamplesOf(const std::vector<double>& values) {
    Samples samples;
    for (const double value : values)
        samples.Add(value);
    return samples;
}

double Median(const std::vector<double>& values) {
    return SamplesOf(values).Median();
}

// "median (lowest-highest)" of figures in the given unit.
std::string Spread(const std::vector<double>& values, double unit = 1, int decimals = 1) {
    if (values.empty())
        return "-";
    const Samples samples = SamplesOf(values);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, samples.Median() / unit, decimals,
                  samples.Lowest() / unit, decimals, samples.Highest() / unit);
    return text;
}

// Sees top-level windows mapped and unmapped through the X server's structure
// events: the moment a window is mapped, without polling for it.
class WindowWatch {
public:
    WindowWatch() : display(XOpenDisplay(nullptr)) {
        if (!display)
            return;
        XSetErrorHandler(IgnoreError);  // windows may go before they are asked about
        pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    ~WindowWatch() {
        if (display)
            XCloseDisplay(display);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Open() const { return display != nullptr; }

    // Forgets the events so far: call before starting the program to watch.
    void Drain() {
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    // Seconds from start until a window of pid is mapped (that window in
    // mapped); negative when none came within the limit.
    double TimeToWindow(pid_t pid, Clock::time_point start, Window& mapped) {
        return WaitFor(start, [&](const XEvent& event) {
            if (event.type != MapNotify || WindowPid(event.xmap.window) != pid)
                return false;
            mapped = event.xmap.window;
            return true;
        });
    }

    // Waits until window is unmapped or destroyed; false when it stays.
    bool WaitUntilGone(Window window) {
        return WaitFor(Clock::now(), [&](const XEvent& event) {
                   return (event.type == UnmapNotify && event.xunmap.window == window) ||
                          (event.type == DestroyNotify && event.xdestroywindow.window == window);
               }) >= 0;
    }

private:
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }

    template <typename Match>
    double WaitFor(Clock::time_point start, Match match) {
        while (SecondsSince(start) < 60) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                // Under a window manager a top-level window is reparented
                // before it is mapped: its own events are asked for at once.
                if (event.type == CreateNotify)
                    XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
                if (match(event))
                    return SecondsSince(start);
            }
            pollfd entry{ConnectionNumber(display), POLLIN, 0};
            ::poll(&entry, 1, 100);
        }
        return -1;
    }

    long WindowPid(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* display;
    Atom pidAtom = None;
};

std::string ClientProgram() {
    return std::string(KV_BINARY_DIR) + "/tools/standin-client/standin-client";
}

std::string LauncherProgram() {
    return std::string(KV_BINARY_DIR) + "/kelvane-launcher";
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// CPU seconds (user and system) of the children waited for so far, theirs
// included: a launch's or a peer's work, whatever share of the machine it got.
double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds a shell command takes; negative when it fails. It runs in a session
// of its own, as the launcher does: the kernel shares the CPU between
// sessions first, so on a busy machine a peer left in ours would get less.
double TimeCommand(const std::string& command) {
    const auto start = Clock::now();
    const int status = std::system(("setsid --wait sh -c " + Quote(command)).c_str());
    const double seconds = SecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Sets an LZMA-alone file's size field to "not stated" (all ones).
void MarkSizeNotStated(const std::string& path) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(5);
    const char unknown[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    file.write(unknown, sizeof unknown);
}

// Game data that compresses a little, as packed game files do.
void WriteDataFile(const std::string& path, size_t size, uint32_t seed) {
    std::vector<char> bytes(size);
    uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        uint64_t word = (i / 4096) % 4 == 0 ? 0x2020202020202020ull | (state & 0x0f0f0f0f0f0f0f0full) : state;
        std::memcpy(&bytes[i], &word, std::min<size_t>(8, size - i));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

class Bench {
public:
    explicit Bench(const Settings& settings) : settings(settings) {}

    int Run() {
        for (const std::string& program : {LauncherProgram(), ClientProgram(), StandinServer::ProgramPath()}) {
            if (::access(program.c_str(), X_OK) != 0) {
                std::printf("cannot run: %s is not built\n", program.c_str());
                return 1;
            }
        }
        std::printf("load average at the start: %s\n", LoadAverage().c_str());
        if (settings.weightOnly)
            return LauncherWeight() ? 0 : 1;
        bool ok = Baseline();
        for (const Shape& next : settings.shapes) {
            shape = next;
            std::printf("Launch benchmark: %d files of %d MiB packed by xz -%d, on loopback, %d runs each, "
                        "median (lowest-highest)\n",
                        shape.files, shape.fileMib, shape.preset, settings.runs);
            ok = RunShape() && ok;
        }
        ok = StalledDownload() && ok;
        ok = LauncherWeight() && ok;
        std::printf("load average at the end: %s\n", LoadAverage().c_str());
        return ok ? 0 : 1;
    }

private:
    // The launcher's own weight during an install: a fresh install of a game
    // of 1 MiB.
    bool Baseline() {
        shape = {1, 1, 6, false};
        game = std::make_unique<TempDir>();
        server = std::make_unique<StandinServer>();
        if (!MakeGame() || !StartServer(*server, {}))
            return false;
        std::vector<double> peaks, anonymous;
        for (int run = 0; run < settings.runs; ++run) {
            TempDir home;
            LaunchMemory memory;
            if (TimeLaunch(home.Path(), &memory) < 0)
                return false;
            peaks.push_back(static_cast<double>(memory.peakBytes));
            anonymous.push_back(static_cast<double>(memory.peakAnonymousBytes));
        }
        baselineAnonymous = static_cast<uint64_t>(Median(anonymous));
        std::printf("%-34s launcher peak resident %s MiB   anonymous %s MiB\n", "baseline (fresh 1 MiB game)",
                    Spread(peaks, 1 << 20).c_str(), Spread(anonymous, 1 << 20).c_str());
        server.reset();
        game.reset();
        return true;
    }

    // Each shape of game in a folder of its own, served by a server of its own.
    bool RunShape() {
        game = std::make_unique<TempDir>();
        server = std::make_unique<StandinServer>();
        lastHome.reset();
        if (!MakeGame() || !StartServer(*server, {}))
            return false;
        bool ok = FreshInstall();
        if (shape.secondStart)
            ok = SecondStart() && ok;
        server.reset();
        game.reset();
        return ok;
    }

    bool MakeGame() {
        std::filesystem::create_directories(files());
        std::filesystem::copy_file(ClientProgram(), files() + "/" + kBinaryName);
        std::printf("making the game files...\n");
        std::vector<std::thread> writers;
        for (int i = 0; i < shape.files; ++i) {
            writers.emplace_back([this, i] {
                WriteDataFile(files() + "/" + DataName(i), static_cast<size_t>(shape.fileMib) << 20,
                              static_cast<uint32_t>(i));
            });
        }
        for (auto& writer : writers)
            writer.join();
        WriteWholeFile(*game / "document.txt", "title=Benchmark\nparam=scenario=normal\n");
        return true;
    }

    static std::string DataName(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "data%02d.pak", i);
        return name;
    }

    std::string files() const { return *game / "files"; }

    bool StartServer(StandinServer& target, const std::vector<std::string>& faults, const std::string& served = "") {
        std::vector<std::string> flags = {"--client-files", served.empty() ? files() : served,
                                          "--binary-name",  kBinaryName,
                                          "--config",       *game / "document.txt",
                                          "--xz-preset",    std::to_string(shape.preset)};
        flags.insert(flags.end(), faults.begin(), faults.end());
        const auto start = Clock::now();
        target.SetStartPatience(std::chrono::minutes(60));  // packing at -9 is slow
        if (!target.Start(flags)) {
            std::printf("cannot start the stand-in server: %s\n", target.Error().c_str());
            return false;
        }
        if (faults.empty())
            std::printf("the stand-in server packed and signed the files in %.1f s\n", SecondsSince(start));
        std::fflush(stdout);
        return true;
    }

    std::string ConfigUri(const StandinServer& target) const {
        return "kv-launch://127.0.0.1:" + std::to_string(target.HttpPort()) + "/k=5/l=$(Language:0)/game_config.ws";
    }

    std::string InstallFolder(const std::string& home) const {
        return LauncherProcess::DataHome(home) + "/Corvell/launcher";
    }

    // One launch to its end; its seconds, or negative when it failed. Its
    // memory is sampled meanwhile from /proc.
    double TimeLaunch(const std::string& home, LaunchMemory* memory = nullptr) {
        const auto start = Clock::now();
        LauncherProcess launcher(home, {"--configURI", ConfigUri(*server)}, kEnglish);
        std::atomic<bool> ended{false};
        LaunchMemory sampled;
        std::thread sampler([&] {
            const pid_t pid = launcher.Pid();
            while (!ended) {
                sampled.peakBytes = std::max(sampled.peakBytes, StatusBytes(pid, "VmHWM:"));
                sampled.peakAnonymousBytes =
                    std::max(sampled.peakAnonymousBytes, WithTransferPrograms(pid, "RssAnon:"));
                if (sampled.whileClientBytes == 0 && ClientRunsUnder(pid))
                    sampled.whileClientBytes = StatusBytes(pid, "VmRSS:");
                std::this_thread::sleep_for(2ms);
            }
        });
        int status = -1;
        const bool exited = launcher.WaitForExit(600000, status);
        const double seconds = SecondsSince(start);
        ended = true;
        sampler.join();
        if (!exited || status != 0) {
            std::printf("the launcher ended with %d: %s\n", status, launcher.FatalText().c_str());
            return -1;
        }
        if (memory)
            *memory = sampled;
        return seconds;
    }

    static uint64_t MedianBytes(std::vector<uint64_t> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }

    static void Report(const char* what, double ours, const char* peer, double theirs) {
        std::printf("%-34s launcher %7.3f s   %-40s %7.3f s   ratio %.2f\n", what, ours, peer, theirs,
                    theirs > 0 ? ours / theirs : 0.0);
    }

    // Launcher and peer runs interleaved, so a change of the machine's load
    // falls on both.
    bool FreshInstall() {
        std::vector<double> ours, theirs, peaks, anonymous, peerPeaks, ourCpu, theirCpu;
        peerFetchSeconds.clear();
        std::vector<uint64_t> whileClient;
        for (int run = 0; run < settings.runs; ++run) {
            TempDir home;
            LaunchMemory memory;
            const double cpuBefore = ChildrenCpuSeconds();
            const double seconds = TimeLaunch(home.Path(), &memory);
            if (seconds < 0)
                return false;
            ours.push_back(seconds);
            ourCpu.push_back(ChildrenCpuSeconds() - cpuBefore);
            peaks.push_back(static_cast<double>(memory.peakBytes));
            anonymous.push_back(static_cast<double>(memory.peakAnonymousBytes));
            whileClient.push_back(memory.whileClientBytes);
            if (run + 1 == settings.runs && shape.secondStart) {
                lastHome = std::make_unique<TempDir>();
                std::filesystem::copy(home.Path(), lastHome->Path(), std::filesystem::copy_options::recursive);
            }
            uint64_t peerPeak = 0;
            const double peerCpuBefore = ChildrenCpuSeconds();
            const double peerSeconds = CurlAndDecode(peerPeak);
            theirCpu.push_back(ChildrenCpuSeconds() - peerCpuBefore);
            if (peerSeconds < 0) {
                std::printf("the curl and xz peer failed\n");
                return false;
            }
            theirs.push_back(peerSeconds);
            peerPeaks.push_back(static_cast<double>(peerPeak));
        }
        Report("fresh install", Median(ours), "curl --parallel + parallel xz -d", Median(theirs));
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size(); ++i)
            ratios.push_back(ours[i] / theirs[i]);
        std::printf("%-34s launcher %s s   peer %s s   ratio of each pair %s (goal <= 1.00)\n", "", 
                    Spread(ours, 1, 3).c_str(), Spread(theirs, 1, 3).c_str(), Spread(ratios, 1, 2).c_str());
        std::printf("%-34s launcher CPU %s s   peer CPU %s s (its fetch alone %s s)\n", "", Spread(ourCpu, 1).c_str(),
                    Spread(theirCpu, 1).c_str(), Spread(peerFetchSeconds, 1, 2).c_str());
        const double anonymousMedian = Median(anonymous);
        const uint64_t goal = baselineAnonymous + kAnonymousAboveBaseline;
        std::printf("%-34s launcher peak resident %s MiB, anonymous %s MiB   peer (xz summed) %s MiB\n",
                    "fresh install memory", Spread(peaks, 1 << 20).c_str(), Spread(anonymous, 1 << 20).c_str(),
                    Spread(peerPeaks, 1 << 20).c_str());
        std::printf("%-34s anonymous %.1f MiB against baseline %.1f + 64 = %.1f MiB: %s\n", "", Mib(anonymousMedian),
                    Mib(baselineAnonymous), Mib(goal), anonymousMedian <= static_cast<double>(goal) ? "met" : "missed");
        freshWhileClient = MedianBytes(whileClient);
        return true;
    }

    // The same bodies as the launcher fetches, all at once, then every body
    // expanded on its own core; peak gets the decoders' peak resident memory,
    // summed (they run side by side).
    double CurlAndDecode(uint64_t& peak) {
        TempDir out;
        std::string document;
        const std::string documentPath = out / "document";
        if (TimeCommand("curl -sf -o " + Quote(documentPath) + " " +
                        Quote("http://127.0.0.1:" + std::to_string(server->HttpPort()) + "/game_config.ws")) < 0 ||
            !ReadWholeFile(documentPath, document))
            return -1;
        std::map<std::string, std::string> values;
        std::istringstream lines(document);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (const size_t equals = line.find('='); equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        std::string fetch = "curl -sf --no-progress-meter --parallel --parallel-max 64";
        std::string names;
        const int count = std::atoi(values["binary_count"].c_str());
        for (int i = 0; i < count; ++i) {
            const std::string index = std::to_string(i);
            const std::string name = values["download_name_" + index];
            const unsigned crc = static_cast<unsigned>(
                std::strtoll(values["download_crc_" + index].c_str(), nullptr, 10));
            fetch += " -o " + Quote(out / (name + ".lzma")) + " " +
                     Quote(values["codebase"] + "client?binaryType=2&fileName=" + name + "&crc=" + std::to_string(crc));
            names += Quote(out / (name + ".lzma")) + " ";
        }
        const std::string decode = "printf '%s\\n' " + names + " | xargs -P " + std::to_string(count) +
                                   " -I{} sh -c '/usr/bin/time -f %M -o \"$1.kib\" xz --format=lzma -dc \"$1\" > "
                                   "\"$1.out\"' _ {}";
        const double fetchSeconds = TimeCommand(fetch);
        if (fetchSeconds < 0)
            return -1;
        // The bodies state their size and still end with xz's end mark, which
        // xz itself (5.4.1) refuses now and then: it gets them as it made them.
        for (int i = 0; i < count; ++i)
            MarkSizeNotStated(out / (values["download_name_" + std::to_string(i)] + ".lzma"));
        const double decodeSeconds = TimeCommand(decode);
        if (decodeSeconds < 0)
            return -1;
        peerFetchSeconds.push_back(fetchSeconds);
        const double seconds = fetchSeconds + decodeSeconds;
        peak = 0;
        for (int i = 0; i < count; ++i) {
            std::ifstream kib(out / (values["download_name_" + std::to_string(i)] + ".lzma.kib"));
            uint64_t value = 0;
            if (kib >> value)
                peak += value * 1024;
        }
        return seconds;
    }

    bool SecondStart() {
        if (!lastHome)
            return false;
        const std::string install = InstallFolder(lastHome->Path());
        const size_t requestsBefore = server->LogLines().size();
        std::vector<double> ours, theirs;
        std::vector<uint64_t> whileClient;
        for (int run = 0; run < settings.runs; ++run) {
            LaunchMemory memory;
            const double seconds = TimeLaunch(lastHome->Path(), &memory);
            if (seconds < 0)
                return false;
            ours.push_back(seconds);
            whileClient.push_back(memory.whileClientBytes);
        }
        const size_t documentRequests = static_cast<size_t>(settings.runs);
        if (server->LogLines().size() != requestsBefore + documentRequests)
            std::printf("warning: the second starts fetched client files again\n");
        std::string paths;
        for (int i = 0; i < shape.files; ++i)
            paths += Quote(install + "/" + DataName(i)) + " ";
        for (int run = 0; run < settings.runs; ++run)
            theirs.push_back(TimeCommand("rhash --crc32 --whirlpool " + paths + " >/dev/null"));
        Report("second start (all files intact)", Median(ours), "rhash --crc32 --whirlpool", Median(theirs));
        const uint64_t secondWhileClient = MedianBytes(whileClient);
        std::printf("%-34s after a fresh install %7.1f MiB   after a second start %7.1f MiB   difference %+.1f MiB "
                    "(goal within 10 MiB)\n",
                    "launcher resident while game runs", Mib(freshWhileClient), Mib(secondWhileClient),
                    Mib(freshWhileClient) - Mib(secondWhileClient));
        return true;
    }

    // A small game of its own in folder/name: the client and one 1 MiB file,
    // served by target with the faults given, under the document given.
    bool ServeSmallGame(StandinServer& target, const std::string& name, const std::string& document,
                        const std::vector<std::string>& faults) {
        const std::string small = folder / name;
        game = std::make_unique<TempDir>();
        WriteWholeFile(*game / "document.txt", document);
        std::filesystem::create_directories(small);
        std::filesystem::copy_file(ClientProgram(), small + "/" + kBinaryName);
        WriteDataFile(small + "/" + DataName(0), 1 << 20, 0);
        return StartServer(target, faults, small);
    }

    // One round of the launcher with the small game: start to window, then
    // its resident memory once the client runs and the window is hidden.
    bool LauncherRound(WindowWatch& watch, const StandinServer& small, std::vector<double>& seconds,
                       std::vector<double>& mib) {
        TempDir home;
        watch.Drain();
        const auto start = Clock::now();
        LauncherProcess launcher(home.Path(), {"--configURI", ConfigUri(small)}, kEnglish);
        Window window = 0;
        const double shown = watch.TimeToWindow(launcher.Pid(), start, window);
        if (shown < 0) {
            std::printf("the launcher's window never appeared\n");
            return false;
        }
        const auto deadline = Clock::now() + 120s;
        while (!ClientRunsUnder(launcher.Pid())) {
            if (Clock::now() > deadline) {
                std::printf("the launcher never started the client\n");
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        if (!watch.WaitUntilGone(window))
            std::printf("warning: the launcher's window stayed while the client ran\n");
        std::this_thread::sleep_for(kSettle);
        seconds.push_back(shown);
        mib.push_back(Mib(WithTransferPrograms(launcher.Pid(), "VmRSS:")));
        return true;
    }

    // One round of the bare frame: start to window, then its resident memory.
    // It starts as the launcher does: a fresh home and XDG folders of its
    // own and the same language settings, so neither side finds the other's
    // caches or locale warmer.
    static bool FrameRound(WindowWatch& watch, std::vector<double>& seconds, std::vector<double>& mib) {
        TempDir home;
        watch.Drain();
        const auto start = Clock::now();
        LauncherProcess frame(home.Path(), {"--bare-frame"}, kEnglish, std::filesystem::read_symlink("/proc/self/exe"));
        Window window = 0;
        const double shown = watch.TimeToWindow(frame.Pid(), start, window);
        if (shown >= 0) {
            std::this_thread::sleep_for(kSettle);
            seconds.push_back(shown);
            mib.push_back(Mib(StatusBytes(frame.Pid(), "VmRSS:")));
        }
        if (shown < 0)
            std::printf("the bare frame's window never appeared\n");
        return shown >= 0;
    }

    static void ReportAgainstFrame(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs,
                                   int decimals, double goal) {
        const double ratio = Median(theirs) > 0 ? Median(ours) / Median(theirs) : 0;
        std::printf("%-34s launcher %s   bare wxWidgets frame %s   ratio %.2f (goal <= %.1f: %s)\n", what,
                    Spread(ours, 1, decimals).c_str(), Spread(theirs, 1, decimals).c_str(), ratio, goal,
                    ratio <= goal ? "met" : "missed");
    }

    // The launcher against a bare frame, interleaved: start to window, and
    // resident memory with a 1 MiB game while the client runs.
    bool LauncherWeight() {
        WindowWatch watch;
        if (!watch.Open()) {
            std::printf("cannot open the X display\n");
            return false;
        }
        StandinServer small;
        if (!ServeSmallGame(small, "weight", "title=Benchmark\nparam=scenario=normal\nparam=wait=1\n", {}))
            return false;
        std::printf("Launcher weight: %d interleaved rounds, median (lowest-highest); load average %s\n",
                    settings.rounds, LoadAverage().c_str());
        std::vector<double> ourSeconds, theirSeconds, ourMib, theirMib;
        for (int round = 0; round < settings.rounds; ++round) {
            if (!LauncherRound(watch, small, ourSeconds, ourMib) || !FrameRound(watch, theirSeconds, theirMib))
                return false;
        }
        ReportAgainstFrame("start to window shown (s)", ourSeconds, theirSeconds, 3, 1.2);
        ReportAgainstFrame("resident, client running (MiB)", ourMib, theirMib, 1, 1.3);
        std::printf("%-34s %s\n", "load average after the rounds", LoadAverage().c_str());
        game.reset();
        return true;
    }

    // CPU seconds (user and system) a process has used so far.
    static double CpuSeconds(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int index = 3; fields >> field; ++index) {
            if (index == 14)
                user = std::strtoull(field.c_str(), nullptr, 10);
            if (index == 15) {
                system = std::strtoull(field.c_str(), nullptr, 10);
                break;
            }
        }
        return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    // With those of the transfer programs it runs (curl has none).
    static double CpuSecondsWithTransfers(pid_t pid) {
        double seconds = CpuSeconds(pid);
        for (const pid_t transfer : ChildrenRunning(pid, TransferProgram::kName))
            seconds += CpuSeconds(transfer);
        return seconds;
    }

    static double CpuShare(pid_t pid, std::chrono::milliseconds span) {
        const double before = CpuSecondsWithTransfers(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(span);
        return (CpuSecondsWithTransfers(pid) - before) / SecondsSince(start);
    }

    // The CPU share while a download waits.
    bool StalledDownload() {
        // A small game of its own whose one file stalls.
        StandinServer stalled;
        if (!ServeSmallGame(stalled, "small", "title=Benchmark\nparam=scenario=normal\n",
                            {"--fault-match", DataName(0), "--stall-after", "4096"}))
            return false;
        TempDir home;
        LauncherProcess launcher(home.Path(), {"--configURI", ConfigUri(stalled)}, kEnglish);
        const auto deadline = Clock::now() + 120s;
        // The client installed, the stalled file still waiting.
        while (!std::filesystem::exists(InstallFolder(home.Path()) + "/" + kBinaryName)) {
            if (Clock::now() > deadline) {
                std::printf("the launcher never reached the stalled download\n");
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        const double ours = CpuShare(launcher.Pid(), 3s);

        const std::string url = "http://127.0.0.1:" + std::to_string(stalled.HttpPort()) +
                                "/client?binaryType=2&fileName=" + DataName(0) + "&crc=0";
        const pid_t curl = ::fork();
        if (curl == 0) {
            ::execlp("curl", "curl", "-s", "-o", "/dev/null", url.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(300ms);
        const double theirs = CpuShare(curl, 3s);
        ::kill(curl, SIGKILL);
        ::waitpid(curl, nullptr, 0);
        std::printf("%-34s launcher %6.2f %% of one core (goal < 5 %%)   curl on the same stall %6.2f %%\n",
                    "CPU while a download is stalled", ours * 100, theirs * 100);
        return true;
    }

    // How long a window stands before its memory is read: the start's
    // short-lived allocations are behind it.
    static constexpr auto kSettle = 1s;

    Settings settings;
    Shape shape{};
    TempDir folder;
    std::unique_ptr<TempDir> game;
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<TempDir> lastHome;
    uint64_t freshWhileClient = 0;
    uint64_t baselineAnonymous = 0;
    std::vector<double> peerFetchSeconds;
};

class BareFrameApp : public wxApp {
public:
    bool OnInit() override {
        (new wxFrame(nullptr, wxID_ANY, "bare frame", wxDefaultPosition, wxSize(640, 400)))->Show();
        return true;
    }
};

int RunBareFrame(int argc, char** argv) {
    SwitchOffToolkitGl();  // as the launcher does
    wxApp::SetInstance(new BareFrameApp);
    return wxEntry(argc, argv);
}

bool ParseSettings(int argc, char** argv, Settings& settings) {
    Shape chosen{0, 0, -1, true};
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--weight") {
        settings.weightOnly = true;
        first = 2;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        const bool isPreset = flag == "--preset";
        if (value < 0 || (value == 0 && !isPreset) || (isPreset && value > 9))
            return false;
        if (flag == "--files")
            chosen.files = value;
        else if (flag == "--file-mib")
            chosen.fileMib = value;
        else if (isPreset)
            chosen.preset = value;
        else if (flag == "--runs")
            settings.runs = value;
        else if (flag == "--rounds")
            settings.rounds = value;
        else
            return false;
    }
    if (chosen.files != 0 || chosen.fileMib != 0)
        settings.shapes = {{chosen.files ? chosen.files : 16, chosen.fileMib ? chosen.fileMib : 64, 6, true}};
    if (chosen.preset >= 0) {
        // One shape of each size, at the preset asked for.
        std::vector<Shape> shapes;
        for (Shape next : settings.shapes) {
            if (next.secondStart) {
                next.preset = chosen.preset;
                shapes.push_back(next);
            }
        }
        settings.shapes = shapes;
    }
    const bool shapeChosen = chosen.files || chosen.fileMib || chosen.preset >= 0;
    return (argc - first) % 2 == 0 && !(settings.weightOnly && shapeChosen);
}

}  // namespace

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--bare-frame")
        return RunBareFrame(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
    Settings settings;
    if (!ParseSettings(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s [--files N] [--file-mib M] [--preset P] [--runs R] [--rounds K]\n"
                     "       %s --weight [--rounds K]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        // No X server: run again under a private Xvfb.
        std::vector<char*> again;
        std::string runner = std::string(KV_SOURCE_DIR) + "/scripts/run-under-xvfb";
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        again.push_back(runner.data());
        again.push_back(self.data());
        for (int i = 1; i < argc; ++i)
            again.push_back(argv[i]);
        again.push_back(nullptr);
        ::execv(runner.c_str(), again.data());
        std::perror("run-under-xvfb");
        return 1;
    }
    return Bench(settings).Run();
}
