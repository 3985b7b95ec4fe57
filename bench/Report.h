#pragma once

// What the benchmark prints: medians and spreads of the runs, and each medium's ratios.

#include "bench/Runs.h"

#include <string>
#include <vector>

// The runs of one kind on one medium.
class Figures
{
public:
    void Add(const Run& run);
    bool Empty() const { return m_runs.empty(); }
    double Median() const;
    double Fastest() const;
    double Slowest() const;
    double MedianUser() const;
    double MedianSystem() const;
    const std::vector<Run>& Runs() const { return m_runs; }

private:
    std::vector<Run> m_runs;
};

struct AlgorithmFigures
{
    std::string algorithm;
    Figures korvelin;
    Figures peer;   // md5sum or sha1sum
    Figures memory; // the hash over the bytes in memory
    std::string reference; // the digest of those bytes
};

struct MediumFigures
{
    std::string name;
    long long size = 0;
    bool cold = false;
    Figures direct; // the medium alone: read past the page cache if cold, with no hash if cached
    AlgorithmFigures algorithms[2];
};

double Median(std::vector<double> values);

// One line for each medium and algorithm: Korvelin's median with its spread, the limit
// max(medium, hash), Korvelin's ratio to it, the peer's median and ratio, and the processor time
// of each, user and system.
void PrintMediaTable(const std::vector<MediumFigures>& media, int runs);
