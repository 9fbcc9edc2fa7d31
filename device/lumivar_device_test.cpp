// libLumivar on the device it runs on: that device's graphics buffers, EGL and
// GPU, at whatever stride its allocator gives. Only lumivar.h and standard EGL
// and GL ES 2 calls, so the same source runs on a device (the cc_test in
// Android.bp) and on Mesa here. It brings up its own context on the default
// display, and for RGBA and RGB, at a width allocators do not pad (256) and two
// they commonly do (100, 1918), draws each texture with a small shader and
// reads every texel back. It prints, and records as test properties, what the
// device's EGL and GL say they are and, per texture, whether the library met a
// stride equal to the width (it hands out the buffer) or a padded one (it hands
// out a packed copy), so a failure says what the device did.
//
// Builds as API 27 builds a test module: C++14, and the GoogleTest of that
// platform, which names test suites "test cases".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "gl_drawing.h"
#include "lumivar.h"
#include "memory_maps.h"

#ifndef INSTANTIATE_TEST_SUITE_P  // GoogleTest before 1.10
#define INSTANTIATE_TEST_SUITE_P INSTANTIATE_TEST_CASE_P
#endif

namespace {

constexpr int kRows = 5;  // few rows: each row already shows a wrong stride

struct Texture {
    int format;
    int width;

    int bytesPerPixel() const { return format == GL_RGB ? 3 : 4; }
    size_t bytes() const { return static_cast<size_t>(width) * kRows * bytesPerPixel(); }
    std::string name() const { return std::string(format == GL_RGB ? "rgb_" : "rgba_") + std::to_string(width); }
};

// How GoogleTest names a case's parameter in its output.
void PrintTo(const Texture& t, std::ostream* out) { *out << t.name(); }

// A different byte for each texel, channel and seed: a wrong row, column,
// channel or frame shows.
uint8_t patternByte(int x, int y, int channel, int seed) {
    return static_cast<uint8_t>(x * 5 + (x >> 4) * 11 + y * 97 + channel * 67 + seed * 41);
}

void writePattern(const Texture& t, int seed, uint8_t* rows) {
    const int bpp = t.bytesPerPixel();
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < t.width; ++x)
            for (int c = 0; c < bpp; ++c) rows[(static_cast<size_t>(y) * t.width + x) * bpp + c] = patternByte(x, y, c, seed);
}

// The first texel of `rows` (bytesPerPixel bytes each, row 0 first) that is
// not the pattern, with the count of wrong ones; "" when none is. RGBA rows of
// an RGB texture must have alpha 255.
std::string wrongTexels(const Texture& t, const uint8_t* rows, int bytesPerPixel, int seed) {
    long wrong = 0;
    std::string first;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const uint8_t* texel = rows + (static_cast<size_t>(y) * t.width + x) * bytesPerPixel;
            std::string seen, wanted;
            for (int c = 0; c < bytesPerPixel; ++c) {
                const int want = c < t.bytesPerPixel() ? patternByte(x, y, c, seed) : 255;
                seen += (c ? "," : "") + std::to_string(texel[c]);
                wanted += (c ? "," : "") + std::to_string(want);
            }
            if (seen == wanted) continue;
            if (wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + seen + ", not " + wanted;
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " texels wrong, first " + first;
}

// The test's own EGL and GL: a GL ES 2 context on the default display, made
// current without a surface where the display offers that, else with a 1x1
// pbuffer; the sampling program drawing a GL_TEXTURE_2D over a framebuffer of
// the texture's size; the strings the device reports.
class Device {
public:
    std::string bringUp() {
        const std::string failure = drawing_.open({2});
        surfaceKind_ = drawing_.context().surfaceless() ? "no surface (EGL_KHR_surfaceless_context)" : "a 1x1 pbuffer";
        return failure;
    }

    void takeDown() { drawing_.close(); }

    // What the device says it is, as (property, value) pairs.
    std::vector<std::pair<std::string, std::string>> identity() const {
        const EGLDisplay display = drawing_.context().display();
        return {{"egl_vendor", device::eglString(display, EGL_VENDOR)},
                {"egl_version", device::eglString(display, EGL_VERSION)},
                {"egl_extensions", device::eglString(display, EGL_EXTENSIONS)},
                {"gl_renderer", device::glString(GL_RENDERER)},
                {"gl_version", device::glString(GL_VERSION)},
                {"gl_extensions", device::glString(GL_EXTENSIONS)},
                {"context", "GL ES 2, current on " + surfaceKind_}};
    }

    // The texture drawn over a framebuffer of its size, each pixel sampling
    // the texel under it; the pixels read back as RGBA, row 0 first, and the
    // GPU done with the texture before the next require.
    std::vector<uint8_t> drawAndReadBack(int texture, const Texture& t) {
        drawing_.useFramebuffer(t.width, kRows);
        return drawing_.drawAndReadBack(static_cast<GLuint>(texture));
    }

private:
    device::Drawing drawing_;
    std::string surfaceKind_;
};

// One context for every case: brought up once, its identity printed and
// recorded once.
class LumivarOnThisDevice : public ::testing::TestWithParam<Texture> {
public:
    static void SetUpTestCase() {
        device_ = new Device;
        bringUpFailure_ = device_->bringUp();
        if (!bringUpFailure_.empty()) return;
        for (const auto& entry : device_->identity()) {
            RecordProperty(entry.first, entry.second);
            printf("lumivar_device_test: %s: %s\n", entry.first.c_str(), entry.second.c_str());
        }
    }

    static void TearDownTestCase() {
        device_->takeDown();
        delete device_;
        device_ = nullptr;
    }

protected:
    void SetUp() override { ASSERT_EQ(bringUpFailure_, "") << "no GL ES 2 context on the default display"; }

    // Created, its filters set (it is left bound), or the test fails.
    static int createTexture(const Texture& t) {
        const int texture = createLumivar(t.width, kRows, t.format);
        EXPECT_GT(texture, 0) << "createLumivar(" << t.width << ", " << kRows << ", " << t.name()
                              << ") failed; the log has the cause"
                              << (t.format == GL_RGB && texture == LUMIVAR_OUT_OF_MEMORY
                                      ? " (-5 for RGB: this device's allocator may have no RGB_888 texture)"
                                      : "");
        if (texture <= 0) return texture;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }

    // Require, the pattern written, release; the rows the library handed out.
    static uint8_t* writeThroughTheLibrary(int texture, const Texture& t, int seed) {
        auto* rows = static_cast<uint8_t*>(requireBufferByTexId(texture));
        EXPECT_NE(rows, nullptr) << "requireBufferByTexId failed; the log has the lock's status";
        if (rows == nullptr) return nullptr;
        writePattern(t, seed, rows);
        EXPECT_EQ(releaseBufferByTexId(texture), 1);
        return rows;
    }

    static std::string wrongTexelsDrawn(int texture, const Texture& t, int seed) {
        const std::vector<uint8_t> drawn = device_->drawAndReadBack(texture, t);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) return "the draw raised GL error " + std::to_string(error);
        return wrongTexels(t, drawn.data(), 4, seed);
    }

    // What the library handed out, beside where a heap block of the same
    // size lies: the same mapping means a packed copy, so the device padded
    // the rows; another mapping is the buffer itself, stride == width.
    static void reportStride(const Texture& t, const void* rows) {
        const std::vector<uint8_t> heapBlock(t.bytes());
        const std::string pixels = device::mappingHolding(rows);
        const std::string heap = device::mappingHolding(heapBlock.data());
        const std::string stride = pixels.empty() ? "unknown (no /proc/self/maps)"
                                   : pixels == heap ? "padded: stride > width, the library hands out a packed copy"
                                                    : "stride == width, the library hands out the buffer (zero copy)";
        RecordProperty("stride", stride);
        RecordProperty("pixels_mapping", pixels);
        printf("lumivar_device_test: %s x %d: %s; pixels in %s, a heap block in %s\n", t.name().c_str(), kRows,
               stride.c_str(), pixels.c_str(), heap.c_str());
    }

    static Device* device_;
    static std::string bringUpFailure_;
};

Device* LumivarOnThisDevice::device_ = nullptr;
std::string LumivarOnThisDevice::bringUpFailure_;

TEST_P(LumivarOnThisDevice, DrawShowsEveryTexelAsWrittenAndDeleteFreesTheName) {
    const Texture t = GetParam();
    const int texture = createTexture(t);
    ASSERT_GT(texture, 0);
    const uint8_t* rows = writeThroughTheLibrary(texture, t, 1);
    ASSERT_NE(rows, nullptr);
    reportStride(t, rows);

    EXPECT_EQ(wrongTexelsDrawn(texture, t, 1), "");

    EXPECT_EQ(deleteLumivar(texture), 1);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(texture)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(LumivarOnThisDevice, SecondWriteIsDrawnByTheNextDrawWithOnlyReleaseBetween) {
    const Texture t = GetParam();
    const int texture = createTexture(t);
    ASSERT_GT(texture, 0);
    writeThroughTheLibrary(texture, t, 1);
    EXPECT_EQ(wrongTexelsDrawn(texture, t, 1), "");

    writeThroughTheLibrary(texture, t, 2);  // require and release make no GL call
    EXPECT_EQ(wrongTexelsDrawn(texture, t, 2), "");
    deleteLumivar(texture);
}

// A padded texture's rows come from the buffer at each first require: what
// the GPU shows, here the rows the last release wrote back.
TEST_P(LumivarOnThisDevice, FirstRequireAfterReleaseHandsBackTheRowsTheGpuShows) {
    const Texture t = GetParam();
    const int texture = createTexture(t);
    ASSERT_GT(texture, 0);
    writeThroughTheLibrary(texture, t, 3);
    EXPECT_EQ(wrongTexelsDrawn(texture, t, 3), "");

    const auto* rows = static_cast<const uint8_t*>(requireBufferByTexId(texture));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(wrongTexels(t, rows, t.bytesPerPixel(), 3), "");
    EXPECT_EQ(releaseBufferByTexId(texture), 1);
    deleteLumivar(texture);
}

const Texture kTextures[] = {
    {GL_RGBA, 256}, {GL_RGBA, 100}, {GL_RGBA, 1918},
    {GL_RGB, 256},  {GL_RGB, 100},  {GL_RGB, 1918},
};

std::string textureName(const ::testing::TestParamInfo<Texture>& info) { return info.param.name(); }

INSTANTIATE_TEST_SUITE_P(BothFormatsAtWidthsPaddedOrNot, LumivarOnThisDevice, ::testing::ValuesIn(kTextures),
                         textureName);

}  // namespace
