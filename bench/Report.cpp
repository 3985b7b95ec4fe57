/*
 * Reduces the timed runs to medians and spreads and prints them as one table. Figures::Add lets in
 * only runs that were made, and the statistics are computed anew from the stored runs at each
 * call. An empty set gives -1 rather than an error, and PrintMediaTable relies on this to tell a
 * missing measurement from a time.
 */
#include "bench/Report.h"

#include <algorithm>
#include <cstdio>

namespace
{
template <typename Field>
std::vector<double> Values(const std::vector<Run>& runs, Field field)
{
    std::vector<double> values;
    for (const Run& run : runs)
        values.push_back(field(run));
    return values;
}
} // namespace

double Median(std::vector<double> values)
{
    // Must come before the middle is taken: with no values, middle - 1 would wrap around.
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count takes the mean of the middle pair: 1, 2, 4 and 10 give 3.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Figures::Add(const Run& run)
{
    // A run that failed keeps its initial -1 and is dropped here, so that it cannot pass for the
    // fastest.
    if (run.seconds >= 0)
        m_runs.push_back(run);
}

double Figures::Median() const
{
    // The leading colons reach the free function, which the member of the same name hides.
    return ::Median(Values(m_runs, [](const Run& r) { return r.seconds; }));
}

double Figures::Fastest() const
{
    const auto seconds = Values(m_runs, [](const Run& r) { return r.seconds; });
    return seconds.empty() ? -1 : *std::min_element(seconds.begin(), seconds.end());
}

double Figures::Slowest() const
{
    const auto seconds = Values(m_runs, [](const Run& r) { return r.seconds; });
    return seconds.empty() ? -1 : *std::max_element(seconds.begin(), seconds.end());
}

double Figures::MedianUser() const
{
    // User and system medians are taken separately, so the two printed as a sum may come from
    // different runs.
    return ::Median(Values(m_runs, [](const Run& r) { return r.cpu.user; }));
}

double Figures::MedianSystem() const
{
    return ::Median(Values(m_runs, [](const Run& r) { return r.cpu.system; }));
}

void PrintMediaTable(const std::vector<MediumFigures>& media, int runs)
{
    std::printf("\nMedians of %d interleaved runs, in seconds (fastest-slowest). The limit is max(medium, hash):\n"
                "the medium alone (a cold file read past the page cache with O_DIRECT, a cached one read by\n"
                "Korvelin's readers with no hash) and the same hash over the bytes in memory. CPU: the run's\n"
                "processor time, user+system, medians.\n\n",
                runs);
    std::printf("%-17s %-5s %6s %21s %7s %7s %7s %7s %21s %7s %7s %11s %11s\n", "medium", "algo", "MiB", "Korvelin",
                "medium", "hash", "limit", "K/lim", "peer", "P/lim", "K/P", "K cpu", "P cpu");
    for (const MediumFigures& m : media)
    {
        // Negative where the medium alone was not measured. The maximum below then falls to the
        // hash time, and the column shows a dash.
        const double medium = m.direct.Median();
        for (const AlgorithmFigures& a : m.algorithms)
        {
            if (a.korvelin.Empty())
                continue;
            const double hash = a.memory.Median();
            // Reading and hashing can overlap, so the slower of the two bounds the run: a medium
            // of 2.0 s and a hash of 1.5 s give 2.0, and a run of 2.1 s prints as 1.050.
            const double limit = std::max(medium, hash);
            char korvelin[64], peer[64], korvelinCpu[32], peerCpu[32];
            std::snprintf(korvelin, sizeof korvelin, "%.3f (%.3f-%.3f)", a.korvelin.Median(), a.korvelin.Fastest(),
                          a.korvelin.Slowest());
            std::snprintf(korvelinCpu, sizeof korvelinCpu, "%.2f+%.2f", a.korvelin.MedianUser(), a.korvelin.MedianSystem());
            if (a.peer.Empty())
                std::snprintf(peer, sizeof peer, "-"), std::snprintf(peerCpu, sizeof peerCpu, "-");
            else
            {
                std::snprintf(peer, sizeof peer, "%.3f (%.3f-%.3f)", a.peer.Median(), a.peer.Fastest(), a.peer.Slowest());
                std::snprintf(peerCpu, sizeof peerCpu, "%.2f+%.2f", a.peer.MedianUser(), a.peer.MedianSystem());
            }
            char mediumText[16] = "-", peerRatio[16] = "-", versus[16] = "-";
            if (medium >= 0)
                std::snprintf(mediumText, sizeof mediumText, "%.3f", medium);
            if (!a.peer.Empty())
            {
                std::snprintf(peerRatio, sizeof peerRatio, "%.3f", a.peer.Median() / limit);
                // Below 1 where Korvelin was faster than the peer.
                std::snprintf(versus, sizeof versus, "%.3f", a.korvelin.Median() / a.peer.Median());
            }
            // The widths repeat those of the heading above and must change with them; the shift by
            // 20 turns bytes into MiB.
            std::printf("%-17s %-5s %6lld %21s %7s %7.3f %7.3f %7.3f %21s %7s %7s %11s %11s\n", m.name.c_str(),
                        a.algorithm.c_str(), m.size >> 20, korvelin, mediumText, hash, limit,
                        a.korvelin.Median() / limit, peer, peerRatio, versus, korvelinCpu, peerCpu);
        }
    }
    std::fflush(stdout);
}
