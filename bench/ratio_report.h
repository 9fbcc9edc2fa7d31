// What both benchmark programs share: timing, the repetitions and their
// spread, the goals and their verdicts, the reporters, and main's options
// (--smoke, --tables-to=FILE, --goals-to=FILE). Every benchmark
// computes its ratios and times per iteration and reports their medians as
// counters, so that one slow iteration (a page fault, a preemption) moves
// neither; the table then gives the median, min and max of those counters
// over the repetitions.
#ifndef LUMIVAR_BENCH_RATIO_REPORT_H
#define LUMIVAR_BENCH_RATIO_REPORT_H

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "printed_figures.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// Enough repetitions for a range worth quoting, few enough for a run of a
// few minutes.
constexpr int kRepetitions = 5;

inline double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The order of several sides timed in one iteration, and their times summed
// over a cycle: in a cycle of as many iterations as there are sides, each side
// takes every place in the order once (iteration i runs side (i + place) % n
// at each place), so what going first or last does to a side (a cache
// another side warmed or cooled) cancels in the ratio of the cycle's sums.
class Cycle {
public:
    explicit Cycle(size_t sides) : sums_(sides, 0.0), ended_(sides, 0.0) {}

    size_t sideAt(int iteration, size_t place) const {
        return (static_cast<size_t>(iteration) + place) % sums_.size();
    }
    void add(size_t side, double secondsTaken) { sums_[side] += secondsTaken; }

    // Called after each iteration: true when it ended a cycle, whose sums
    // sum() then gives until the next cycle ends.
    bool ended() {
        if (++count_ % sums_.size() != 0) return false;
        ended_.swap(sums_);
        std::fill(sums_.begin(), sums_.end(), 0.0);
        return true;
    }
    double sum(size_t side) const { return ended_[side]; }

private:
    std::vector<double> sums_;
    std::vector<double> ended_;
    size_t count_ = 0;
};

// Once for a smoke run; otherwise warmed up and repeated.
inline void repeat(benchmark::internal::Benchmark* b, bool smoke) {
    if (smoke) b->Iterations(1);
    else b->MinWarmUpTime(0.2)->Repetitions(kRepetitions);
}

// A lookup row's calls take nanoseconds to microseconds and vary little:
// shorter repetitions keep the run of both programs within a few minutes.
inline void repeatLookup(benchmark::internal::Benchmark* b, bool smoke) {
    repeat(b, smoke);
    if (!smoke) b->MinTime(0.1);
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(const std::vector<double>& values) {
    if (values.empty()) return Spread{};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Spread{median(values), *low, *high};
}

// "1.00 [0.98, 1.03]", every figure with the median's decimals.
inline std::string formatSpread(const Spread& s, int fewestDecimals = 2) {
    return figures::spread(s.median, s.min, s.max, fewestDecimals);
}

// Every goal a program judged, for the verdict scripts/bench prints at its
// end: one line per goal, "verdict<TAB>program<TAB>row<TAB>figure<TAB>goal".
class Goals {
public:
    static void setProgram(const char* program) { program_ = program; }

    // The verdict on the median as printed with `decimals` (what the reader
    // sees is what was judged): "goal <= 1.05 met".
    static std::string judge(const std::string& row, double median, int decimals, double goal) {
        figures::Verdict verdict = figures::judge(program_, row, median, decimals, goal);
        records_.push_back(verdict.record);
        return verdict.text;
    }

    // judge() on a spread printed by formatSpread(s, fewestDecimals).
    static std::string judge(const std::string& row, const Spread& s, double goal, int fewestDecimals = 2) {
        return judge(row, s.median, figures::decimalsFor(s.median, fewestDecimals), goal);
    }

    static void writeTo(const std::string& path) {
        if (!path.empty() && !figures::appendRecords(path.c_str(), records_))
            fprintf(stderr, "cannot write the goals to %s\n", path.c_str());
    }

private:
    static inline std::string program_;
    static inline std::vector<std::string> records_;
};

// One benchmark's repetitions: per-iteration real time and every counter.
struct Result {
    bool skipped = false;
    std::string why;
    std::string label;
    std::vector<double> nanoseconds;
    std::map<std::string, std::vector<double>> counters;

    Spread time() const { return spreadOf(nanoseconds); }
    Spread counter(const std::string& name) const {
        const auto found = counters.find(name);
        return found == counters.end() ? Spread{} : spreadOf(found->second);
    }
};

class Results {
public:
    void keep(const benchmark::BenchmarkReporter::Run& run) {
        Result& result = byName_[run.run_name.function_name];
        if (run.error_occurred) {
            result.skipped = true;
            result.why = run.error_message;
            return;
        }
        result.label = run.report_label;
        result.nanoseconds.push_back(run.GetAdjustedRealTime());
        for (const auto& counter : run.counters) result.counters[counter.first].push_back(counter.second.value);
    }

    // A benchmark that did not run (filtered out, or failed) reads as skipped.
    Result at(const std::string& name) const {
        const auto found = byName_.find(name);
        if (found != byName_.end() && (found->second.skipped || !found->second.nanoseconds.empty()))
            return found->second;
        Result missing;
        missing.skipped = true;
        missing.why = "not run";
        return missing;
    }


private:
    std::map<std::string, Result> byName_;
};

// What heads Google Benchmark's own tables, wherever they go.
inline const char* const kTablesHeading =
    "Google Benchmark's own tables: each benchmark's mean, median, stddev and cv over its repetitions.\n"
    "Debian's libbenchmark is built without NDEBUG, so it prints \"***WARNING*** Library was built as DEBUG\":\n"
    "that is the benchmark library's own build; libLumivar and these programs are built Release (-O3).\n";

// Keeps every repetition for the table of ratios; Google Benchmark's
// aggregates (mean, median, stddev, cv) and any run that failed go to its
// own tables, on stdout or in a file.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    explicit KeepingReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) results.keep(run);
            if (run.run_type == Run::RT_Aggregate || run.error_occurred || run.repetitions <= 1) shown.push_back(run);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    Results results;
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

// The line above every table: the one direction of every ratio in it.
inline void printRatioHeading(const char* what) {
    printf("\n%s, on core %d\n", what, sched_getcpu());
    printf("every ratio is library time / baseline time, lower is better: the median [min, max]\n"
           "over %d repetitions of each repetition's median per-iteration ratio\n",
           kRepetitions);
}

// A row that did not run, and why, its label in a column `width` wide.
inline void printSkipped(int width, const std::string& label, const Result& r) {
    printf("  %-*s skipped: %s\n", width, label.c_str(), r.why.c_str());
}

// The first line of a platform's page-protection row: require + release with
// the protection on and off. False, with the skip printed instead, when the
// row did not run; the ratios after it are each platform's own.
inline bool printProtectionTimes(const Result& r, int width, const std::string& label) {
    if (r.skipped) {
        printSkipped(width, label, r);
        return false;
    }
    printf("  %-*s require + release %s us with protection on, %s us off\n", width, label.c_str(),
           formatSpread(r.counter("on_us"), 1).c_str(), formatSpread(r.counter("off_us"), 1).c_str());
    return true;
}

// True, with the value in *value, when `arg` is --NAME=VALUE.
inline bool optionValue(const char* arg, const char* name, std::string* value) {
    const size_t length = strlen(name);
    if (strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
    *value = arg + length + 1;
    return true;
}

// main() of a benchmark program: takes its own options out (--smoke,
// --tables-to=FILE: Google Benchmark's tables into FILE rather than stdout,
// --goals-to=FILE: every judged goal appended to FILE), registers, runs, and
// prints the table of ratios unless it was a smoke run.
template <typename Register, typename PrintTable>
int runBenchmarks(int argc, char** argv, const char* program, const char* smokeLine, Register registerAll,
                  PrintTable printTable) {
    bool smoke = false;
    std::string tablesPath, goalsPath;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (!optionValue(argv[i], "--tables-to", &tablesPath) && !optionValue(argv[i], "--goals-to", &goalsPath))
            args.push_back(argv[i]);
    }
    Goals::setProgram(program);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    registerAll(smoke);
    if (smoke) {
        SmokeReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        printf("%s\n", smokeLine);
        return 0;
    }
    std::ofstream tables;
    if (!tablesPath.empty()) {
        tables.open(tablesPath, std::ios::trunc);
        if (!tables) {
            fprintf(stderr, "%s: cannot write %s\n", program, tablesPath.c_str());
            return 2;
        }
    }
    KeepingReporter reporter(tablesPath.empty() && isatty(STDOUT_FILENO));
    if (tables.is_open()) {
        reporter.SetOutputStream(&tables);
        reporter.SetErrorStream(&tables);  // the context, the DEBUG warning among it
        tables << kTablesHeading << "\n";
    } else {
        printf("%s\n", kTablesHeading);
        fflush(stdout);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printTable(reporter.results);
    Goals::writeTo(goalsPath);
    return 0;
}

}  // namespace bench

#endif
