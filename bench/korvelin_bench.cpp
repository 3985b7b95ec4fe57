// Prints how long a user waits for a digest, side by side with the plain work underneath it:
//   (a) the whole path in the real window: Calculate pressed -> the digest in the result box,
//       with the worker posting to the event loop of the main thread;
//   (b) a plain loop of 4096-byte read() calls into the same Crypto++ hash;
//   (c) md5sum or sha1sum;
//   (d) the same Crypto++ hash over the file's bytes already in memory, in the same 4096-byte
//       pieces: the limit that reading the file can approach.
// Also: the peak resident memory of (a) for a 1 GiB file and for a 4 GiB sparse file, the
// longest stall of the main thread's event loop while hashing, the wait for the digest of a
// 1 MiB file, and how long closing the window during a calculation takes. With --startup, only
// how long the program takes to start in the language of LANG. With --cold, the file's pages are
// dropped from the system's cache before each timed run of (a), (b) and (c), so that each reads
// from the disk (Linux only). Needs a display (scripts/bench.sh provides one).

#include "app/Language.h"
#include "app/MainFrame.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "tests/EventLoop.h"
#include "worker/Digest.h"
#include "worker/SingleFileThread.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <fcntl.h>
#ifdef __WXMSW__
#include <io.h>
#include <windows.h>
#include <psapi.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        SetExitOnFrameDelete(false);
        // As the program does: the user's language, its catalogs and the toolkit's.
        const auto start = Clock::now();
        SetUpLanguage();
        m_languageSeconds = Seconds(Clock::now() - start);
        return true;
    }
    wxLayoutDirection GetLayoutDirection() const override { return LanguageDirection(); }
    double m_languageSeconds = 0;
};

// How long the program takes to start in the user's language (LANG): the toolkit, the
// language with its catalogs, and the first window until it is on the screen.
int MeasureStartUp(char** argv)
{
    const auto start = Clock::now();
    auto* app = new BenchApp;
    wxApp::SetInstance(app);
    int fakeArgc = 1;
    if (!wxEntryStart(fakeArgc, argv) || !wxTheApp->CallOnInit())
        return 2;
    const double total = Seconds(Clock::now() - start);
    double window = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        const auto shown = Clock::now();
        auto* frame = new MainFrame("Korvelin");
        frame->Show();
        WaitFor([frame] { return frame->IsShownOnScreen(); }, 5s);
        window = Seconds(Clock::now() - shown);
        frame->Destroy();
        WaitFor([] { return false; }, 100ms);
    }
    const char* lang = std::getenv("LANG");
    std::printf("start-up in %s: toolkit and language %.1f ms (language and catalogs %.1f ms), first window %.1f ms\n",
                lang != nullptr ? lang : "(LANG unset)", total * 1000, app->m_languageSeconds * 1000, window * 1000);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

// The longest gap between ticks of a 5 ms timer on the main thread, beyond its period.
class StallMeter : public wxTimer
{
public:
    void Start() { m_last = Clock::now(), m_worst = {}, wxTimer::Start(kPeriodMs); }
    double WorstMs()
    {
        wxTimer::Stop();
        return std::chrono::duration<double, std::milli>(m_worst).count();
    }
    void Notify() override
    {
        const auto now = Clock::now();
        m_worst = std::max(m_worst, now - m_last - std::chrono::milliseconds(kPeriodMs));
        m_last = now;
    }

private:
    static constexpr int kPeriodMs = 5;
    Clock::time_point m_last;
    Clock::duration m_worst{};
};

#ifdef __WXMSW__
// The process's peak working set, in MiB; Windows cannot reset it, so a peak that stays flat
// from one file to a larger one is what shows that memory does not grow with the file.
double PeakRssMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

void ResetPeakRss() {}

int OpenForReading(const std::string& path)
{
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
}
#define read _read
#define close _close
#else
int OpenForReading(const std::string& path)
{
    return open(path.c_str(), O_RDONLY);
}

// Peak resident memory since the last reset, in MiB.
double PeakRssMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
#endif

// Whether each timed run starts with the file out of the page cache (--cold).
bool g_cold = false;

// Drops the file's pages from the page cache where asked to: written back first, then let go.
void StartCold(const std::string& path)
{
#ifdef __WXMSW__
    (void)path;
#else
    if (!g_cold)
        return;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd == -1)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
#endif
}

struct GuiRun
{
    double seconds = 0;
    double stallMs = 0;
    double peakMiB = 0;
    std::string digest;
};

// Lets the toolkit, the display server and (under Wine) the Wine server finish drawing or
// taking down a window, so that this work does not fall into the next timed run.
void Settle()
{
    WaitFor([] { return false; }, 300ms);
}

wxWindow* Child(wxWindow* panel, std::size_t index)
{
    return panel->GetChildren()[index];
}

// A fresh main window on the screen with the file and the algorithm chosen; returns its panel.
wxWindow* OpenWindow(const std::string& path, const std::string& algorithm)
{
    auto* frame = new MainFrame("Korvelin");
    frame->Show();
    WaitFor([frame] { return frame->IsShownOnScreen(); }, 5s);
    auto* panel = static_cast<SingleFilePanel*>(frame->GetChildren()[0]);
    panel->ChooseFile(path);
    static_cast<wxComboBox*>(Child(panel, 1))->SetStringSelection(algorithm);
    Settle();
    return panel;
}

void PressCalculate(wxWindow* panel)
{
    wxWindow* calculate = wxWindow::FindWindowById(ID_CALCULATE, panel);
    wxCommandEvent click(wxEVT_BUTTON, ID_CALCULATE);
    click.SetEventObject(calculate);
    calculate->ProcessWindowEvent(click);
}

// Closes the panel's window and waits until the toolkit has deleted it.
void CloseWindow(wxWindow* panel)
{
    wxWeakRef<wxWindow> alive(panel->GetParent());
    panel->GetParent()->Close();
    WaitFor([&alive] { return !alive; }, 10s);
}

// Runs the toolkit's own event loop, as the program does, until the panel's result box shows
// text: the main thread sleeps between events instead of polling for the predicate.
void RunUntilResult(wxTextCtrl* result)
{
    wxGUIEventLoop loop;
    const auto exitWhenShown = [&loop, result](wxCommandEvent& e) {
        e.Skip();
        if (!result->IsEmpty())
            loop.ScheduleExit();
    };
    result->Bind(wxEVT_TEXT, exitWhenShown);
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
    giveUp.StartOnce(600'000);
    loop.Run();
    result->Unbind(wxEVT_TEXT, exitWhenShown);
}

// (a): a fresh window, the file chosen, Calculate pressed; until the result box shows the digest.
// The stall meter's own 5 ms timer wakes the main thread 200 times a second, which a user's
// window never does, so it runs only where asked and never in a timed run.
GuiRun RunInWindow(const std::string& path, const std::string& algorithm, bool meterStalls = false)
{
    wxWindow* panel = OpenWindow(path, algorithm);
    auto* result = static_cast<wxTextCtrl*>(Child(panel, 6));

    GuiRun run;
    StallMeter stalls;
    ResetPeakRss();
    StartCold(path);
    if (meterStalls)
        stalls.Start();
    const auto start = Clock::now();
    PressCalculate(panel);
    RunUntilResult(result);
    run.seconds = Seconds(Clock::now() - start);
    if (meterStalls)
        run.stallMs = stalls.WorstMs();
    run.peakMiB = PeakRssMiB();
    run.digest = result->GetValue().ToStdString();
    CloseWindow(panel);
    Settle();
    return run;
}

// (b): the same hash over plain read() calls of the same piece size.
double RunReadLoop(const std::string& path, const std::string& algorithm, std::string* digestText)
{
    StartCold(path);
    const auto start = Clock::now();
    const int fd = OpenForReading(path);
    Digest digest(algorithm);
    std::vector<unsigned char> buffer(READ_CHUNK_SIZE);
    for (long n; (n = read(fd, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
        digest.Update(buffer.data(), static_cast<std::size_t>(n));
    *digestText = digest.Finish();
    close(fd);
    return Seconds(Clock::now() - start);
}

// The whole file in memory, for (d).
std::vector<unsigned char> LoadFile(const std::string& path)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
    const int fd = OpenForReading(path);
    std::size_t filled = 0;
    for (long n; filled < bytes.size() &&
                 (n = read(fd, bytes.data() + filled, static_cast<unsigned>(std::min<std::size_t>(bytes.size() - filled, 1 << 20)))) > 0;)
        filled += static_cast<std::size_t>(n);
    close(fd);
    bytes.resize(filled);
    return bytes;
}

// (d): the hash over bytes already in memory.
double RunInMemory(const std::vector<unsigned char>& bytes, const std::string& algorithm, std::string* digestText)
{
    const auto start = Clock::now();
    Digest digest(algorithm);
    for (std::size_t offset = 0; offset < bytes.size(); offset += READ_CHUNK_SIZE)
        digest.Update(bytes.data() + offset, std::min(READ_CHUNK_SIZE, bytes.size() - offset));
    *digestText = digest.Finish();
    return Seconds(Clock::now() - start);
}

// (c): the system's own tool, as a separate process (none on Windows).
double RunTool(const std::string& path, const std::string& algorithm)
{
#ifdef __WXMSW__
    (void)path;
    (void)algorithm;
    return 0;
#else
    const char* tool = algorithm == "MD5" ? "md5sum" : "sha1sum";
    StartCold(path);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execlp(tool, tool, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return Seconds(Clock::now() - start);
#endif
}

void MakeRandomFile(const std::string& path, long long size)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<unsigned long long> block(1 << 17);
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    for (long long written = 0; written < size; written += static_cast<long long>(block.size() * 8))
    {
        for (auto& word : block)
        {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            word = state;
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
}

void MakeSparseFile(const std::string& path, long long size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size)); // a hole: nothing written
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(size - 8);
    out.write("Korvelin", 8);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Row
{
    GuiRun gui;
    std::vector<double> guiSeconds; // every run of (a)
    double loop = 1e9;
    double tool = 1e9;
    double memory = 1e9;
    // The median of a/b over the pairs of runs made one right after the other: steadier than
    // the ratio of the bests where the machine's noise is as large as the difference.
    double medianRatio = 0;
};

// The best of several interleaved runs of (a), (b) and (c): the least disturbed by the rest of
// a shared machine. Each pair of (a) and (b) swaps its order with the one before, so that a
// drift of the machine or of the page cache weighs on both alike.
Row Measure(const std::string& path, const std::string& algorithm, int repetitions)
{
    Row row;
    row.gui.seconds = 1e9;
    std::vector<double> ratios;
    for (int i = 0; i < repetitions; ++i)
    {
        std::string loopDigest;
        double loop = 0;
        if (i % 2 == 1)
            loop = RunReadLoop(path, algorithm, &loopDigest);
        const GuiRun gui = RunInWindow(path, algorithm);
        if (i % 2 == 0)
            loop = RunReadLoop(path, algorithm, &loopDigest);
        ratios.push_back(gui.seconds / loop);
        row.loop = std::min(row.loop, loop);
        row.tool = std::min(row.tool, RunTool(path, algorithm));
        if (gui.digest != loopDigest)
            std::printf("  MISMATCH: window %s, read loop %s\n", gui.digest.c_str(), loopDigest.c_str());
        row.gui.peakMiB = std::max(row.gui.peakMiB, gui.peakMiB);
        row.gui.seconds = std::min(row.gui.seconds, gui.seconds);
        row.gui.digest = gui.digest;
        row.guiSeconds.push_back(gui.seconds);
    }
    row.gui.stallMs = RunInWindow(path, algorithm, true).stallMs;
    row.medianRatio = Median(ratios);
    return row;
}

// (d) for each algorithm's row of the file, best of the runs; made after every run of (a), so
// that the whole file in memory never counts in the peak memory of (a) (Windows cannot reset it).
void MeasureInMemory(const std::string& path, std::vector<std::pair<std::string, Row*>> rows, int repetitions)
{
    const std::vector<unsigned char> bytes = LoadFile(path);
    for (auto& [algorithm, row] : rows)
    {
        for (int i = 0; i < repetitions; ++i)
        {
            std::string digest;
            row->memory = std::min(row->memory, RunInMemory(bytes, algorithm, &digest));
            if (digest != row->gui.digest)
                std::printf("  MISMATCH: window %s, in memory %s\n", row->gui.digest.c_str(), digest.c_str());
        }
    }
}

void PrintRow(const char* file, const std::string& algorithm, const Row& r)
{
    std::printf("%-14s %-5s %8.3f %8.3f ", file, algorithm.c_str(), r.gui.seconds, r.loop);
    if (r.tool > 0)
        std::printf("%8.3f", r.tool);
    else
        std::printf("%8s", "-"); // no such tool on Windows
    std::printf(" %8.3f %7.3f", r.memory, r.gui.seconds / r.loop);
    if (r.tool > 0)
        std::printf(" %7.3f", r.gui.seconds / r.tool);
    else
        std::printf(" %7s", "-");
    std::printf(" %7.3f %9.3f %9.3f %9.1f %9.1f\n", r.gui.seconds / r.memory, Median(r.guiSeconds) / r.memory,
                r.medianRatio, r.gui.peakMiB, r.gui.stallMs);
}

// A small file, where the wait is mostly the window's own: the median of many runs of (a) and
// of (b), in milliseconds.
void PrintSmallFile(const std::string& path, int runs)
{
    std::vector<double> window, loop;
    std::string ignored;
    for (int i = 0; i < runs; ++i)
    {
        window.push_back(RunInWindow(path, "SHA1").seconds * 1000.0);
        loop.push_back(RunReadLoop(path, "SHA1", &ignored) * 1000.0);
    }
    std::printf("\n1 MiB, SHA1, median of %d: (a) window %.1f ms, (b) read loop %.1f ms\n", runs, Median(window),
                Median(loop));
}

// Closing the window while a calculation runs: from the close request until the window is gone.
double MeasureClose(const std::string& path)
{
    wxWindow* panel = OpenWindow(path, "MD5");
    bool progressed = false;
    panel->Bind(wxEVT_THREAD, [&progressed](wxThreadEvent& e) {
        progressed = true;
        e.Skip();
    });
    PressCalculate(panel);
    WaitFor([&progressed] { return progressed; }, 10s);

    const auto start = Clock::now();
    CloseWindow(panel);
    return Seconds(Clock::now() - start) * 1000.0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--startup")
        return MeasureStartUp(argv);
    std::string dir = std::filesystem::temp_directory_path().generic_string();
    int repetitions = 3;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--cold")
            g_cold = true;
        else if (option == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (option == "--repetitions" && i + 1 < argc)
            repetitions = std::max(1, std::atoi(argv[++i]));
    }

    wxApp::SetInstance(new BenchApp);
    int fakeArgc = 1;
    if (!wxEntryStart(fakeArgc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);

        const std::string oneGiB = dir + "/korvelin-bench-1GiB";
        const std::string fourGiB = dir + "/korvelin-bench-4GiB-sparse";
        std::printf("Preparing %s and %s...\n", oneGiB.c_str(), fourGiB.c_str());
        std::fflush(stdout);
        MakeRandomFile(oneGiB, 1LL << 30);
        MakeSparseFile(fourGiB, (4LL << 30) + 4097);
        std::string ignored;
        // Into the page cache, which for the sparse file means 4 GiB of zeroed pages.
        RunReadLoop(oneGiB, "SHA1", &ignored);
        RunReadLoop(fourGiB, "SHA1", &ignored);

        std::printf("\n%s\n", g_cold ? "Cold: each timed run of (a), (b) and (c) starts with the file out of the page cache."
                                     : "Cached: the files are in the page cache.");
        std::printf("\n(a) window: Calculate to digest shown; (b) 4096-byte read() loop, same hash; (c) md5sum/sha1sum;\n"
                    "(d) the same hash over the bytes already in memory. Best of %d interleaved runs of (a) and (b)\n"
                    "(%d for the sparse file), and of as many of (d); med a/d is the median of (a) over the best of\n"
                    "(d), med a/b the median of a/b over its pairs of runs; peak RSS is that of (a); the event-loop\n"
                    "stall comes from one more run of (a) with a 5 ms timer ticking\n\n",
                    repetitions, std::min(repetitions, 3));
        std::fflush(stdout);
        Row rows[2][2]; // [file][algorithm]
        const std::string algorithms[] = {"MD5", "SHA1"};
        for (int a = 0; a < 2; ++a)
        {
            rows[0][a] = Measure(oneGiB, algorithms[a], repetitions);
            rows[1][a] = Measure(fourGiB, algorithms[a], std::min(repetitions, 3));
        }
        MeasureInMemory(oneGiB, {{algorithms[0], &rows[0][0]}, {algorithms[1], &rows[0][1]}}, repetitions);
        MeasureInMemory(fourGiB, {{algorithms[0], &rows[1][0]}, {algorithms[1], &rows[1][1]}}, std::min(repetitions, 3));
        std::printf("%-14s %-5s %8s %8s %8s %8s %7s %7s %7s %9s %9s %9s %9s\n", "file", "algo", "(a) s", "(b) s",
                    "(c) s", "(d) s", "a/b", "a/c", "a/d", "med a/d", "med a/b", "peak MiB", "stall ms");
        for (int a = 0; a < 2; ++a)
        {
            PrintRow("1 GiB", algorithms[a], rows[0][a]);
            PrintRow("4 GiB sparse", algorithms[a], rows[1][a]);
        }
        std::fflush(stdout);

        const std::string oneMiB = dir + "/korvelin-bench-1MiB";
        MakeRandomFile(oneMiB, 1 << 20);
        PrintSmallFile(oneMiB, 15);
        std::remove(oneMiB.c_str());

        double worstClose = 0;
        for (int i = 0; i < 5; ++i)
            worstClose = std::max(worstClose, MeasureClose(oneGiB));
        std::printf("closing the window during a calculation (1 GiB, MD5), worst of 5: %.1f ms\n", worstClose);

        std::remove(oneGiB.c_str());
        std::remove(fourGiB.c_str());
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
