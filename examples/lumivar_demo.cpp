// What a caller of libLumivar does, with real EGL and GL ES calls only (here
// on Mesa's llvmpipe): bring up a display and a context, create a texture,
// set its min filter, require its pixels, write, release, draw with a small
// shader sampling the GL_TEXTURE_2D, glFinish before the next require, delete,
// take the context down. Once for a width whose buffer stride equals it, once
// for one whose does not, and once drawing before the filter is set, which
// renders black. What each draw rendered is read back from the framebuffer
// and written as a PNG beside this program. Exits non-zero if a pixel is wrong.
#include <png.h>
#include <unistd.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lumivar.h"

namespace {

struct Case {
    int width;
    int height;
    int format;
    int bytesPerPixel;
    const char* formatName;
};

// A gradient under a checkerboard, so a misplaced row or channel shows.
uint8_t patternByte(int x, int y, int channel, const Case& c) {
    switch (channel) {
        case 0: return static_cast<uint8_t>(255 * x / (c.width > 1 ? c.width - 1 : 1));
        case 1: return static_cast<uint8_t>(255 * y / (c.height > 1 ? c.height - 1 : 1));
        case 2: return ((x / 16 + y / 16) % 2) != 0 ? 220 : 40;
        default: return 255;
    }
}

void writePattern(const Case& c, uint8_t* pixels) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < c.bytesPerPixel; ++ch)
                pixels[(static_cast<size_t>(y) * c.width + x) * c.bytesPerPixel + ch] = patternByte(x, y, ch, c);
}

// --- The caller's own GL: a context, and a draw that samples a texture ---

struct Gl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0;
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

// libLumivar uses the default display, so the caller does too. A 1 x 1
// pbuffer makes the context current: the draws go into a framebuffer of the
// demo's own. Mesa's surfaceless display has no window configs, so the
// config asks for a pbuffer, which every Android device's EGL has too.
bool bringUpContext(Gl& gl) {
    gl.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (gl.display == EGL_NO_DISPLAY || !eglInitialize(gl.display, nullptr, nullptr)) return false;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return false;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(gl.display, configAttribs, &config, 1, &count) || count < 1) return false;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    gl.surface = eglCreatePbufferSurface(gl.display, config, surfaceAttribs);
    if (gl.surface == EGL_NO_SURFACE) return false;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    gl.context = eglCreateContext(gl.display, config, EGL_NO_CONTEXT, contextAttribs);
    return gl.context != EGL_NO_CONTEXT && eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context) == EGL_TRUE;
}

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

bool buildProgram(Gl& gl) {
    const GLuint vertex = compile(GL_VERTEX_SHADER,
                                  "attribute vec2 corner;\n"
                                  "varying vec2 at;\n"
                                  "void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n");
    const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                    "precision highp float;\n"
                                    "uniform sampler2D image;\n"
                                    "varying vec2 at;\n"
                                    "void main() { gl_FragColor = texture2D(image, at); }\n");
    gl.program = glCreateProgram();
    glAttachShader(gl.program, vertex);
    glAttachShader(gl.program, fragment);
    glBindAttribLocation(gl.program, 0, "corner");
    glLinkProgram(gl.program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(gl.program, GL_LINK_STATUS, &linked);
    glGenFramebuffers(1, &gl.framebuffer);
    glGenRenderbuffers(1, &gl.colour);
    return linked != 0;
}

// Draws the texture over a framebuffer of its size and reads back what the
// draw rendered, bottom row first as GL gives it: the texture's row 0.
std::vector<uint8_t> drawTexture(const Gl& gl, const Case& c, int texture) {
    glBindRenderbuffer(GL_RENDERBUFFER, gl.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, c.width, c.height);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.colour);
    glViewport(0, 0, c.width, c.height);
    glUseProgram(gl.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glUniform1i(glGetUniformLocation(gl.program, "image"), 0);
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glFinish();  // the GPU is done with the texture: the next require may write it
    return rgba;
}

void takeDownContext(Gl& gl) {
    glDeleteProgram(gl.program);
    glDeleteFramebuffers(1, &gl.framebuffer);
    glDeleteRenderbuffers(1, &gl.colour);
    eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(gl.display, gl.context);
    eglDestroySurface(gl.display, gl.surface);
}

// --- Checking and saving what was drawn ---

long countPixelsOtherThan(const Case& c, const std::vector<uint8_t>& drawn, bool black) {
    long other = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* pixel = &drawn[(static_cast<size_t>(y) * c.width + x) * 4];
            bool same = true;
            for (int ch = 0; ch < 4 && same; ++ch) {
                const uint8_t expected = black ? (ch == 3 ? 255 : 0) : ch < c.bytesPerPixel ? patternByte(x, y, ch, c) : 255;
                same = pixel[ch] == expected;
            }
            if (!same) ++other;
        }
    }
    return other;
}

std::string besideThisProgram(const std::string& file) {
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string("./demo");
    dir.erase(dir.find_last_of('/') + 1);
    return dir + file;
}

bool writePng(const Case& c, const std::vector<uint8_t>& rgba, const std::string& name) {
    const std::string path = besideThisProgram(name);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(c.width);
    image.height = static_cast<png_uint_32>(c.height);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    printf("  wrote what the draw rendered to %s\n", written ? path.c_str() : "(failed)");
    png_image_free(&image);
    return written;
}

std::string pngName(const Case& c, const char* suffix) {
    return "lumivar-demo-" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-" + c.formatName + suffix +
           ".png";
}

// --- The library's calls ---

int createTexture(const Case& c) {
    const int texture = createLumivar(c.width, c.height, c.format);
    if (texture <= 0) printf("  createLumivar failed: %d\n", texture);
    else printf("  createLumivar gave texture %d\n", texture);
    return texture;
}

// The texture was created by the library, so it is bound to GL_TEXTURE_2D.
void setLinearMinFilter() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    printf("  set GL_TEXTURE_MIN_FILTER to GL_LINEAR\n");
}

bool writeThroughTheLibrary(const Case& c, int texture) {
    auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
    if (pixels == nullptr) {
        printf("  requireBufferByTexId failed\n");
        return false;
    }
    writePattern(c, pixels);
    printf("  required the pixels, wrote %d rows of %d bytes at %p, released\n", c.height, c.width * c.bytesPerPixel,
           static_cast<void*>(pixels));
    return releaseBufferByTexId(texture) == 1;
}

bool walkOneTexture(const Gl& gl, const Case& c, const char* why) {
    printf("\n%d x %d %s (%s)\n", c.width, c.height, c.formatName, why);
    const int texture = createTexture(c);
    if (texture <= 0) return false;
    setLinearMinFilter();
    bool ok = writeThroughTheLibrary(c, texture);
    const std::vector<uint8_t> drawn = drawTexture(gl, c, texture);
    const long wrong = countPixelsOtherThan(c, drawn, false);
    printf("  drew it: %ld of %ld pixels wrong\n", wrong, static_cast<long>(c.width) * c.height);
    ok = writePng(c, drawn, pngName(c, "")) && wrong == 0 && ok;
    deleteLumivar(texture);
    printf("  deleted; glIsTexture(%d) is %s\n", texture, glIsTexture(static_cast<GLuint>(texture)) ? "true" : "false");
    return ok;
}

bool walkWithoutTheFilterFirst(const Gl& gl, const Case& c) {
    printf("\n%d x %d %s, drawn before its min filter is set\n", c.width, c.height, c.formatName);
    const int texture = createTexture(c);
    if (texture <= 0) return false;
    bool ok = writeThroughTheLibrary(c, texture);
    const std::vector<uint8_t> black = drawTexture(gl, c, texture);
    const long notBlack = countPixelsOtherThan(c, black, true);
    printf("  drew it: %s (%ld pixels not black)\n", notBlack == 0 ? "black" : "NOT black", notBlack);
    printf("  why: GL_TEXTURE_MIN_FILTER is still GL_NEAREST_MIPMAP_LINEAR, GL ES's default; the EGL\n"
           "  image gives the texture level 0 only, so under a mipmap filter it is incomplete and\n"
           "  samples (0, 0, 0, 1). The library sets no texture parameter.\n");
    ok = writePng(c, black, pngName(c, "-without-min-filter")) && notBlack == 0 && ok;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    setLinearMinFilter();
    const long wrong = countPixelsOtherThan(c, drawTexture(gl, c, texture), false);
    printf("  drew it again: %ld pixels wrong\n", wrong);
    deleteLumivar(texture);
    printf("  deleted\n");
    return ok && wrong == 0;
}

}  // namespace

int main() {
    // This machine has no window system: Mesa's default display is its
    // surfaceless one when EGL_PLATFORM says so. A device needs no such line.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    Gl gl;
    if (!bringUpContext(gl) || !buildProgram(gl)) {
        printf("no GL ES 2 context on the default display\n");
        return 1;
    }
    printf("libLumivar demo on %s (GL_RENDERER), %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
           reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    printf("Each PNG holds the rows glReadPixels gives, row 0 (the texture's row 0) at the top of the file:\n"
           "on a screen, where row 0 is the bottom, the picture is the other way up.\n");

    bool ok = walkOneTexture(gl, {640, 480, GL_RGBA, 4, "rgba"}, "stride == width: the caller writes the texture's own memory");
    ok = walkOneTexture(gl, {98, 75, GL_RGBA, 4, "rgba"}, "stride != width: the caller writes a packed copy that release carries back") && ok;
    ok = walkOneTexture(gl, {98, 75, GL_RGB, 3, "rgb"}, "3-byte pixels") && ok;
    ok = walkWithoutTheFilterFirst(gl, {160, 120, GL_RGBA, 4, "rgba"}) && ok;
    takeDownContext(gl);
    printf("\n%s\n", ok ? "every pixel drawn as written" : "FAILED");
    return ok ? 0 : 1;
}
