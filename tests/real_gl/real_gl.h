// A GLES 2 context on the system's EGL (Mesa), for the real-peer test.
#ifndef LUMIVAR_TESTS_REAL_GL_H
#define LUMIVAR_TESTS_REAL_GL_H

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// A GLES 2 context made current without a surface on the default display.
// Mesa picks the surfaceless platform when EGL_PLATFORM=surfaceless; its
// software renderer offers no configs, so the context has none
// (EGL_KHR_no_config_context).
class RealGlContext {
public:
    bool open() {
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;  // EGL_NO_CONFIG_KHR where the display offers no config
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        return context_ != EGL_NO_CONTEXT && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }

    void close() {
        if (display_ == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        // No eglTerminate: it unloads the driver, whose leftover allocations
        // would then show as leaks of an unknown module.
        display_ = EGL_NO_DISPLAY;
    }

    ~RealGlContext() { close(); }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

#endif
