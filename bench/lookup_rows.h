// Lookup at several registry lengths, for both benchmark programs: require +
// release of the first- and of the last-created of N live textures, and per
// row the ns per record walked. The rows share one set of live textures,
// grown or shrunk to each row's count, rather than each creating up to
// 10,000 textures for every run Google Benchmark makes of it.
#ifndef LUMIVAR_BENCH_LOOKUP_ROWS_H
#define LUMIVAR_BENCH_LOOKUP_ROWS_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "lumivar.h"
#include "ratio_report.h"

namespace bench {

class LookupRows {
public:
    // Readies the platform for a row; false, after SkipWithError, if it cannot.
    using Prepare = bool (*)(benchmark::State&);

    // Registers the rows last of all: they leave their textures alive for one another.
    static void registerRows(std::vector<int> counts, Prepare prepare, bool smoke) {
        counts_ = std::move(counts);
        prepare_ = prepare;
        for (int live : counts_)
            for (Created which : {Created::first, Created::last})
                repeatLookup(benchmark::RegisterBenchmark(name(live, which).c_str(), run, live, which)
                                 ->Unit(benchmark::kNanosecond),
                             smoke);
    }

    // withGoal: a goal of < 10 ns per record walked, read as met or missed.
    static void print(const Results& results, bool withGoal) {
        printf("  %-14s %-28s %-28s %s\n", "live textures", "first-created ns per call", "last-created ns per call",
               "ns per record walked");
        for (int live : counts_) {
            const Result first = results.at(name(live, Created::first));
            const Result last = results.at(name(live, Created::last));
            const std::string firstText = first.skipped ? "skipped: " + first.why : formatSpread(first.time(), "%.1f");
            const std::string lastText = last.skipped ? "skipped: " + last.why : formatSpread(last.time(), "%.1f");
            printf("  %-14d %-28s %-28s", live, firstText.c_str(), lastText.c_str());
            if (live > 1 && !first.skipped && !last.skipped) {
                // Each call walks twice: `live` records for the last-created, one for the first.
                const double perRecord = (last.time().median - first.time().median) / (2.0 * (live - 1));
                printf(" %.2f (medians", perRecord);
                if (withGoal) printf("; goal < 10 %s", perRecord < 10 ? "met" : "missed");
                printf(")");
            }
            printf("\n");
        }
    }

    static void deleteTextures() { setLiveTextures(0); }

private:
    enum class Created { first, last };

    static std::string name(int live, Created which) {
        return "Lookup/" + std::to_string(live) + "/" + (which == Created::first ? "first" : "last");
    }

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

    static void run(benchmark::State& state, int live, Created which) {
        if (!prepare_(state)) return;
        if (!setLiveTextures(static_cast<size_t>(live))) {
            state.SkipWithError(
                ("createLumivar failed at " + std::to_string(textures_.size() + 1) + " live textures").c_str());
            return;
        }
        const int texture = which == Created::first ? textures_.front() : textures_.back();
        for (auto _ : state) {
            benchmark::DoNotOptimize(requireBufferByTexId(texture));
            releaseBufferByTexId(texture);
        }
    }

    static inline std::vector<int> textures_;  // in creation order
    static inline std::vector<int> counts_;
    static inline Prepare prepare_ = nullptr;
};

}  // namespace bench

#endif
