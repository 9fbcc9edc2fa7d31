// The system's EGL and GLES (Mesa), loaded privately with dlopen: this process
// also carries the host platform, whose EGL and GL symbols must keep serving
// libLumivar.
#ifndef LUMIVAR_BENCH_SYSTEM_GL_H
#define LUMIVAR_BENCH_SYSTEM_GL_H

#include <dlfcn.h>

#include <cstdlib>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

// Looks up a fixed set of EGL and GLES functions at run time and calls them through pointer
// members. Run open() first, on the thread that will use GL: it loads both libraries, has load()
// fill the pointers, then makes a context current through them. Until it returns true the pointers
// may be null, all or in part. The class never closes the libraries, so a copied pointer outlives
// the object.
class SystemGl {
public:
    using Display = EGLDisplay (*)(EGLNativeDisplayType);
    using Initialize = EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*);
    using BindApi = EGLBoolean (*)(EGLenum);
    using CreateContext = EGLContext (*)(EGLDisplay, void*, EGLContext, const EGLint*);
    using MakeCurrent = EGLBoolean (*)(EGLDisplay, void*, void*, EGLContext);
    using GenTextures = void (*)(GLsizei, GLuint*);
    using BindTexture = void (*)(GLenum, GLuint);
    using DeleteTextures = void (*)(GLsizei, const GLuint*);
    using TexParameteri = void (*)(GLenum, GLenum, GLint);
    using TexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    using TexSubImage2D = void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    using Finish = void (*)(void);
    using GetString = const unsigned char* (*)(GLenum);

    static constexpr EGLenum kOpenGlEsApi = 0x30A0;
    static constexpr EGLint kContextClientVersion = 0x3098;
    static constexpr GLenum kUnsignedByte = 0x1401;
    static constexpr GLenum kTextureMinFilter = 0x2801;
    static constexpr GLint kNearest = 0x2600;
    static constexpr GLenum kRenderer = 0x1F01;

    // A GLES 2 context current on this thread, on Mesa's surfaceless platform
    // and with no config (its software renderer offers none). False if the
    // system has no such EGL.
    bool open() {
        // The final 0 keeps a value already in the environment. This has to precede getDisplay,
        // where Mesa picks the platform.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        // RTLD_LOCAL keeps these symbols out of the lookup for libraries loaded later, and
        // RTLD_NOW makes an unresolved symbol fail here instead of at a first call.
        egl_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        gles_ = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (egl_ == nullptr || gles_ == nullptr) return false;
        if (!load()) return false;
        const EGLDisplay display = getDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !initialize(display, nullptr, nullptr)) return false;
        // The bound API is per-thread state that decides which kind of context createContext
        // makes, so it comes first.
        bindApi(kOpenGlEsApi);
        const EGLint attribs[] = {kContextClientVersion, 2, EGL_NONE};
        const EGLContext context = createContext(display, nullptr, EGL_NO_CONTEXT, attribs);
        // With null draw and read surfaces there is no default framebuffer: texture calls work,
        // but drawing would need a framebuffer object.
        return context != EGL_NO_CONTEXT && makeCurrent(display, nullptr, nullptr, context);
    }

    Display getDisplay = nullptr;
    Initialize initialize = nullptr;
    BindApi bindApi = nullptr;
    CreateContext createContext = nullptr;
    MakeCurrent makeCurrent = nullptr;
    GenTextures genTextures = nullptr;
    BindTexture bindTexture = nullptr;
    DeleteTextures deleteTextures = nullptr;
    TexParameteri texParameteri = nullptr;
    TexImage2D texImage2D = nullptr;
    TexSubImage2D texSubImage2D = nullptr;
    Finish finish = nullptr;
    GetString getString = nullptr;

private:
    // Function is deduced from the member passed in, so the cast always matches that member's
    // declared signature.
    template <typename Function>
    bool find(void* library, const char* name, Function* function) {
        *function = reinterpret_cast<Function>(dlsym(library, name));
        return *function != nullptr;
    }

    // The chain stops at the first missing name, leaving later pointers null. A new function needs
    // a type alias, a member and a link here, with the handle of the library that exports it.
    bool load() {
        return find(egl_, "eglGetDisplay", &getDisplay) && find(egl_, "eglInitialize", &initialize) &&
               find(egl_, "eglBindAPI", &bindApi) && find(egl_, "eglCreateContext", &createContext) &&
               find(egl_, "eglMakeCurrent", &makeCurrent) && find(gles_, "glGenTextures", &genTextures) &&
               find(gles_, "glBindTexture", &bindTexture) && find(gles_, "glDeleteTextures", &deleteTextures) &&
               find(gles_, "glTexParameteri", &texParameteri) && find(gles_, "glTexImage2D", &texImage2D) &&
               find(gles_, "glTexSubImage2D", &texSubImage2D) && find(gles_, "glFinish", &finish) &&
               find(gles_, "glGetString", &getString);
    }

    void* egl_ = nullptr;
    void* gles_ = nullptr;
};

#endif
