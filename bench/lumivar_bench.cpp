// How close libLumivar comes to the limit, each side measured against its
// baseline in the same iterations: the zero-copy path against the caller's
// own write into a heap block, the packed path's fill and write-back each
// against a memcpy in the same cache state, lookup against the registry's
// length, all on the host model. Ends with a table of the ratios. Frames on
// the real driver are frame_bench.cpp's. --smoke runs every benchmark once and prints no figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host.h"
#include "lumivar.h"

// Counts heap allocations while a benchmark's measured calls run.
extern "C" void* __libc_malloc(size_t size);
namespace {
bool gCountAllocations = false;
long gAllocations = 0;
}  // namespace
extern "C" void* malloc(size_t size) {
    if (gCountAllocations) ++gAllocations;
    return __libc_malloc(size);
}

namespace {

using Clock = std::chrono::steady_clock;

void quietHostPlatform() {
    host::reset();
    host::setTracing(false);
    host::setLogEcho(false);
    host::setPageProtection(false);
    host::makeContextCurrent(true);
}

struct Shape {
    int width;
    int height;
    int format;
    size_t bytes() const { return static_cast<size_t>(width) * height * (format == GL_RGB ? 3 : 4); }
    std::string name() const {
        return std::string(format == GL_RGB ? "RGB/" : "RGBA/") + std::to_string(width) + "x" +
               std::to_string(height);
    }
};

// Counts the allocations of the measured calls, and reports them per iteration.
class AllocationCount {
public:
    explicit AllocationCount(benchmark::State& state) : state_(state) { gAllocations = 0; }
    void start() { gCountAllocations = true; }
    void stop() { gCountAllocations = false; }
    ~AllocationCount() {
        state_.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations),
                                                       benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
};

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// What a caller writes into a frame: every byte the same (memset, an upper
// bound on speed), or a pattern computed per pixel, row by row.
enum class Writer { memset, pattern };

void writeFrame(Writer writer, uint8_t* pixels, const Shape& shape, int frame) {
    if (writer == Writer::memset) {
        memset(pixels, frame, shape.bytes());
    } else {
        const size_t bpp = shape.format == GL_RGB ? 3 : 4;
        for (int y = 0; y < shape.height; ++y) {
            uint8_t* row = pixels + static_cast<size_t>(y) * shape.width * bpp;
            for (int x = 0; x < shape.width; ++x)
                for (size_t c = 0; c < bpp; ++c) row[x * bpp + c] = static_cast<uint8_t>(x * 7 + y * 13 + c * 61 + frame);
        }
    }
    benchmark::ClobberMemory();
}

// The zero-copy path (stride == width) against the caller's own write, in the
// same iterations: require + write the frame + release, then the same write
// into a heap block. Reports the ratio of the two per iteration (its median).
void zeroCopyFrame(benchmark::State& state, int side) {
    quietHostPlatform();
    const Shape shape{side, side, GL_RGBA};  // side % 16 == 0: stride == width
    const int texture = createLumivar(side, side, GL_RGBA);
    std::vector<uint8_t> own(shape.bytes());
    std::vector<double> ratios;
    double library = 0;
    AllocationCount allocations(state);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        allocations.start();
        const Clock::time_point t0 = Clock::now();
        auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
        writeFrame(Writer::memset, pixels, shape, frame);
        releaseBufferByTexId(texture);
        const Clock::time_point t1 = Clock::now();
        allocations.stop();
        writeFrame(Writer::memset, own.data(), shape, frame);
        const Clock::time_point t2 = Clock::now();
        ratios.push_back(seconds(t0, t1) / seconds(t1, t2));
        library += seconds(t0, t1);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["ratio"] = median(ratios);
    state.counters["library_us"] = library / static_cast<double>(state.iterations()) * 1e6;
    deleteLumivar(texture);
}

// The packed path, each copy against a memcpy of the same bytes in the same
// cache state, in the same iterations. An iteration runs: the fill (require:
// buffer -> packed block), the write-back (release: packed -> buffer), then
// memcpy A -> B and memcpy B -> A between two heap blocks. The fill and the
// first memcpy each find their two blocks last touched three copies earlier;
// the write-back and the second memcpy each copy back what the copy just
// before them wrote. So the fill is compared with the first memcpy and the
// write-back with the second, and each ratio is taken per iteration.
void packedCopy(benchmark::State& state, Shape shape) {
    quietHostPlatform();
    const int texture = createLumivar(shape.width, shape.height, shape.format);  // width % 16 != 0
    std::vector<uint8_t> a(shape.bytes(), 1), b(shape.bytes(), 2);
    std::vector<double> fillRatios, writeBackRatios;
    double fill = 0, writeBack = 0;
    AllocationCount allocations(state);
    for (auto _ : state) {
        allocations.start();
        const Clock::time_point t0 = Clock::now();
        void* pixels = requireBufferByTexId(texture);
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(pixels);
        releaseBufferByTexId(texture);
        const Clock::time_point t2 = Clock::now();
        allocations.stop();
        memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
        const Clock::time_point t3 = Clock::now();
        memcpy(a.data(), b.data(), a.size());
        benchmark::ClobberMemory();
        const Clock::time_point t4 = Clock::now();
        fill += seconds(t0, t1);
        writeBack += seconds(t1, t2);
        // memcpy's speed over the library's: at or below 1 means no slower.
        fillRatios.push_back(seconds(t2, t3) / seconds(t0, t1));
        writeBackRatios.push_back(seconds(t3, t4) / seconds(t1, t2));
        state.SetIterationTime(seconds(t0, t2));
    }
    const double bytes = static_cast<double>(shape.bytes()) * static_cast<double>(state.iterations());
    state.counters["fill_GBps"] = bytes / fill / 1e9;
    state.counters["writeback_GBps"] = bytes / writeBack / 1e9;
    state.counters["fill_ratio"] = median(fillRatios);
    state.counters["writeback_ratio"] = median(writeBackRatios);
    deleteLumivar(texture);
}

void lookupLastOf(benchmark::State& state, int liveTextures) {
    quietHostPlatform();
    std::vector<int> textures;
    for (int i = 0; i < liveTextures; ++i) textures.push_back(createLumivar(16, 1, GL_RGBA));
    const int last = textures.back();
    for (auto _ : state) {
        benchmark::DoNotOptimize(requireBufferByTexId(last));
        releaseBufferByTexId(last);
    }
    for (int texture : textures) deleteLumivar(texture);
}

// --- Registration and the table of ratios ---

const int kZeroCopySides[] = {64, 256, 1024, 4096};
const Shape kPackedShapes[] = {{1000, 1000, GL_RGBA}, {1918, 1080, GL_RGBA}, {1000, 1000, GL_RGB},
                               {1918, 1080, GL_RGB}};
const int kLookupCounts[] = {1, 16, 256, 1024, 4096};
void registerAll(bool smoke) {
    std::vector<benchmark::internal::Benchmark*> all;
    for (int side : kZeroCopySides)
        all.push_back(benchmark::RegisterBenchmark(("ZeroCopy/" + std::to_string(side)).c_str(), zeroCopyFrame, side)
                          ->UseManualTime());
    for (const Shape& shape : kPackedShapes)
        all.push_back(
            benchmark::RegisterBenchmark(("Packed/" + shape.name()).c_str(), packedCopy, shape)->UseManualTime());
    for (int count : kLookupCounts)
        all.push_back(benchmark::RegisterBenchmark(("Lookup/" + std::to_string(count)).c_str(), lookupLastOf, count));
    for (benchmark::internal::Benchmark* b : all) {
        b->Unit(benchmark::kNanosecond);
        if (smoke) b->Iterations(1);
        else b->MinWarmUpTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);  // the table reads medians
    }
}

struct Result {
    double nanoseconds = 0;  // per iteration
    std::map<std::string, double> counters;
    double counter(const std::string& name) const {
        const auto found = counters.find(name);
        return found == counters.end() ? 0.0 : found->second;
    }
};

// The console output as usual, and every result kept for the table.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions, only their median; without, the one run.
            const bool repeated = run.repetitions > 1;
            if (repeated != (run.run_type == Run::RT_Aggregate)) continue;
            if (repeated && run.aggregate_name != "median") continue;
            Result& result = results[run.run_name.function_name];
            result.nanoseconds = run.GetAdjustedRealTime();
            for (const auto& counter : run.counters) result.counters[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Result> results;
};

// A smoke run's output: which benchmarks ran, and any that failed; no figures.
class SmokeReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) printf("skipped %s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            else printf("ran %s\n", run.benchmark_name().c_str());
        }
    }
};

void printRatios(const std::map<std::string, Result>& results) {
    const auto at = [&results](const std::string& name) {
        const auto found = results.find(name);
        return found == results.end() ? Result{} : found->second;
    };
    printf("\nlibLumivar ratios, medians of per-iteration ratios (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));

    for (int side : kZeroCopySides) {
        const Result r = at("ZeroCopy/" + std::to_string(side));
        const std::string label = "zero-copy frame RGBA/" + std::to_string(side) + "x" + std::to_string(side);
        // At 16 KiB the fixed cost of lookup, lock and unlock still shows; the goal is for frames.
        const char* goal = side >= 256 ? "(goal <= 1.05)" : "(no goal: fixed cost of lookup and lock)";
        printf("  %-34s %9.1f us: library / own write %.2f %s, %.0f allocations\n", label.c_str(),
               r.counter("library_us"), r.counter("ratio"), goal, r.counter("allocs"));
    }

    for (const Shape& shape : kPackedShapes) {
        const Result r = at("Packed/" + shape.name());
        for (const char* kind : {"fill", "writeback"}) {
            const std::string label = std::string(kind) + " " + shape.name();
            printf("  %-34s %6.2f GB/s: memcpy / library, same cache state, %.2f (goal <= 1.1), %.0f allocations\n",
                   label.c_str(), r.counter(std::string(kind) + "_GBps"), r.counter(std::string(kind) + "_ratio"),
                   r.counter("allocs"));
        }
    }

    const double one = at("Lookup/1").nanoseconds;
    const int most = kLookupCounts[sizeof kLookupCounts / sizeof kLookupCounts[0] - 1];
    const double many = at("Lookup/" + std::to_string(most)).nanoseconds;
    // Require and release each walk the registry: two walks per iteration.
    printf("  %-34s %8.1f ns with 1 texture, %8.1f ns with %d: %.2f ns per record walked (goal < 10)\n",
           "lookup of the last-created texture", one, many, most, (many - one) / (2.0 * (most - 1)));

}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--smoke") == 0) smoke = true;
        else args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    registerAll(smoke);
    if (smoke) {
        SmokeReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        printf("smoke run: every benchmark ran once; one iteration measures nothing, so no figures\n");
        return 0;
    }
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter.results);
    return 0;
}
