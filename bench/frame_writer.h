// What a caller writes into an RGBA frame, for both benchmark programs.
#ifndef LUMIVAR_BENCH_FRAME_WRITER_H
#define LUMIVAR_BENCH_FRAME_WRITER_H

namespace bench {

// memset: every byte the same, an upper bound on a writer's speed.
// pattern: a value computed per pixel, written the way a real caller writes
// it: one 32-bit store per pixel, the row's width held in a local.
enum class Writer { memset, pattern };

inline const char* writerName(Writer writer) { return writer == Writer::memset ? "memset" : "pattern"; }

// Writes width x height pixels from `pixels` on, rows packed. Defined in its
// own translation unit and never inlined, so that every side of a comparison
// runs the same machine code: inlined into each caller, the compiler may
// build two different loops.
void writeFrame(Writer writer, void* pixels, int width, int height, int frame);

}  // namespace bench

#endif
