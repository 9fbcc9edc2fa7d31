// What the tests on Mesa share: a GL ES 2 context current on the default
// display (surfaceless: the test environment sets EGL_PLATFORM), a draw that
// samples a texture into a framebuffer of the texture's size and reads every
// pixel back, and the pattern the tests write.
#ifndef LUMIVAR_TESTS_MESA_GL_FIXTURE_H
#define LUMIVAR_TESTS_MESA_GL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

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
    void SetUp() override {
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        ASSERT_NE(display_, EGL_NO_DISPLAY);
        ASSERT_TRUE(eglInitialize(display_, nullptr, nullptr));
        ASSERT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        ASSERT_NE(context_, EGL_NO_CONTEXT);
        ASSERT_TRUE(eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_));
        ASSERT_TRUE(buildProgram());
    }

    void TearDown() override {
        if (program_ != 0) glDeleteProgram(program_);
        if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
        if (colour_ != 0) glDeleteRenderbuffers(1, &colour_);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        // No eglTerminate: it unloads the driver, whose leftover allocations
        // would then show as leaks of an unknown module.
    }

    // Draws the texture over a framebuffer of its size, each pixel sampling
    // its texel's centre, and reads every pixel back as RGBA rows.
    std::vector<uint8_t> drawAndReadBack(int texture, const Shape& s) {
        resizeFramebuffer(s.width, s.height);
        glViewport(0, 0, s.width, s.height);
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glUniform1i(glGetUniformLocation(program_, "image"), 0);
        static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::vector<uint8_t> rgba(static_cast<size_t>(s.width) * s.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glFinish();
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

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;

private:
    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok != 0 ? shader : 0;
    }

    bool buildProgram() {
        const GLuint vertex = compile(GL_VERTEX_SHADER,
                                      "attribute vec2 corner;\n"
                                      "varying vec2 at;\n"
                                      "void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                        "precision highp float;\n"
                                        "uniform sampler2D image;\n"
                                        "varying vec2 at;\n"
                                        "void main() { gl_FragColor = texture2D(image, at); }\n");
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glBindAttribLocation(program_, 0, "corner");
        glLinkProgram(program_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        return linked != 0;
    }

    // Row 0 of the read back is the texture's row 0: the quad maps texture
    // coordinate (0, 0) to the framebuffer's first pixel.
    void resizeFramebuffer(int width, int height) {
        if (framebuffer_ == 0) {
            glGenFramebuffers(1, &framebuffer_);
            glGenRenderbuffers(1, &colour_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    }

    GLuint program_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
};

}  // namespace lumivar_test

#endif
