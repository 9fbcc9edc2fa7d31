// How close libLumivar comes to the limit on the host model, each side
// measured against its baseline in the same iterations: the zero-copy path
// against the platform's own lock, write and unlock of the same buffer, the
// packed path's fill and write-back each against a memcpy in the same cache
// state, lookup at several registry lengths, and the model's page protection
// on against off. Ends with a table of ratios, all library time / baseline
// time. Frames on the real driver are frame_bench.cpp's. --smoke runs every
// benchmark once and prints no figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame_writer.h"
#include "host.h"
#include "lookup_rows.h"
#include "lumivar.h"
#include "ratio_report.h"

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

using bench::Clock;
using bench::seconds;
using bench::Writer;

void quietHostPlatform() {
    host::reset();
    host::setTracing(false);
    host::setLogEcho(false);
    host::setPageProtection(false);
    host::makeContextCurrent(true);
}

bool quietForLookup(benchmark::State&) {
    quietHostPlatform();
    return true;
}

android::GraphicBuffer* bufferOf(int texture) {
    return static_cast<android::GraphicBuffer*>(host::textureBuffer(static_cast<GLuint>(texture)));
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

std::vector<int> createTextures(size_t count, int width, int height, int format) {
    std::vector<int> textures;
    for (size_t i = 0; i < count; ++i) {
        const int texture = createLumivar(width, height, format);
        if (texture > 0) textures.push_back(texture);
    }
    return textures;
}

void deleteTextures(const std::vector<int>& textures) {
    for (int texture : textures) deleteLumivar(texture);
}

// --- Zero copy ---

// Buffers taken in turn. Three, so that the same buffer is not written on two
// iterations in a row.
constexpr size_t kRotation = 3;

enum ZeroCopyRole : size_t { kLibrary, kPlatform, kZeroCopyRoles };

double libraryFrame(int texture, Writer writer, int side, int frame, AllocationCount& allocations) {
    allocations.start();
    const Clock::time_point t0 = Clock::now();
    void* pixels = requireBufferByTexId(texture);
    bench::writeFrame(writer, pixels, side, side, frame);
    releaseBufferByTexId(texture);
    const Clock::time_point t1 = Clock::now();
    allocations.stop();
    return seconds(t0, t1);
}

// What the library's call replaces: the platform's own lock, the same write,
// and unlock, of the same buffer.
double platformFrame(android::GraphicBuffer& buffer, Writer writer, int side, int frame) {
    const Clock::time_point t0 = Clock::now();
    void* pixels = nullptr;
    buffer.lock(android::GraphicBuffer::USAGE_SW_WRITE_OFTEN, &pixels);
    bench::writeFrame(writer, pixels, side, side, frame);
    buffer.unlock();
    return seconds(t0, Clock::now());
}

// The zero-copy path (stride == width) against the platform doing the same
// without the library: require + write the frame + release of a texture,
// against lock + the same write + unlock of that texture's own buffer, in the
// same iteration, so that both sides write the same pages with the same code
// and the ratio is the library's own cost. The order alternates; the ratio is
// taken over each pair of iterations.
void zeroCopyFrame(benchmark::State& state, int side, Writer writer) {
    quietHostPlatform();
    const std::vector<int> textures = createTextures(kRotation, side, side, GL_RGBA);  // side % 16 == 0
    if (textures.size() != kRotation) {
        state.SkipWithError("createLumivar failed");
        deleteTextures(textures);
        return;
    }
    std::vector<android::GraphicBuffer*> buffers;
    for (int texture : textures)
        buffers.push_back(static_cast<android::GraphicBuffer*>(host::textureBuffer(static_cast<GLuint>(texture))));
    for (android::GraphicBuffer* buffer : buffers) platformFrame(*buffer, writer, side, 0);  // pages resident
    std::vector<double> ratios, libraryTimes;
    AllocationCount allocations(state);
    bench::Cycle cycle(kZeroCopyRoles);
    int iteration = 0;
    for (auto _ : state) {
        const size_t slot = static_cast<size_t>(iteration) % kRotation;
        for (size_t place = 0; place < kZeroCopyRoles; ++place) {
            const size_t which = cycle.sideAt(iteration, place);
            const double taken = which == kLibrary
                                     ? libraryFrame(textures[slot], writer, side, iteration, allocations)
                                     : platformFrame(*buffers[slot], writer, side, iteration);
            cycle.add(which, taken);
            if (which == kLibrary) {
                libraryTimes.push_back(taken);
                state.SetIterationTime(taken);
            }
        }
        ++iteration;
        if (cycle.ended()) ratios.push_back(cycle.sum(kLibrary) / cycle.sum(kPlatform));
    }
    state.counters["ratio"] = bench::median(ratios);
    state.counters["library_us"] = bench::median(libraryTimes) * 1e6;
    deleteTextures(textures);
}

// --- The packed path ---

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
    if (texture <= 0) {
        state.SkipWithError("createLumivar failed");
        return;
    }
    std::vector<uint8_t> a(shape.bytes(), 1), b(shape.bytes(), 2);
    std::vector<double> fillRatios, writeBackRatios, fillTimes, writeBackTimes;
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
        fillTimes.push_back(seconds(t0, t1));
        writeBackTimes.push_back(seconds(t1, t2));
        // The library's time over memcpy's: above 1 means the library is slower.
        fillRatios.push_back(seconds(t0, t1) / seconds(t2, t3));
        writeBackRatios.push_back(seconds(t1, t2) / seconds(t3, t4));
        state.SetIterationTime(seconds(t0, t2));
    }
    const double gigabytes = static_cast<double>(shape.bytes()) / 1e9;
    state.counters["fill_GBps"] = gigabytes / bench::median(fillTimes);
    state.counters["writeback_GBps"] = gigabytes / bench::median(writeBackTimes);
    state.counters["fill_ratio"] = bench::median(fillRatios);
    state.counters["writeback_ratio"] = bench::median(writeBackRatios);
    deleteLumivar(texture);
}

// --- Page protection ---

struct ProtectedFrame {
    double lockAndUnlock;  // require + release
    double whole;          // require + write + release
};

ProtectedFrame timeProtectedFrame(int texture, int frame) {
    const Clock::time_point t0 = Clock::now();
    void* pixels = requireBufferByTexId(texture);
    const Clock::time_point t1 = Clock::now();
    bench::writeFrame(Writer::memset, pixels, 1920, 1080, frame);
    const Clock::time_point t2 = Clock::now();
    releaseBufferByTexId(texture);
    const Clock::time_point t3 = Clock::now();
    return ProtectedFrame{seconds(t0, t1) + seconds(t2, t3), seconds(t0, t3)};
}

// The host model's lock and unlock with its page protection on (the CPU view
// PROT_NONE outside a lock, so every lock and unlock is an mprotect of the
// whole buffer) against off, which every other row uses: two 1920x1080 RGBA
// zero-copy textures, one allocated each way, in alternating order.
void pageProtection(benchmark::State& state) {
    quietHostPlatform();
    host::setPageProtection(true);
    const int guarded = createLumivar(1920, 1080, GL_RGBA);
    host::setPageProtection(false);
    const int open = createLumivar(1920, 1080, GL_RGBA);
    if (guarded <= 0 || open <= 0) {
        state.SkipWithError("createLumivar failed");
        deleteTextures({guarded, open});
        return;
    }
    timeProtectedFrame(guarded, 0);  // both buffers' pages resident before timing
    timeProtectedFrame(open, 0);
    std::vector<double> ratios, onTimes, offTimes;
    int iteration = 0;
    for (auto _ : state) {
        ProtectedFrame on{}, off{};
        if (iteration % 2 == 0) {
            on = timeProtectedFrame(guarded, iteration);
            off = timeProtectedFrame(open, iteration);
        } else {
            off = timeProtectedFrame(open, iteration);
            on = timeProtectedFrame(guarded, iteration);
        }
        ++iteration;
        ratios.push_back(on.whole / off.whole);
        onTimes.push_back(on.lockAndUnlock);
        offTimes.push_back(off.lockAndUnlock);
        state.SetIterationTime(on.whole);
    }
    state.counters["on_us"] = bench::median(onTimes) * 1e6;
    state.counters["off_us"] = bench::median(offTimes) * 1e6;
    state.counters["ratio"] = bench::median(ratios);
    deleteTextures({guarded, open});
}

// --- Registration and the table of ratios ---

const int kZeroCopySides[] = {64, 256, 1024, 4096};
const Writer kWriters[] = {Writer::memset, Writer::pattern};
const Shape kPackedShapes[] = {{1000, 1000, GL_RGBA}, {1918, 1080, GL_RGBA}, {1000, 1000, GL_RGB},
                               {1918, 1080, GL_RGB}};

std::string zeroCopyName(int side, Writer writer) {
    return "ZeroCopy/" + std::to_string(side) + "/" + bench::writerName(writer);
}

void registerAll(bool smoke) {
    std::vector<benchmark::internal::Benchmark*> all;
    for (int side : kZeroCopySides)
        for (Writer writer : kWriters)
            all.push_back(
                benchmark::RegisterBenchmark(zeroCopyName(side, writer).c_str(), zeroCopyFrame, side, writer)
                    ->UseManualTime());
    for (const Shape& shape : kPackedShapes)
        all.push_back(
            benchmark::RegisterBenchmark(("Packed/" + shape.name()).c_str(), packedCopy, shape)->UseManualTime());
    all.push_back(benchmark::RegisterBenchmark("PageProtection/1920x1080", pageProtection)->UseManualTime());
    for (benchmark::internal::Benchmark* b : all) {
        b->Unit(benchmark::kNanosecond);
        bench::repeat(b, smoke);
    }
    bench::LookupRows::registerRows({10, 1000, 10000}, quietForLookup, bufferOf, smoke);
}

constexpr int kLabelWidth = 30;  // the label column of every row below

void printZeroCopy(const bench::Results& results) {
    printf("\nzero copy (stride == width): require + write + release / the platform's lock + the same write +\n"
           "unlock of the same buffer, one writer for both\n");
    for (int side : kZeroCopySides) {
        for (Writer writer : kWriters) {
            const bench::Result r = results.at(zeroCopyName(side, writer));
            const std::string label = "RGBA/" + std::to_string(side) + "x" + std::to_string(side) + " " +
                                      bench::writerName(writer);
            if (r.skipped) {
                bench::printSkipped(kLabelWidth, label, r);
                continue;
            }
            const bench::Spread ratio = r.counter("ratio");
            printf("  %-30s %9.1f us  library / platform %s", label.c_str(), r.counter("library_us").median,
                   bench::formatSpread(ratio).c_str());
            // At 16 KiB the fixed cost of lookup and lock still shows; the goal is for frames.
            if (side >= 256)
                printf("  %s", bench::Goals::judge("zero copy " + label + ", library / platform", ratio, 1.05).c_str());
            else printf("  no goal: fixed cost of lookup and lock");
            printf(", %.0f allocations\n", r.counter("allocs").median);
        }
    }
}

void printPacked(const bench::Results& results) {
    printf("\npacked (stride != width): each copy / a memcpy of the same bytes in the same cache state\n");
    for (const Shape& shape : kPackedShapes) {
        const bench::Result r = results.at("Packed/" + shape.name());
        for (const std::string kind : {"fill", "writeback"}) {
            const std::string label = kind + " " + shape.name();
            if (r.skipped) {
                bench::printSkipped(kLabelWidth, label, r);
                continue;
            }
            const bench::Spread ratio = r.counter(kind + "_ratio");
            const std::string verdict = bench::Goals::judge("packed " + label + ", library / memcpy", ratio, 1.10);
            printf("  %-30s %6.2f GB/s  library / memcpy %s  %s, %.0f allocations\n", label.c_str(),
                   r.counter(kind + "_GBps").median, bench::formatSpread(ratio).c_str(), verdict.c_str(),
                   r.counter("allocs").median);
        }
    }
}

void printPageProtection(const bench::Results& results) {
    printf("\nthe host model's page protection (every other row runs with it off)\n");
    const bench::Result r = results.at("PageProtection/1920x1080");
    if (!bench::printProtectionTimes(r, kLabelWidth, "lock + unlock RGBA/1920x1080")) return;
    printf("  %-30s require + memset + release, protection on / off %s (no goal: the model's cost, not the "
           "library's)\n",
           "frame RGBA/1920x1080", bench::formatSpread(r.counter("ratio")).c_str());
}

void printLookup(const bench::Results& results) {
    printf("\nlookup: require and release find a texture by its name, at any number of live textures\n");
    bench::LookupRows::print(results);
}

void printRatios(const bench::Results& results) {
    bench::printRatioHeading("libLumivar on the host model");
    printZeroCopy(results);
    printPacked(results);
    printPageProtection(results);
    printLookup(results);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::runBenchmarks(
        argc, argv, "lumivar-bench", "smoke run: every benchmark ran once; one iteration measures nothing, so no figures",
        registerAll, printRatios);
    bench::LookupRows::deleteTextures();
    return status;
}
