// Start-up cost of the program against two floors, measured side by side in
// one run: the programs take turns, each round starting with another, so a
// noisy machine slows all of them alike.  Time runs from fork to the
// "ready" line; peak memory is the child's maximum resident set.  The
// times are medians over the rounds; a time ratio is the median of the
// rounds' own ratios, a peak ratio that of the median peaks.  A round takes
// about a tenth of a second, so tens of them are needed for the ratios to
// hold to a hundredth.
//
// The floors: an empty Qt main window, the least any Qt Widgets program
// costs, and a window of the program's own kinds of widgets with as many
// rows as the program lists devices, the least a window like this one costs.
//
//   startup_bench [--short] <empty floor> <widgets floor> <harness> [rounds]
//
// --short runs one round, without the warm-up, to show that every variant
// still starts and shows its list; its figures mean nothing.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
    double Milliseconds = 0;
    long PeakKiB = 0;
};

// What a child wrote to stderr, for a failure's report.
std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

bool RunOnce(const std::vector<std::string>& command, Sample& sample, std::string& failure) {
    // Qt's start-up chatter would drown the table; it is kept for a failure.
    std::FILE* errors = std::tmpfile();
    int pipeFds[2];
    if (errors == nullptr || pipe(pipeFds) != 0) {
        failure = "no pipe or temporary file";
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        failure = "fork failed";
        return false;
    }
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const auto& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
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
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ready || !exited) {
        failure = (ready ? "ready, then " : "never ready, ") +
                  (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                     : "killed by signal " + std::to_string(WTERMSIG(status))) +
                  "; its stderr:\n" + ReadAll(errors);
    }
    std::fclose(errors);
    return ready && exited;
}

template <typename T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Variant {
    const char* Label;
    std::vector<std::string> Command;
    // Indexes into the variants: the floors this one is set against.
    int EmptyFloor = -1;
    int WidgetsFloor = -1;
    std::vector<double> Times;
    std::vector<long> Peaks;
};

} // namespace

int main(int argc, char* argv[]) {
    const bool shortRun = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    const int first = shortRun ? 2 : 1;
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: %s [--short] <empty floor> <widgets floor> <harness> [rounds]\n",
                     argv[0]);
        return 2;
    }
    const std::string emptyFloor = argv[first];
    const std::string widgetsFloor = argv[first + 1];
    const std::string harness = argv[first + 2];
    const int rounds = shortRun           ? 1
                       : argc - first > 3 ? std::max(1, std::atoi(argv[first + 3]))
                                          : 15;
    std::vector<Variant> variants = {
        {"empty Qt main window", {emptyFloor}, -1, -1, {}, {}},
        {"same widgets, 0 rows", {widgetsFloor, "0"}, -1, -1, {}, {}},
        {"same widgets, 16 rows", {widgetsFloor, "16"}, -1, -1, {}, {}},
        {"program, 0 devices", {harness, "0"}, 0, 1, {}, {}},
        {"program, 16 devices", {harness, "16"}, 0, 2, {}, {}},
    };
    const int count = static_cast<int>(variants.size());
    // One untimed round first, so the file cache is warm for everyone.
    for (int round = shortRun ? 0 : -1; round < rounds; ++round) {
        for (int turn = 0; turn < count; ++turn) {
            Variant& v = variants[static_cast<std::size_t>((turn + std::max(round, 0)) % count)];
            Sample sample;
            std::string failure;
            if (!RunOnce(v.Command, sample, failure)) {
                std::fprintf(stderr, "%s failed to start: %s\n", v.Label, failure.c_str());
                return 1;
            }
            if (round >= 0) {
                v.Times.push_back(sample.Milliseconds);
                v.Peaks.push_back(sample.PeakKiB);
            }
        }
    }
    std::printf("Start-up to the window shown with its list filled (median of %d, offscreen)%s:\n",
                rounds, shortRun ? ", a short run whose figures mean nothing" : "");
    std::printf("  %-24s %8s %9s   %-13s   %-13s\n", "", "time ms", "peak KiB", "/ empty window",
                "/ same widgets");
    std::printf("  %-24s %8s %9s   %6s %6s   %6s %6s\n", "", "", "", "time", "peak", "time",
                "peak");
    for (const Variant& v : variants) {
        const double time = Median(v.Times);
        const long peak = Median(v.Peaks);
        std::printf("  %-24s %8.1f %9ld", v.Label, time, peak);
        for (const int floor : {v.EmptyFloor, v.WidgetsFloor}) {
            if (floor < 0)
                continue;
            const Variant& f = variants[static_cast<std::size_t>(floor)];
            // Each round's own ratio, its two runs close together in time,
            // so that a slow spell of the machine's shows in both.
            std::vector<double> ratios;
            for (std::size_t r = 0; r < v.Times.size(); ++r)
                ratios.push_back(v.Times[r] / f.Times[r]);
            std::printf("   %6.2f %6.2f", Median(ratios),
                        static_cast<double>(peak) / static_cast<double>(Median(f.Peaks)));
        }
        std::printf("\n");
    }
    return 0;
}
