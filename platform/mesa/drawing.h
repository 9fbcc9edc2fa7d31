// What the GPU samples, on Mesa's real driver: a GL ES 2 context current on
// the default display, a program that samples a GL_TEXTURE_2D over a
// framebuffer, and the framebuffer's pixels read back. For the tests and the
// benchmarks on Mesa; libLumivar itself never includes it. The display is
// Mesa's surfaceless one only when EGL_PLATFORM=surfaceless is set before the
// first EGL call, which is the caller's to do.
#ifndef LUMIVAR_PLATFORM_MESA_DRAWING_H
#define LUMIVAR_PLATFORM_MESA_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace mesa {

class Drawing {
public:
    Drawing() = default;
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    ~Drawing() { close(); }

    // Makes the context current and builds the program: "" when it is up,
    // else the step that failed. close() takes down whatever was made.
    std::string open() {
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY) return "eglGetDisplay";
        if (!eglInitialize(display_, nullptr, nullptr)) return "eglInitialize";
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return "eglBindAPI";
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;  // a surfaceless display may offer none: EGL_KHR_no_config_context
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) return "eglCreateContext";
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return "eglMakeCurrent";
        if (!buildProgram()) return "the sampling program does not link";
        return "";
    }

    void close() {
        if (context_ == EGL_NO_CONTEXT) return;
        if (program_ != 0) glDeleteProgram(program_);
        if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
        if (colour_ != 0) glDeleteRenderbuffers(1, &colour_);
        program_ = framebuffer_ = colour_ = 0;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
        // No eglTerminate: it unloads the driver, whose leftover allocations
        // would then show as leaks of an unknown module.
    }

    // The framebuffer the draws go to, width x height RGBA8, made on the
    // first call and given new storage on each. False when it is incomplete.
    bool useFramebuffer(int width, int height) {
        if (framebuffer_ == 0) {
            glGenFramebuffers(1, &framebuffer_);
            glGenRenderbuffers(1, &colour_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glViewport(0, 0, width, height);
        width_ = width;
        height_ = height;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Draws the texture over the whole framebuffer, each pixel sampling the
    // texel centre under it when the sizes match. Leaves the texture bound to
    // unit 0.
    void draw(GLuint texture) const {
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // glFinish: the GPU is done with the texture, so the next lock may write it.
    void drawAndFinish(GLuint texture) const {
        draw(texture);
        glFinish();
    }

    // Every pixel of the framebuffer as RGBA rows, row 0 first: the texture's
    // row 0, since the quad maps texture coordinate (0, 0) to the
    // framebuffer's first pixel and glReadPixels starts there too.
    std::vector<uint8_t> drawAndReadBack(GLuint texture) const {
        draw(texture);
        std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glFinish();
        return rgba;
    }

private:
    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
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
        if (linked == 0) return false;
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "image"), 0);
        return true;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint program_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace mesa

#endif
