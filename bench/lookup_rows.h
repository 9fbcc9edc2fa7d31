// Lookup at several registry lengths, for both benchmark programs:
//   one texture: require + release of the oldest and of the newest of N live
//     textures, and the newest's cost against its cost at the fewest;
//   every texture: require + release of each of the N in creation order (a
//     caller updating all its textures once a frame), against the platform's
//     own lock + unlock of the same buffers in the same order, so that what
//     the cache and the platform cost for many buffers is on both sides; the
//     library's own ns per texture (library less platform), and how the
//     library/platform ratio grows with N.
// The rows share one set of live textures, grown or shrunk to each row's
// count, rather than each creating up to 10,000 textures for every run Google
// Benchmark makes of it.
#ifndef LUMIVAR_BENCH_LOOKUP_ROWS_H
#define LUMIVAR_BENCH_LOOKUP_ROWS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <ui/GraphicBuffer.h>

#include "lumivar.h"
#include "ratio_report.h"

namespace bench {

class LookupRows {
public:
    // Readies the platform for a row; false, after SkipWithError, if it cannot.
    using Prepare = bool (*)(benchmark::State&);
    // The platform's buffer behind a live texture of the library's; null if unknown.
    using BufferOf = android::GraphicBuffer* (*)(int texture);

    // Registers the rows last of all: they leave their textures alive for one
    // another. counts ascend.
    static void registerRows(std::vector<int> counts, Prepare prepare, BufferOf bufferOf, bool smoke) {
        counts_ = std::move(counts);
        prepare_ = prepare;
        bufferOf_ = bufferOf;
        for (int live : counts_) {
            for (Created which : {Created::oldest, Created::newest})
                repeatLookup(benchmark::RegisterBenchmark(name(live, which).c_str(), runOne, live, which)
                                 ->Unit(benchmark::kNanosecond),
                             smoke);
            repeatLookup(benchmark::RegisterBenchmark(everyName(live).c_str(), runEvery, live)
                             ->Unit(benchmark::kNanosecond)
                             ->UseManualTime(),
                         smoke);
        }
    }

    static void print(const Results& results) {
        printOne(results);
        printEvery(results);
    }

    static void deleteTextures() { setLiveTextures(0); }

private:
    enum class Created { oldest, newest };

    // Goals: the newest texture at any count costs at most twice what it
    // costs at the fewest; updating every texture, the library/platform ratio
    // at any count is at most 1.3 times the ratio at the fewest. The ratio
    // itself has no goal: on a test platform whose lock and unlock are a few
    // checks, the library's two calls and its lookup are of their size, and
    // the ratio measures the platform's cheapness; what the library controls
    // is that its share does not grow with the count.
    static constexpr double kNewestGoal = 2.0;
    static constexpr double kEveryGrowthGoal = 1.3;

    enum EverySide : size_t { kLibrary, kPlatform, kEverySides };

    static std::string name(int live, Created which) {
        return "Lookup/" + std::to_string(live) + "/" + (which == Created::oldest ? "oldest" : "newest");
    }

    static std::string everyName(int live) { return "EveryTexture/" + std::to_string(live); }

    static std::string timeText(const Result& r) { return r.skipped ? "skipped: " + r.why : formatSpread(r.time(), 1); }

    static void printOne(const Results& results) {
        const Result fewest = results.at(name(counts_.front(), Created::newest));
        printf("  one texture, require + release: ns per call, and the newest against the newest at %d live\n",
               counts_.front());
        printf("  %-14s %-28s %-28s %s\n", "live textures", "oldest", "newest", "newest / newest at the fewest");
        for (int live : counts_) {
            const Result oldest = results.at(name(live, Created::oldest));
            const Result newest = results.at(name(live, Created::newest));
            printf("  %-14d %-28s %-28s", live, timeText(oldest).c_str(), timeText(newest).c_str());
            if (live == counts_.front()) {
                printf(" the base of this column");
            } else if (!newest.skipped && !fewest.skipped) {
                const Spread ratio = scaled(newest.time(), 1.0 / fewest.time().median);
                const std::string row = "lookup, the newest of " + std::to_string(live) + " / the newest of " +
                                        std::to_string(counts_.front());
                printf(" %s  %s", formatSpread(ratio).c_str(), Goals::judge(row, ratio, kNewestGoal).c_str());
            }
            printf("\n");
        }
    }

    static void printEvery(const Results& results) {
        const Result base = results.at(everyName(counts_.front()));
        printf("  every texture once, in creation order: require + release against the platform's own lock +\n"
               "  unlock of the same buffers in the same order, ns per texture; the library's own = library less\n"
               "  platform; growth = library / platform at this count over library / platform at %d (goal <= %.2f)\n",
               counts_.front(), kEveryGrowthGoal);
        printf("  %-8s %-20s %-20s %-20s %-20s %s\n", "live", "library", "platform", "library's own",
               "library / platform", "growth");
        for (int live : counts_) {
            const Result r = results.at(everyName(live));
            if (r.skipped) {
                printf("  %-8d skipped: %s\n", live, r.why.c_str());
                continue;
            }
            const Spread ratio = r.counter("ratio");
            printf("  %-8d %-20s %-20s %-20s %-20s", live, formatSpread(r.counter("library_ns"), 1).c_str(),
                   formatSpread(r.counter("platform_ns"), 1).c_str(), formatSpread(r.counter("own_ns"), 1).c_str(),
                   formatSpread(ratio).c_str());
            if (live == counts_.front()) {
                printf(" the base of growth\n");
                continue;
            }
            if (base.skipped) {
                printf(" no base: %s\n", base.why.c_str());
                continue;
            }
            // Judged on the two ratios as printed above, so that the reader
            // can redo the division.
            const int decimals = figures::decimalsFor(ratio.median, 2);
            const double printedBase = strtod(figures::fixed(base.counter("ratio").median, decimals).c_str(), nullptr);
            const double growth = strtod(figures::fixed(ratio.median, decimals).c_str(), nullptr) / printedBase;
            const std::string row = "every texture, library / platform at " + std::to_string(live) + " / at " +
                                    std::to_string(counts_.front());
            printf(" %s  %s\n", figures::fixed(growth, 2).c_str(),
                   Goals::judge(row, growth, 2, kEveryGrowthGoal).c_str());
        }
    }

    static Spread scaled(Spread s, double factor) { return Spread{s.median * factor, s.min * factor, s.max * factor}; }

    static bool setLiveTextures(size_t count) {
        while (textures_.size() > count) {
            deleteLumivar(textures_.back());
            textures_.pop_back();
        }
        while (textures_.size() < count) {
            const int texture = createLumivar(16, 1, GL_RGBA);
            if (texture <= 0) return false;
            textures_.push_back(texture);
        }
        return true;
    }

    static bool readyFor(benchmark::State& state, int live) {
        if (!prepare_(state)) return false;
        if (setLiveTextures(static_cast<size_t>(live))) return true;
        state.SkipWithError(
            ("createLumivar failed at " + std::to_string(textures_.size() + 1) + " live textures").c_str());
        return false;
    }

    static void runOne(benchmark::State& state, int live, Created which) {
        if (!readyFor(state, live)) return;
        const int texture = which == Created::oldest ? textures_.front() : textures_.back();
        for (auto _ : state) {
            benchmark::DoNotOptimize(requireBufferByTexId(texture));
            releaseBufferByTexId(texture);
        }
    }

    static double updateEveryTexture() {
        const Clock::time_point t0 = Clock::now();
        for (int texture : textures_) {
            benchmark::DoNotOptimize(requireBufferByTexId(texture));
            releaseBufferByTexId(texture);
        }
        return seconds(t0, Clock::now());
    }

    static double lockEveryBuffer(const std::vector<android::GraphicBuffer*>& buffers) {
        const Clock::time_point t0 = Clock::now();
        for (android::GraphicBuffer* buffer : buffers) {
            void* pixels = nullptr;
            buffer->lock(android::GraphicBuffer::USAGE_SW_WRITE_OFTEN, &pixels);
            benchmark::DoNotOptimize(pixels);
            buffer->unlock();
        }
        return seconds(t0, Clock::now());
    }

    // Both sides in each iteration, taking each place in turn (Cycle); the
    // ratio per cycle, times per texture.
    static void runEvery(benchmark::State& state, int live) {
        if (!readyFor(state, live)) return;
        std::vector<android::GraphicBuffer*> buffers;
        for (int texture : textures_) buffers.push_back(bufferOf_(texture));
        if (std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end()) {
            state.SkipWithError("the platform names no buffer for a texture");
            return;
        }
        Cycle cycle(kEverySides);
        std::vector<double> ratios, library, platform, own;
        const double perTexture = 1e9 / live;
        int iteration = 0;
        for (auto _ : state) {
            for (size_t place = 0; place < kEverySides; ++place) {
                const size_t side = cycle.sideAt(iteration, place);
                const double taken = side == kLibrary ? updateEveryTexture() : lockEveryBuffer(buffers);
                cycle.add(side, taken);
                (side == kLibrary ? library : platform).push_back(taken * perTexture);
                if (side == kLibrary) state.SetIterationTime(taken);
            }
            ++iteration;
            if (!cycle.ended()) continue;
            ratios.push_back(cycle.sum(kLibrary) / cycle.sum(kPlatform));
            own.push_back((cycle.sum(kLibrary) - cycle.sum(kPlatform)) * perTexture / kEverySides);
        }
        state.counters["ratio"] = median(ratios);
        state.counters["library_ns"] = median(library);
        state.counters["platform_ns"] = median(platform);
        state.counters["own_ns"] = median(own);
    }

    static inline std::vector<int> textures_;  // in creation order
    static inline std::vector<int> counts_;
    static inline Prepare prepare_ = nullptr;
    static inline BufferOf bufferOf_ = nullptr;
};

}  // namespace bench

#endif
