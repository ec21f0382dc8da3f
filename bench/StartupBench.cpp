// Start-up cost of the program against the floor of any Qt Widgets program,
// measured side by side in one run: the programs take turns, so a noisy
// machine slows both alike.  Time runs from fork to the "ready" line;
// peak memory is the child's maximum resident set.
//
//   startup_bench <floor> <harness> [rounds]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
    double Milliseconds = 0;
    long PeakKiB = 0;
};

bool RunOnce(const std::vector<std::string>& command, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // Qt's start-up chatter would drown the table.
        if (const int devNull = open("/dev/null", O_WRONLY); devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const auto& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    bool ready = false;
    for (ssize_t n; !ready && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
        ready = output.find("ready\n") != std::string::npos;
    }
    const auto readyAt = std::chrono::steady_clock::now();
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    sample.Milliseconds = std::chrono::duration<double, std::milli>(readyAt - start).count();
    sample.PeakKiB = usage.ru_maxrss;
    return ready && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <floor> <harness> [rounds]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    struct Variant {
        const char* Label;
        std::vector<std::string> Command;
        std::vector<double> Times;
        std::vector<long> Peaks;
    };
    std::vector<Variant> variants = {
        {"empty Qt main window (floor)", {argv[1]}, {}, {}},
        {"program, 0 devices", {argv[2], "0"}, {}, {}},
        {"program, 16 devices", {argv[2], "16"}, {}, {}},
    };
    // One untimed round first, so the file cache is warm for everyone.
    for (int round = -1; round < rounds; ++round) {
        for (Variant& v : variants) {
            Sample sample;
            if (!RunOnce(v.Command, sample)) {
                std::fprintf(stderr, "%s failed to start\n", v.Label);
                return 1;
            }
            if (round >= 0) {
                v.Times.push_back(sample.Milliseconds);
                v.Peaks.push_back(sample.PeakKiB);
            }
        }
    }
    const double floorTime = Median(variants[0].Times);
    const double floorPeak = static_cast<double>(Median(variants[0].Peaks));
    std::printf("Start-up to the window shown with its list filled (median of %d, offscreen):\n",
                rounds);
    std::printf("  %-30s %9s %7s %11s %7s\n", "", "time ms", "ratio", "peak KiB", "ratio");
    for (const Variant& v : variants) {
        const double time = Median(v.Times);
        const long peak = Median(v.Peaks);
        std::printf("  %-30s %9.1f %7.2f %11ld %7.2f\n", v.Label, time, time / floorTime, peak,
                    static_cast<double>(peak) / floorPeak);
    }
    return 0;
}
