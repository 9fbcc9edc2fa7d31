// What a caller writes into an RGBA frame, for both benchmark programs.
#ifndef LUMIVAR_BENCH_FRAME_WRITER_H
#define LUMIVAR_BENCH_FRAME_WRITER_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

// memset: every byte the same, an upper bound on a writer's speed.
// pattern: a value computed per pixel, written the way a real caller writes
// it: one 32-bit store per pixel, the row's width held in a local.
enum class Writer { memset, pattern };

inline const char* writerName(Writer writer) { return writer == Writer::memset ? "memset" : "pattern"; }

inline void writeFrame(Writer writer, void* pixels, int width, int height, int frame) {
    const size_t pixelsPerRow = static_cast<size_t>(width);
    const size_t rows = static_cast<size_t>(height);
    if (writer == Writer::memset) {
        memset(pixels, frame & 0xff, pixelsPerRow * rows * 4);
    } else {
        auto* row = static_cast<uint32_t*>(pixels);
        for (size_t y = 0; y < rows; ++y, row += pixelsPerRow) {
            uint32_t value = static_cast<uint32_t>(y * 13 + static_cast<size_t>(frame)) * 0x00010101u;
            for (size_t x = 0; x < pixelsPerRow; ++x, value += 0x00030507u) row[x] = 0xff000000u | value;
        }
    }
    benchmark::ClobberMemory();
}

}  // namespace bench

#endif
