// What the device test and the device benchmark both need of the device: a
// GL ES context of their own on the default display, a program that draws a
// GL_TEXTURE_2D over a framebuffer, the strings EGL and GL report, and where
// an address lies in /proc/self/maps. Only EGL, GL ES 2 and the C and C++
// libraries (C++14), as both sources, so it builds wherever they do: on a
// device, where it sits in the module's own folder, and on Mesa.
#ifndef LUMIVAR_TESTS_DEVICE_GL_CONTEXT_AND_MAPS_H
#define LUMIVAR_TESTS_DEVICE_GL_CONTEXT_AND_MAPS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// --- Where memory lies --------------------------------------------------------

// The text after the first `fields` blank-separated fields of a line.
inline const char* afterFields(const char* line, int fields) {
    for (int i = 0; i < fields; ++i) {
        line += strspn(line, " ");
        line += strcspn(line, " \n");
    }
    return line + strspn(line, " ");
}

// Where `address` lies, from /proc/self/maps: the mapping holding it, as its
// start and name (its end moves as the heap grows); "" without the file.
inline std::string mappingHolding(const void* address) {
    const unsigned long long at = reinterpret_cast<uintptr_t>(address);
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr) return "";
    char line[512];
    std::string found;
    while (found.empty() && fgets(line, sizeof line, maps) != nullptr) {
        char* rest = nullptr;
        const unsigned long long start = strtoull(line, &rest, 16);
        if (*rest != '-') continue;
        const unsigned long long end = strtoull(rest + 1, &rest, 16);
        if (at < start || at >= end) continue;
        std::string name = afterFields(rest, 4);  // after permissions, offset, device, inode
        name.erase(name.find_last_not_of("\n ") + 1);
        found = std::string(line, strcspn(line, "-")) + " " + (name.empty() ? "(anonymous)" : name);
    }
    fclose(maps);
    return found;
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

// --- Drawing a texture ----------------------------------------------------------

inline GLuint compileShader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// `program` linked from the two sources, with attribute 0 "corner" and the
// sampler "image" on texture unit 0, and left in use; false, with the link's
// log in `log` where one is given, when it does not link.
inline bool buildSamplingProgram(GLuint program, const char* vertexSource, const char* fragmentSource,
                                 std::string* log) {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "corner");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        if (log != nullptr) {
            char text[1024] = {};
            glGetProgramInfoLog(program, sizeof text, nullptr, text);
            *log = text;
        }
        return false;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    return true;
}

// The framebuffer the draws go to, an RGBA texture of width x height as its
// colour attachment: colour-renderable on every GL ES 2, unlike an 8-bit
// renderbuffer, which needs GL_OES_rgb8_rgba8. Both names are made on the
// first call (while 0) and the texture given new storage on each. False
// when it is incomplete.
inline bool useTextureFramebuffer(GLuint* framebuffer, GLuint* colour, int width, int height) {
    if (*framebuffer == 0) {
        glGenFramebuffers(1, framebuffer);
        glGenTextures(1, colour);
    }
    glBindTexture(GL_TEXTURE_2D, *colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *colour, 0);
    glViewport(0, 0, width, height);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The texture drawn over the whole framebuffer by a program of
// buildSamplingProgram: the quad maps texture coordinate (0, 0) to the
// framebuffer's first pixel. Leaves the texture bound to unit 0.
inline void drawTexture(GLuint program, GLuint texture) {
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace device

#endif
