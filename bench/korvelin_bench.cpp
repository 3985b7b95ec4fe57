// Prints how long a user waits for a digest, beside the limit that the work underneath sets
// and beside the system's own tools, on every medium asked for (Media.cpp makes them, Runs.cpp
// times them, Report.cpp prints the figures):
//   Korvelin: the whole path in the real window, Calculate pressed -> the digest in the result
//             box, with the worker posting to the main thread's event loop;
//   the limit: the slower of the medium alone (a cold file read past the page cache, a cached
//             one read by the worker's own readers with no hash) and the same Crypto++ hash
//             over the file's bytes already in memory, in the same 4096-byte pieces;
//   the peers: md5sum and sha1sum.
// First the peak resident memory for the file and for a 4 GiB sparse file; after the media the
// longest stall of the main thread's event loop while hashing, the wait for the digest of a
// 1 MiB file, and how long closing the window during a calculation takes. With --startup, only how long the program
// takes to start in the language of LANG. Needs a display (scripts/bench.sh provides one).
// With --unleased, last, what the check for writers costs where no lease is granted: in each
// folder named, Korvelin on a file of its own user's (leased) and on the same bytes in a file of
// another user's (not leased), side by side, cached and, on a disk, cold. With --make, only
// writes the benchmark's file of that size there, for such folders.
//   korvelin_bench [--dir FOLDER] [--runs N] [--size MIB] [--media cached,disk,2000,500,100]
//                  [--unleased NAME=FOLDER[:cold],...]
//   korvelin_bench --make PATH MIB
// A medium is "cached" or "disk" (the machine's disk, the file in or out of the page cache) or
// a model disk of so many MB/s (cold; Linux only, as is every cold medium).

#include "app/Language.h"
#include "app/MainFrame.h"
#include "bench/Media.h"
#include "bench/Report.h"
#include "bench/Runs.h"
#include "tests/EventLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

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

const char* const kAlgorithms[] = {"MD5", "SHA1"};

void Check(const char* what, const Run& run, const std::string& expected)
{
    if (run.seconds >= 0 && run.digest != expected)
        std::printf("  MISMATCH: %s gave %s, the bytes in memory %s\n", what, run.digest.c_str(), expected.c_str());
}

// The runs on one medium, interleaved: each round runs Korvelin, the peer and the hash alone
// over the medium's bytes in memory (which also gives the reference digest) for both
// algorithms and the medium alone, starting one further along each time,
// so that a drift of the machine weighs on all alike.
void MeasureMedium(const Medium& medium, const std::vector<unsigned char>& bytes, int runs, MediumFigures& figures)
{
    std::vector<std::function<void()>> jobs;
    for (int a = 0; a < 2; ++a)
    {
        AlgorithmFigures& f = figures.algorithms[a];
        jobs.push_back([&medium, &f] { f.korvelin.Add(RunInWindow(medium.path, f.algorithm, medium.cold)); });
        jobs.push_back([&medium, &f] { f.peer.Add(RunPeer(medium.path, f.algorithm, medium.cold)); });
        jobs.push_back([&medium, &bytes, &f] {
            const Run run = RunInMemory(bytes.data(), static_cast<std::size_t>(medium.size), f.algorithm);
            f.reference = run.digest;
            f.memory.Add(run);
        });
    }
    if (medium.cold)
        jobs.push_back([&medium, &figures] { figures.direct.Add(RunDirect(medium.path)); });
    else
        jobs.push_back([&medium, &figures] { figures.direct.Add(RunReadAlone(medium.path)); });
    for (int i = 0; i < runs; ++i)
        for (std::size_t j = 0; j < jobs.size(); ++j)
            jobs[(i + j) % jobs.size()]();
}

std::vector<std::string> Split(const std::string& text, char separator = ',')
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// Where no lease is granted, on each of the folders (NAME=FOLDER, ":cold" where it is a disk's):
// Korvelin on the folder's file "own", which it may lease, and on "others", another user's with
// the same bytes, interleaved, starting one further along each round.
void MeasureUnleased(const std::string& folders, int runs)
{
    std::printf("\nWhere no lease is granted (the file \"others\" another user's, \"own\" Korvelin's own user's), "
                "%d interleaved runs, medians (fastest-slowest):\n",
                runs);
    std::printf("| file system | reads | algorithm | own file, s | another user's, s | another user's / own |\n"
                "|---|---|---|---|---|---|\n");
    for (const std::string& entry : Split(folders))
    {
        const auto equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = entry.substr(0, equals);
        std::vector<std::string> parts = Split(entry.substr(equals + 1), ':');
        const bool disk = parts.size() > 1 && parts[1] == "cold";
        const std::string own = parts[0] + "/own", others = parts[0] + "/others";
        for (const bool cold : {false, true})
        {
            if (cold && !disk)
                continue;
            for (const char* algorithm : kAlgorithms)
            {
                Figures ownFigures, othersFigures;
                std::string ownDigest, othersDigest;
                for (int i = 0; i < runs; ++i)
                {
                    for (int j = 0; j < 2; ++j)
                    {
                        if ((i + j) % 2 == 0)
                        {
                            const Run run = RunInWindow(own, algorithm, cold);
                            ownDigest = run.digest;
                            ownFigures.Add(run);
                        }
                        else
                        {
                            const Run run = RunInWindow(others, algorithm, cold);
                            othersDigest = run.digest;
                            othersFigures.Add(run);
                        }
                    }
                }
                std::printf("| %s | %s | %s | %.3f (%.3f-%.3f) | %.3f (%.3f-%.3f) | %.3f |%s\n", name.c_str(),
                            cold ? "cold" : "cached", algorithm, ownFigures.Median(), ownFigures.Fastest(),
                            ownFigures.Slowest(), othersFigures.Median(), othersFigures.Fastest(),
                            othersFigures.Slowest(), othersFigures.Median() / ownFigures.Median(),
                            ownDigest == othersDigest && !ownDigest.empty() ? "" : "  MISMATCH of the digests");
                std::fflush(stdout);
            }
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--startup")
        return MeasureStartUp(argv);
    if (argc == 4 && std::string(argv[1]) == "--make")
    {
        MakeRandomFile(argv[2], std::atoll(argv[3]) << 20);
        return 0;
    }
    std::string dir = std::filesystem::temp_directory_path().generic_string();
    int runs = 7;
    long long size = 2LL << 30;
    std::string media = "cached,disk,2000,500,100";
    std::string unleased;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--dir")
            dir = argv[i + 1];
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--size")
            size = std::max(1LL, std::atoll(argv[i + 1])) << 20;
        else if (option == "--media")
            media = argv[i + 1];
        else if (option == "--unleased")
            unleased = argv[i + 1];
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

        const std::string file = dir + "/korvelin-bench-file";
        const std::string sparse = dir + "/korvelin-bench-4GiB-sparse";
        std::printf("Preparing %s (%lld MiB) and %s...\n", file.c_str(), size >> 20, sparse.c_str());
        std::fflush(stdout);
        MakeRandomFile(file, size);
        MakeSparseFile(sparse, (4LL << 30) + 4097);

        std::vector<Medium> chosen = MakeMedia(Split(media), file, size);
        std::vector<MediumFigures> figures(chosen.size());
        for (std::size_t m = 0; m < chosen.size(); ++m)
        {
            figures[m].name = chosen[m].name;
            figures[m].size = chosen[m].size;
            figures[m].cold = chosen[m].cold;
            for (int a = 0; a < 2; ++a)
                figures[m].algorithms[a].algorithm = kAlgorithms[a];
        }
        // The peak memory first, before the file's bytes are held for the hash alone (Windows
        // cannot reset the peak).
        double peak = 0;
        double sparsePeak = 0;
        for (const char* algorithm : kAlgorithms)
        {
            peak = std::max(peak, RunInWindow(file, algorithm, false).peakMiB);
            sparsePeak = std::max(sparsePeak, RunInWindow(sparse, algorithm, false).peakMiB);
        }
        std::printf("peak resident memory of Korvelin: %.1f MiB for the %lld MiB file (cached), %.1f MiB for "
                    "the 4 GiB sparse file\n",
                    peak, size >> 20, sparsePeak);
        {
            const std::vector<unsigned char> bytes = LoadFile(file);
            for (std::size_t m = 0; m < chosen.size(); ++m)
            {
                std::printf("%s: %d runs...\n", chosen[m].name.c_str(), runs);
                std::fflush(stdout);
                if (!chosen[m].Mount(dir))
                    continue;
                MeasureMedium(chosen[m], bytes, runs, figures[m]);
                chosen[m].Unmount();
            }
        }

        // Stalls, a small file and the close, all cached.
        std::printf("longest stall of the event loop while hashing (the file, MD5): %.1f ms\n",
                    RunInWindow(file, "MD5", false, true).stallMs);

        const std::string oneMiB = dir + "/korvelin-bench-1MiB";
        MakeRandomFile(oneMiB, 1 << 20);
        std::vector<double> small;
        for (int i = 0; i < 15; ++i)
            small.push_back(RunInWindow(oneMiB, "SHA1", false).seconds * 1000.0);
        std::printf("1 MiB, SHA1, median of 15: %.1f ms from Calculate to the digest\n", Median(small));
        std::remove(oneMiB.c_str());

        double worstClose = 0;
        for (int i = 0; i < 5; ++i)
            worstClose = std::max(worstClose, MeasureClose(file));
        std::printf("closing the window during a calculation (MD5), worst of 5: %.1f ms\n", worstClose);

        for (const MediumFigures& f : figures)
            for (const AlgorithmFigures& a : f.algorithms)
            {
                for (const Run& run : a.korvelin.Runs())
                    Check("Korvelin", run, a.reference);
                for (const Run& run : a.peer.Runs())
                    Check("the peer", run, a.reference);
            }
        PrintMediaTable(figures, runs);
        if (!unleased.empty())
            MeasureUnleased(unleased, runs);

        std::remove(file.c_str());
        std::remove(sparse.c_str());
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
