#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>

// How a benchmark program was asked to run:
//
//   <program> [--short] [rounds]
//
// A short run takes every path the full one takes, once, on the fewest
// devices and the shortest waits that still take it, so that a program that
// no longer starts or finishes shows within seconds; its figures mean
// nothing and nothing is judged by them.
struct BenchRun {
    bool Short = false;
    int Rounds = 1;

    static BenchRun Parse(int argc, char* argv[], int defaultRounds) {
        BenchRun run;
        int at = 1;
        if (at < argc && std::strcmp(argv[at], "--short") == 0) {
            run.Short = true;
            ++at;
        }
        run.Rounds = run.Short ? 1 : at < argc ? std::max(1, std::atoi(argv[at])) : defaultRounds;
        return run;
    }

    // The line under a short run's table.
    static constexpr const char* ShortNote = "  (a short run: its figures mean nothing)\n";
};
