// Cost of a scan against the bare D2XX calls it makes, on the same
// simulated bus, so the ratio is the core's own overhead.  And the calls
// on the vendor's device info list that a scan (F5) and a rewrite through
// its port cycle and return (F9) make on a view of the vendor's library
// over the same bus, which tells each device's place by that list.

#include "device/backends/DemoBus.h"
#include "device/rewrite/RewriteFlow.h"
#include "device/scan/DeviceScan.h"
#include "tests/device/LibraryView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::unique_ptr<SimulatedBus> MakeBus(int devices) {
    auto bus = std::make_unique<SimulatedBus>();
    for (int i = 0; i < devices; ++i) {
        const std::uint16_t pid = i % 3 == 2 ? 0x6001 : 0xE378; // a third of them foreign
        bus->Add(MakeSimulatedDevice(0x0403, pid, "Korvel", "Korvel K-Link USB",
                                     std::string("KV\x12\x34"
                                                 "A\x23\x45\x67",
                                                 8)));
    }
    return bus;
}

void BM_ScanDevices(benchmark::State& state) {
    auto bus = MakeBus(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ScanResult result = ScanDevices(*bus);
        benchmark::DoNotOptimize(result);
        bus->ClearCalls();
    }
}

// The calls ScanDevices makes, with nothing of its own around them.
void BM_BareCalls(benchmark::State& state) {
    auto bus = MakeBus(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DWORD count = 0;
        bus->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
        for (DWORD i = 0; i < count; ++i) {
            FT_PROGRAM_DATA data;
            ProgramDataBuffers buffers;
            PrepareProgramData(data, buffers);
            SetProgramDataHeader(data);
            FT_HANDLE handle = nullptr;
            if (bus->FT_Open(static_cast<int>(i), &handle) != FT_OK)
                continue;
            bus->FT_EE_Read(handle, &data);
            benchmark::DoNotOptimize(buffers);
            bus->FT_Close(handle);
        }
        bus->ClearCalls();
    }
}

// Calls of `name` on the bus since its calls were cleared.
double CallsOf(const SimulatedBus& bus, const char* name) {
    return static_cast<double>(
        std::count_if(bus.Calls().begin(), bus.Calls().end(),
                      [&](const SimulatedBus::Call& call) { return call.Name == name; }));
}

// F5 on the vendor's library with its device info list, each scan's calls
// on that list counted.
void BM_LibraryScan(benchmark::State& state) {
    auto bus = MakeBus(static_cast<int>(state.range(0)));
    LibraryView library(*bus, true);
    double lists = 0, details = 0;
    for (auto _ : state) {
        ScanResult result = ScanDevices(library);
        benchmark::DoNotOptimize(result);
        lists += CallsOf(*bus, "FT_CreateDeviceInfoList");
        details += CallsOf(*bus, "FT_GetDeviceInfoDetail");
        bus->ClearCalls();
    }
    state.counters["info_lists_per_scan"] =
        benchmark::Counter(lists, benchmark::Counter::kAvgIterations);
    state.counters["info_details_per_scan"] =
        benchmark::Counter(details, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ScanDevices)->Arg(1)->Arg(16)->Arg(127);
BENCHMARK(BM_BareCalls)->Arg(1)->Arg(16)->Arg(127);
BENCHMARK(BM_LibraryScan)->Arg(1)->Arg(10)->Arg(127);

class NoSteps : public FlowSteps {
public:
    void Rewriting(const DeviceEntry&) override {}
    void Reconnecting(const DeviceEntry&) override {}
};

class NoMessages : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

class NoWait : public ReturnWait {
public:
    bool Wait(std::int64_t) override { return true; }
    bool Pause(std::int64_t) override { return true; }
};

// The info list calls of F5 over `devices` and of F9 on the first family
// device among them, on a view of the vendor's library.
void PrintLibraryCalls(int devices) {
    auto bus = MakeBus(devices);
    LibraryView library(*bus, true);
    const ScanResult listed = ScanDevices(library);
    const double scanLists = CallsOf(*bus, "FT_CreateDeviceInfoList");
    const double scanDetails = CallsOf(*bus, "FT_GetDeviceInfoDetail");
    bus->ClearCalls();
    NoWait wait;
    NoSteps steps;
    NoMessages messages;
    RewriteFlow flow(library, &wait);
    // Back at its port at once: taken as back at the first look.
    flow.SetSettleMs(0);
    const FlowResult result = flow.Run(listed.Entries.front(), listed, messages, steps, {});
    std::printf("  %3d devices: F5 %4.0f lists, %5.0f details; F9 %4.0f lists, %5.0f details%s\n",
                devices, scanLists, scanDetails, CallsOf(*bus, "FT_CreateDeviceInfoList"),
                CallsOf(*bus, "FT_GetDeviceInfoDetail"),
                result.Failed() ? " (the rewrite failed)" : "");
}

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark; without, the single run.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        if (auto it = medians.find(name); it != medians.end())
            return it->second;
        auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nScanDevices / bare D2XX calls (same bus, same run):\n");
    for (const char* n : {"1", "16", "127"}) {
        const double scan = reporter.Time(std::string("BM_ScanDevices/") + n);
        const double bare = reporter.Time(std::string("BM_BareCalls/") + n);
        if (scan > 0 && bare > 0)
            std::printf("  %3s devices: %.2f\n", n, scan / bare);
    }
    std::printf("\nCalls on the vendor's device info list (FT_CreateDeviceInfoList, "
                "FT_GetDeviceInfoDetail), a third of the devices another maker's:\n");
    for (const int n : {1, 10, 127})
        PrintLibraryCalls(n);
    benchmark::Shutdown();
    return 0;
}
