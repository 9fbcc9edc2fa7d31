// The one GL sampling program of the checks that draw: a GL ES context of
// their own on the default display, a program that draws a GL_TEXTURE_2D over
// a framebuffer, and the framebuffer's pixels read back; and the strings EGL
// and GL report. The device test and the device benchmark include it from
// beside them; the tests and benchmarks on Mesa, and the real-peer test for
// its context, from this folder. Only EGL, GL ES 2 and the C and C++
// libraries (C++14), as the device sources, so it builds wherever they do:
// on a device, where it sits in the module's own folder, and on Mesa, where
// the display is Mesa's surfaceless one only when EGL_PLATFORM=surfaceless is
// set before the first EGL call (the caller's to do).
#ifndef LUMIVAR_DEVICE_GL_DRAWING_H
#define LUMIVAR_DEVICE_GL_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

namespace device {

// --- What the device says it is ---------------------------------------------

inline bool hasExtension(const char* extensions, const std::string& name) {
    const std::string list = std::string(" ") + (extensions != nullptr ? extensions : "") + " ";
    return list.find(" " + name + " ") != std::string::npos;
}

inline std::string glString(GLenum name) {
    const GLubyte* value = glGetString(name);
    return value != nullptr ? reinterpret_cast<const char*>(value) : "(none)";
}

inline std::string eglString(EGLDisplay display, EGLint name) {
    const char* value = eglQueryString(display, name);
    return value != nullptr ? value : "(none)";
}

// --- A context of our own -----------------------------------------------------

// A GL ES context on the default display, current without a surface where
// the display offers that, else with a 1x1 pbuffer. Each step says what
// failed ("" when it worked); which versions to try, and what to say when
// none has a context, are the caller's.
class EglContext {
public:
    enum class Made { kContext, kNoConfig, kNoContext };

    std::string openDisplay() {
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY) return "eglGetDisplay(EGL_DEFAULT_DISPLAY) gave EGL_NO_DISPLAY";
        if (!eglInitialize(display_, nullptr, nullptr)) return "eglInitialize failed";
        initialised_ = true;
        surfaceless_ = hasExtension(eglQueryString(display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return "eglBindAPI(EGL_OPENGL_ES_API) failed";
        return "";
    }

    // A context of GL ES `version` (2 or 3) on the first config that renders it.
    Made createContext(int version) {
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                        version == 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT,
                                        EGL_SURFACE_TYPE, surfaceless_ ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config_, 1, &count) || count < 1) return Made::kNoConfig;
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
        context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) return Made::kNoContext;
        version_ = version;
        return Made::kContext;
    }

    std::string makeCurrent() {
        if (!surfaceless_) {
            const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface_ = eglCreatePbufferSurface(display_, config_, pbufferAttribs);
            if (surface_ == EGL_NO_SURFACE) return "eglCreatePbufferSurface failed";
        }
        if (!eglMakeCurrent(display_, surface_, surface_, context_)) return "eglMakeCurrent failed";
        return "";
    }

    void takeDown() {
        if (display_ != EGL_NO_DISPLAY && initialised_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        surface_ = EGL_NO_SURFACE;
        context_ = EGL_NO_CONTEXT;
        // No eglTerminate: the library goes on using the default display.
    }

    EGLDisplay display() const { return display_; }
    bool hasContext() const { return context_ != EGL_NO_CONTEXT; }
    bool isCurrent() const { return hasContext() && eglGetCurrentContext() == context_; }
    bool surfaceless() const { return surfaceless_; }
    int version() const { return version_; }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    bool initialised_ = false;
    bool surfaceless_ = false;
    EGLConfig config_ = nullptr;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    int version_ = 0;
};

// --- Drawing a texture --------------------------------------------------------

// A context of its own, current, with the sampling program in use: each
// draw samples a GL_TEXTURE_2D over the whole framebuffer, which the quad
// maps texture coordinate (0, 0) to the framebuffer's first pixel, so each
// pixel samples the texel under it when the sizes match.
class Drawing {
public:
    Drawing() = default;
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // A context of the first GL ES version of `versions` (2 or 3) the
    // display has a context of, current, and the program built: "" when it is
    // up, else what failed. close() takes down whatever was made; its owner
    // calls it, since a global's destructor would make EGL calls at exit.
    std::string open(std::initializer_list<int> versions) {
        std::string failure = egl_.openDisplay();
        if (!failure.empty()) return failure;
        EglContext::Made made = EglContext::Made::kNoConfig;
        for (const int version : versions) {
            made = egl_.createContext(version);
            if (made == EglContext::Made::kContext) break;
        }
        if (made != EglContext::Made::kContext) return noContext(versions, made);
        failure = egl_.makeCurrent();
        if (!failure.empty()) return failure;
        std::string log;
        return buildProgram(&log) ? "" : "the sampling program does not link: " + log;
    }

    void close() {
        if (!egl_.hasContext()) return;
        if (egl_.isCurrent()) {
            glDeleteProgram(program_);
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteTextures(1, &colour_);
        }
        program_ = framebuffer_ = colour_ = 0;
        egl_.takeDown();
    }

    const EglContext& context() const { return egl_; }

    // The framebuffer the draws go to, an RGBA texture of width x height as
    // its colour attachment: colour-renderable on every GL ES 2, unlike an
    // 8-bit renderbuffer, which needs GL_OES_rgb8_rgba8. Made on the first
    // call, given new storage on each, and left bound to GL_TEXTURE_2D: a
    // draw binds its own. False when it is incomplete.
    bool useFramebuffer(int width, int height) {
        if (framebuffer_ == 0) {
            glGenFramebuffers(1, &framebuffer_);
            glGenTextures(1, &colour_);
        }
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glViewport(0, 0, width, height);
        width_ = width;
        height_ = height;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // The texture drawn over the framebuffer; leaves it bound to unit 0.
    void draw(GLuint texture) const {
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // glFinish after: the GPU is done with the texture, so the next require
    // may write it.
    void drawAndFinish(GLuint texture) const {
        draw(texture);
        glFinish();
    }

    // Every pixel of the framebuffer as RGBA rows, row 0 first: the
    // texture's row 0, since glReadPixels starts at the framebuffer's first
    // pixel too. glFinish after, as drawAndFinish.
    std::vector<uint8_t> drawAndReadBack(GLuint texture) const {
        draw(texture);
        std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glFinish();
        return rgba;
    }

private:
    static std::string noContext(std::initializer_list<int> versions, EglContext::Made made) {
        std::string tried;
        for (const int version : versions) tried += (tried.empty() ? "GL ES " : " or GL ES ") + std::to_string(version);
        if (versions.size() > 1) return "no " + tried + " context on the default display";
        return made == EglContext::Made::kNoConfig ? "no EGL config renders " + tried
                                                   : "eglCreateContext (" + tried + ") failed";
    }

    static GLuint compileShader(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // Attribute 0 "corner", the sampler "image" on texture unit 0. highp
    // where the fragment stage has it: at 1918 texels a mediump coordinate
    // cannot tell neighbouring texels apart.
    bool buildProgram(std::string* log) {
        const GLuint vertex = compileShader(GL_VERTEX_SHADER,
                                            "attribute vec2 corner;\n"
                                            "varying highp vec2 at;\n"
                                            "void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n");
        const GLuint fragment = compileShader(GL_FRAGMENT_SHADER,
                                              "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                              "precision highp float;\n"
                                              "#else\n"
                                              "precision mediump float;\n"
                                              "#endif\n"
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
        if (linked == 0) {
            char text[1024] = {};
            glGetProgramInfoLog(program_, sizeof text, nullptr, text);
            *log = text;
            return false;
        }
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "image"), 0);
        return true;
    }

    EglContext egl_;
    GLuint program_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace device

#endif
