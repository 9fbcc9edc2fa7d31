// How close libLumivar comes to the limit, measured side by side in one run:
// the zero-copy path against its own size, the packed path against memcpy,
// lookup against the registry's length, and a frame through the library
// against the same frame uploaded with glTexSubImage2D on the system's GLES.
// Ends with a table of the ratios. --smoke runs every benchmark once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host.h"
#include "lumivar.h"
#include "system_gl.h"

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

void zeroCopyRequireRelease(benchmark::State& state, int side) {
    quietHostPlatform();
    const int texture = createLumivar(side, side, GL_RGBA);  // side % 16 == 0: stride == width
    AllocationCount allocations(state);
    allocations.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(requireBufferByTexId(texture));
        releaseBufferByTexId(texture);
    }
    allocations.stop();
    deleteLumivar(texture);
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The packed path, with its baseline measured in the same iterations: each
// iteration times a require (the fill), its release (the write-back), and then
// a plain memcpy of the same byte count there and back between two heap
// blocks, as the require/release pair copies there and back. Interleaving
// keeps drift in this machine's speed out of the ratios.
void packedCopy(benchmark::State& state, Shape shape) {
    quietHostPlatform();
    const int texture = createLumivar(shape.width, shape.height, shape.format);  // width % 16 != 0
    std::vector<uint8_t> a(shape.bytes(), 1), b(shape.bytes(), 2);
    double fill = 0, writeBack = 0, plain = 0;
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
        memcpy(a.data(), b.data(), a.size());
        benchmark::ClobberMemory();
        const Clock::time_point t3 = Clock::now();
        fill += seconds(t0, t1);
        writeBack += seconds(t1, t2);
        plain += seconds(t2, t3) / 2;
        state.SetIterationTime(seconds(t0, t2));
    }
    const double bytes = static_cast<double>(shape.bytes()) * static_cast<double>(state.iterations());
    state.counters["fill_GBps"] = bytes / fill / 1e9;
    state.counters["writeback_GBps"] = bytes / writeBack / 1e9;
    state.counters["memcpy_GBps"] = bytes / plain / 1e9;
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

void lumivarFrame(benchmark::State& state, Shape shape) {
    quietHostPlatform();
    const int texture = createLumivar(shape.width, shape.height, GL_RGBA);
    int frame = 0;
    for (auto _ : state) {
        void* pixels = requireBufferByTexId(texture);
        memset(pixels, ++frame, shape.bytes());
        benchmark::ClobberMemory();
        releaseBufferByTexId(texture);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.bytes()));
    deleteLumivar(texture);
}

SystemGl& systemGl() {
    static SystemGl gl;
    static const bool opened = gl.open();
    if (!opened) gl.texSubImage2D = nullptr;
    return gl;
}

void uploadFrame(benchmark::State& state, Shape shape) {
    SystemGl& gl = systemGl();
    if (gl.texSubImage2D == nullptr) {
        state.SkipWithError("no system EGL/GLES 2 context (Mesa, surfaceless)");
        return;
    }
    GLuint texture = 0;
    gl.genTextures(1, &texture);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.texParameteri(GL_TEXTURE_2D, SystemGl::kTextureMinFilter, SystemGl::kNearest);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, shape.width, shape.height, 0, GL_RGBA, SystemGl::kUnsignedByte,
                  nullptr);
    std::vector<uint8_t> pixels(shape.bytes());
    int frame = 0;
    for (auto _ : state) {
        memset(pixels.data(), ++frame, pixels.size());
        gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, shape.width, shape.height, GL_RGBA, SystemGl::kUnsignedByte,
                         pixels.data());
        gl.finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.bytes()));
    state.SetLabel(reinterpret_cast<const char*>(gl.getString(SystemGl::kRenderer)));
    gl.deleteTextures(1, &texture);
}

// --- Registration and the table of ratios ---

const int kZeroCopySides[] = {64, 256, 1024, 4096};
const Shape kPackedShapes[] = {{1000, 1000, GL_RGBA}, {1918, 1080, GL_RGBA}, {1000, 1000, GL_RGB},
                               {1918, 1080, GL_RGB}};
const int kLookupCounts[] = {1, 16, 256, 1024, 4096};
const Shape kFrames[] = {{640, 480, GL_RGBA}, {1920, 1080, GL_RGBA}};

void registerAll(bool smoke) {
    std::vector<benchmark::internal::Benchmark*> all;
    for (int side : kZeroCopySides)
        all.push_back(benchmark::RegisterBenchmark(("ZeroCopy/" + std::to_string(side)).c_str(),
                                                   zeroCopyRequireRelease, side));
    for (const Shape& shape : kPackedShapes)
        all.push_back(
            benchmark::RegisterBenchmark(("Packed/" + shape.name()).c_str(), packedCopy, shape)->UseManualTime());
    for (int count : kLookupCounts)
        all.push_back(benchmark::RegisterBenchmark(("Lookup/" + std::to_string(count)).c_str(), lookupLastOf, count));
    for (const Shape& shape : kFrames) {
        all.push_back(benchmark::RegisterBenchmark(("UploadFrame/" + shape.name()).c_str(), uploadFrame, shape));
        all.push_back(benchmark::RegisterBenchmark(("LumivarFrame/" + shape.name()).c_str(), lumivarFrame, shape));
    }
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

void printRatios(const std::map<std::string, Result>& results, bool smoke) {
    const auto at = [&results](const std::string& name) {
        const auto found = results.find(name);
        return found == results.end() ? Result{} : found->second;
    };
    printf("\nlibLumivar ratios (%ld cores%s)\n", sysconf(_SC_NPROCESSORS_ONLN),
           smoke ? "; smoke run, one iteration each: not a measurement" : "");

    const double smallest = at("ZeroCopy/64").nanoseconds;
    const double largest = at("ZeroCopy/4096").nanoseconds;
    printf("  %-36s %8.1f ns at 64x64, %8.1f ns at 4096x4096: largest/smallest %.2f (goal < 1.5)\n",
           "zero-copy require+release", smallest, largest, smallest > 0 ? largest / smallest : 0);

    for (const Shape& shape : kPackedShapes) {
        const Result r = at("Packed/" + shape.name());
        const double plain = r.counter("memcpy_GBps");
        for (const char* kind : {"fill", "writeback"}) {
            const double mine = r.counter(std::string(kind) + "_GBps");
            const std::string label = std::string(kind) + " " + shape.name();
            printf("  %-36s %8.2f GB/s, memcpy %6.2f GB/s: ratio %.2f (goal >= 0.9), %.0f allocations\n",
                   label.c_str(), mine, plain, plain > 0 ? mine / plain : 0, r.counter("allocs"));
        }
    }

    const double one = at("Lookup/1").nanoseconds;
    const int most = kLookupCounts[sizeof kLookupCounts / sizeof kLookupCounts[0] - 1];
    const double many = at("Lookup/" + std::to_string(most)).nanoseconds;
    // Require and release each walk the registry: two walks per iteration.
    printf("  %-36s %8.1f ns with 1 texture, %8.1f ns with %d: %.2f ns per record walked (goal < 10)\n",
           "lookup of the last-created texture", one, many, most, (many - one) / (2.0 * (most - 1)));

    for (const Shape& shape : kFrames) {
        const Result upload = at("UploadFrame/" + shape.name());
        const Result lumivar = at("LumivarFrame/" + shape.name());
        const std::string label = "frame " + shape.name();
        printf("  %-36s upload %9.1f us, libLumivar %9.1f us: upload/libLumivar %.2f\n", label.c_str(),
               upload.nanoseconds / 1e3, lumivar.nanoseconds / 1e3,
               lumivar.nanoseconds > 0 ? upload.nanoseconds / lumivar.nanoseconds : 0);
    }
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
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter.results, smoke);
    return 0;
}
