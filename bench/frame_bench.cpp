// What only the Mesa platform has, on its real driver (Mesa's llvmpipe,
// surfaceless): the platform's page protection on against off, and lookup at
// several registry lengths. The update and the frame against the uploads are
// the device benchmark's (device/lumivar_device_bench.cpp), which runs
// here too. --smoke runs every benchmark once and prints no figures.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "frame_writer.h"
#include "gl_drawing.h"
#include "lookup_rows.h"
#include "lumivar.h"
#include "mesa.h"
#include "ratio_report.h"

namespace {

using bench::Clock;
using bench::seconds;
using bench::Writer;

// One context for every benchmark: the library's textures live in it, and
// the lookup rows keep theirs from one row to the next.
device::Drawing gDrawing;
std::string gDrawingFailure = "not opened";

bool drawingUp(benchmark::State& state) {
    if (gDrawingFailure.empty()) return true;
    state.SkipWithError(("no GL ES drawing on the default display (Mesa, surfaceless): " + gDrawingFailure).c_str());
    return false;
}

// The pattern writer: a caller computing its pixels.
constexpr Writer kWriter = Writer::pattern;

// --- Page protection ---

// The platform's page protection (on in every test) on against off: a
// 1920x1080 RGBA texture allocated each way, require + write + release of
// each in turn. Every other row runs with it off.
void pageProtection(benchmark::State& state) {
    if (!drawingUp(state)) return;
    const struct {
        int width, height;
    } c{1920, 1080};
    mesa::setPageProtection(true);
    const int guarded = createLumivar(c.width, c.height, GL_RGBA);
    mesa::setPageProtection(false);
    const int open = createLumivar(c.width, c.height, GL_RGBA);
    if (guarded <= 0 || open <= 0) {
        state.SkipWithError("createLumivar failed");
        deleteLumivar(guarded);
        deleteLumivar(open);
        return;
    }
    const int textures[2] = {guarded, open};
    bench::Cycle frames(2), updates(2);
    std::vector<double> frameRatios, updateRatios, onTimes, offTimes;
    int iteration = 0;
    for (auto _ : state) {
        for (size_t place = 0; place < 2; ++place) {
            const size_t which = frames.sideAt(iteration, place);
            const Clock::time_point t0 = Clock::now();
            void* pixels = requireBufferByTexId(textures[which]);
            const Clock::time_point t1 = Clock::now();
            bench::writeFrame(kWriter, pixels, c.width, c.height, iteration);
            const Clock::time_point t2 = Clock::now();
            releaseBufferByTexId(textures[which]);
            const Clock::time_point t3 = Clock::now();
            const double update = seconds(t0, t1) + seconds(t2, t3);
            frames.add(which, seconds(t0, t3));
            updates.add(which, update);
            (which == 0 ? onTimes : offTimes).push_back(update);
            if (which == 0) state.SetIterationTime(seconds(t0, t3));
        }
        ++iteration;
        updates.ended();
        if (!frames.ended()) continue;
        frameRatios.push_back(frames.sum(0) / frames.sum(1));
        updateRatios.push_back(updates.sum(0) / updates.sum(1));
    }
    state.counters["on_us"] = bench::median(onTimes) * 1e6;
    state.counters["off_us"] = bench::median(offTimes) * 1e6;
    state.counters["frame_ratio"] = bench::median(frameRatios);
    state.counters["update_ratio"] = bench::median(updateRatios);
    deleteLumivar(guarded);
    deleteLumivar(open);
}

// --- Lookup ---

// Each live texture holds two file descriptors on this platform (lavapipe's
// memory and the native buffer's exported copy of it), so RLIMIT_NOFILE
// bounds how many may live. The soft limit is raised to the hard limit.
size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(limit.rlim_cur);
}

size_t openDescriptors() {
    size_t count = 0;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return 0;
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
    return count;
}

constexpr size_t kMostLookupTextures = 10000;
constexpr size_t kDescriptorsPerTexture = 2;
constexpr size_t kSpareDescriptors = 64;  // for the driver and the benchmark library

size_t lookupCeiling(size_t descriptorLimit) {
    const size_t used = openDescriptors() + kSpareDescriptors;
    if (descriptorLimit <= used) return 1;
    return std::min(kMostLookupTextures, (descriptorLimit - used) / kDescriptorsPerTexture);
}

android::GraphicBuffer* bufferOf(int texture) {
    return static_cast<android::GraphicBuffer*>(mesa::textureBuffer(static_cast<GLuint>(texture)));
}

bool openForLookup(benchmark::State& state) {
    if (!drawingUp(state)) return false;
    mesa::setPageProtection(false);
    return true;
}

// --- Registration and the table of ratios ---

std::vector<int> gLookupCounts;
size_t gDescriptorLimit = 0;

void registerAll(bool smoke) {
    benchmark::internal::Benchmark* protection =
        benchmark::RegisterBenchmark("PageProtection/1920x1080", pageProtection)->UseManualTime();
    protection->Unit(benchmark::kMicrosecond);
    bench::repeat(protection, smoke);
    bench::LookupRows::registerRows(gLookupCounts, openForLookup, bufferOf, smoke);
}

void printPageProtection(const bench::Results& results) {
    printf("\nthe Mesa platform's page protection (on in every test, off in every other row here)\n");
    const bench::Result r = results.at("PageProtection/1920x1080");
    if (!bench::printProtectionTimes(r, 34, "RGBA/1920x1080")) return;
    printf("  %-34s protection on / off: update %s, require + write + release %s\n", "",
           bench::formatSpread(r.counter("update_ratio")).c_str(),
           bench::formatSpread(r.counter("frame_ratio")).c_str());
    printf("  %-34s (no goal: the test platform's cost, not the library's)\n", "");
}

void printLookup(const bench::Results& results) {
    printf("\nlookup on Mesa, require + release (RLIMIT_NOFILE %zu, two descriptors per live texture)\n",
           gDescriptorLimit);
    bench::LookupRows::print(results);
}

void printRatios(const bench::Results& results) {
    bench::printRatioHeading("libLumivar on Mesa's llvmpipe: what only this platform has");
    printPageProtection(results);
    printLookup(results);
    printf("\ndriver: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
    gDescriptorLimit = raiseDescriptorLimit();
    setenv("EGL_PLATFORM", "surfaceless", 0);  // no window system here
    gDrawingFailure = gDrawing.open({2});
    const size_t ceiling = lookupCeiling(gDescriptorLimit);
    for (size_t live : {size_t{10}, size_t{1000}, kMostLookupTextures})
        gLookupCounts.push_back(static_cast<int>(std::min(live, ceiling)));
    gLookupCounts.erase(std::unique(gLookupCounts.begin(), gLookupCounts.end()), gLookupCounts.end());
    const int status = bench::runBenchmarks(
        argc, argv, "lumivar-frame-bench", "smoke run: every Mesa benchmark ran once; one iteration measures nothing, so no figures",
        registerAll, printRatios);
    bench::LookupRows::deleteTextures();
    gDrawing.close();
    return status;
}
