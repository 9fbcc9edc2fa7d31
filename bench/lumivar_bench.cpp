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

// The fill on require (fillNotWriteBack) or the write-back on release, timed alone.
void packedCopy(benchmark::State& state, Shape shape, bool fillNotWriteBack) {
    quietHostPlatform();
    const int texture = createLumivar(shape.width, shape.height, shape.format);  // width % 16 != 0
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
        state.SetIterationTime(fillNotWriteBack ? seconds(t0, t1) : seconds(t1, t2));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.bytes()));
    deleteLumivar(texture);
}

void plainMemcpy(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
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
    for (const Shape& shape : kPackedShapes) {
        all.push_back(benchmark::RegisterBenchmark(("Fill/" + shape.name()).c_str(), packedCopy, shape, true)
                          ->UseManualTime());
        all.push_back(
            benchmark::RegisterBenchmark(("WriteBack/" + shape.name()).c_str(), packedCopy, shape, false)
                ->UseManualTime());
        all.push_back(benchmark::RegisterBenchmark(("Memcpy/" + shape.name()).c_str(), plainMemcpy, shape.bytes()));
    }
    for (int count : kLookupCounts)
        all.push_back(benchmark::RegisterBenchmark(("Lookup/" + std::to_string(count)).c_str(), lookupLastOf, count));
    for (const Shape& shape : kFrames) {
        all.push_back(benchmark::RegisterBenchmark(("UploadFrame/" + shape.name()).c_str(), uploadFrame, shape));
        all.push_back(benchmark::RegisterBenchmark(("LumivarFrame/" + shape.name()).c_str(), lumivarFrame, shape));
    }
    for (benchmark::internal::Benchmark* b : all) {
        b->Unit(benchmark::kNanosecond);
        if (smoke) b->Iterations(1);
    }
}

struct Result {
    double nanoseconds = 0;     // per iteration
    double bytesPerSecond = 0;
    double allocations = 0;     // per iteration
};

// The console output as usual, and every result kept for the table.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            Result& result = results[run.run_name.function_name];
            result.nanoseconds = run.GetAdjustedRealTime();
            const auto counter = [&run](const char* name) {
                const auto found = run.counters.find(name);
                return found == run.counters.end() ? 0.0 : found->second.value;
            };
            result.bytesPerSecond = counter("bytes_per_second");
            result.allocations = counter("allocs");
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
        const Result memcpyResult = at("Memcpy/" + shape.name());
        for (const char* kind : {"Fill", "WriteBack"}) {
            const Result r = at(std::string(kind) + "/" + shape.name());
            const std::string label = std::string(kind) + " " + shape.name();
            printf("  %-36s %8.2f GB/s, memcpy %6.2f GB/s: ratio %.2f (goal >= 0.9), %.0f allocations\n",
                   label.c_str(), r.bytesPerSecond / 1e9, memcpyResult.bytesPerSecond / 1e9,
                   memcpyResult.bytesPerSecond > 0 ? r.bytesPerSecond / memcpyResult.bytesPerSecond : 0,
                   r.allocations);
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
