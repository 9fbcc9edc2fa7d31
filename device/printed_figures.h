// How libLumivar's benchmarks print a figure and judge a goal, the device
// benchmark and the host's Google Benchmark programs alike: with decimals
// enough that no figure reads 0.000, and on the figure as printed, so that
// what the reader sees is what was judged. The C++ library only, as the
// device benchmark builds on a device.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace figures {

// At least `fewest` decimals, more while the value would show fewer than two
// significant digits.
inline int decimalsFor(double value, int fewest) {
    int decimals = fewest;
    const double magnitude = std::fabs(value);
    while (decimals < 9 && magnitude > 0 && magnitude < std::pow(10.0, 1 - decimals)) ++decimals;
    return decimals;
}

inline std::string fixed(double value, int decimals) {
    char text[48];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "1.00 [0.98, 1.03]", every figure with the median's decimals.
inline std::string spread(double median, double min, double max, int fewestDecimals) {
    const int decimals = decimalsFor(median, fewestDecimals);
    return fixed(median, decimals) + " [" + fixed(min, decimals) + ", " + fixed(max, decimals) + "]";
}

// A goal judged on `median` as printed with `decimals`: the text for the
// row ("goal <= 1.05 met") and the line scripts/bench's verdict reads
// ("verdict<TAB>program<TAB>row<TAB>figure<TAB>goal").
struct Verdict {
    std::string text;
    std::string record;
};

inline Verdict judge(const std::string& program, const std::string& row, double median, int decimals, double goal) {
    const std::string printed = fixed(median, decimals);
    const std::string verdict = strtod(printed.c_str(), nullptr) <= goal ? "met" : "missed";
    const std::string bound = "<= " + fixed(goal, 2);
    return Verdict{"goal " + bound + " " + verdict,
                   verdict + "\t" + program + "\t" + row + "\t" + printed + "\t" + bound};
}

// Appends the records to the file at `path`; false if it cannot.
inline bool appendRecords(const char* path, const std::vector<std::string>& records) {
    FILE* file = fopen(path, "a");
    if (file == nullptr) return false;
    for (const std::string& record : records) fprintf(file, "%s\n", record.c_str());
    return fclose(file) == 0;
}

}  // namespace figures
