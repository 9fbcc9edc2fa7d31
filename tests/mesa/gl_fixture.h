// What the tests on Mesa share: the sampling program the device test draws
// with (device/gl_drawing.h; surfaceless: the test environment sets
// EGL_PLATFORM) with a framebuffer of each texture's size, and the pattern
// the tests write.
#ifndef LUMIVAR_TESTS_MESA_GL_FIXTURE_H
#define LUMIVAR_TESTS_MESA_GL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "gl_drawing.h"
#include "lumivar.h"
#include "mesa.h"

namespace lumivar_test {

struct Shape {
    int width;
    int height;
    int format;
    int bytesPerPixel() const { return format == GL_RGB ? 3 : 4; }
    std::string name() const {
        return std::to_string(width) + "x" + std::to_string(height) + (format == GL_RGB ? "_rgb" : "_rgba");
    }
};

// A width the driver pads at this height (its stride is more than the
// width), so that the library takes its packed path there; 0 when none of
// these is, or the driver lays out none. Which widths are padded depends on
// the machine: 100 is on x86-64, 50 on 32-bit ARM.
inline int paddedWidth(int height) {
    for (int width : {100, 50, 1918})
        if (mesa::driverStride(width, height) > width) return width;
    return 0;
}

// A different byte for each texel, channel and seed, so a wrong row, column,
// channel or frame shows.
inline uint8_t patternByte(int x, int y, int channel, int seed) {
    return static_cast<uint8_t>(x * 7 + y * 131 + channel * 61 + seed * 29 + (x >> 3) * 17);
}

inline void writePattern(const Shape& s, int seed, void* pixels) {
    auto* bytes = static_cast<uint8_t*>(pixels);
    const int bpp = s.bytesPerPixel();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < bpp; ++c)
                bytes[(static_cast<size_t>(y) * s.width + x) * bpp + c] = patternByte(x, y, c, seed);
}

// What a draw sampling the texture must read back: the pattern as RGBA
// (alpha 255 for RGB), or opaque black.
inline std::vector<uint8_t> expectedRgba(const Shape& s, int seed, bool black = false) {
    std::vector<uint8_t> rgba(static_cast<size_t>(s.width) * s.height * 4);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(static_cast<size_t>(y) * s.width + x) * 4 + c] =
                    black ? (c == 3 ? 255 : 0) : c < s.bytesPerPixel() ? patternByte(x, y, c, seed) : 255;
    return rgba;
}

// The first texel that differs, or "" when none does.
inline std::string firstDifference(const Shape& s, const std::vector<uint8_t>& got,
                                   const std::vector<uint8_t>& want) {
    if (got.size() != want.size()) return "read back " + std::to_string(got.size()) + " bytes";
    long wrong = 0;
    std::string first;
    for (size_t i = 0; i < got.size(); i += 4) {
        if (memcmp(&got[i], &want[i], 4) == 0) continue;
        if (wrong++ == 0) {
            const size_t texel = i / 4;
            first = "texel (" + std::to_string(texel % s.width) + ", " + std::to_string(texel / s.width) +
                    ") is " + std::to_string(got[i]) + "," + std::to_string(got[i + 1]) + "," +
                    std::to_string(got[i + 2]) + "," + std::to_string(got[i + 3]) + ", not " +
                    std::to_string(want[i]) + "," + std::to_string(want[i + 1]) + "," +
                    std::to_string(want[i + 2]) + "," + std::to_string(want[i + 3]);
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " texels wrong; first: " + first;
}

class MesaGlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(drawing_.open({2}), ""); }
    void TearDown() override { drawing_.close(); }

    // The texture drawn over a framebuffer of its size, read back as RGBA rows.
    std::vector<uint8_t> drawAndReadBack(int texture, const Shape& s) {
        EXPECT_TRUE(drawing_.useFramebuffer(s.width, s.height));
        std::vector<uint8_t> rgba = drawing_.drawAndReadBack(static_cast<GLuint>(texture));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return rgba;
    }

    static void setMinFilter(GLenum filter) { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter); }

    static void writeThroughTheLibrary(int texture, const Shape& s, int seed) {
        void* pixels = requireBufferByTexId(texture);
        ASSERT_NE(pixels, nullptr);
        writePattern(s, seed, pixels);
        ASSERT_EQ(releaseBufferByTexId(texture), 1);
    }

private:
    device::Drawing drawing_;
};

}  // namespace lumivar_test

#endif
