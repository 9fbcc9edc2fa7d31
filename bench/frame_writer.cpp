/*
 * Fills a packed frame of four-byte pixels with values derived from the frame number, so
 * consecutive frames differ.
 */
#include "frame_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

__attribute__((noinline)) void writeFrame(Writer writer, void* pixels, int width, int height, int frame) {
    const size_t pixelsPerRow = static_cast<size_t>(width);
    const size_t rows = static_cast<size_t>(height);
    if (writer == Writer::memset) {
        memset(pixels, frame & 0xff, pixelsPerRow * rows * 4);
        return;
    }
    auto* row = static_cast<uint32_t*>(pixels);
    for (size_t y = 0; y < rows; ++y, row += pixelsPerRow) {
        // Row 2 of frame 1 starts at 27 * 0x00010101 = 0x001b1b1b.
        uint32_t value = static_cast<uint32_t>(y * 13 + static_cast<size_t>(frame)) * 0x00010101u;
        // The OR holds the top byte at 0xff, whatever the running sum carries into it.
        for (size_t x = 0; x < pixelsPerRow; ++x, value += 0x00030507u) row[x] = 0xff000000u | value;
    }
}

}  // namespace bench
