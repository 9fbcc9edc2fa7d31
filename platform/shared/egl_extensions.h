// The EGL and GL ES extension entry points libLumivar links by name, as a
// Linux driver has them: only behind eglGetProcAddress (Mesa's libEGL and
// libGLESv2 export the core entry points only). Looked up once, at the first
// call, when a display is up. For the shims that define those names in front
// of the machine's own EGL (the Mesa platform's and the real-peer test's);
// libLumivar itself never includes it.
#ifndef LUMIVAR_PLATFORM_SHARED_EGL_EXTENSIONS_H
#define LUMIVAR_PLATFORM_SHARED_EGL_EXTENSIONS_H

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "hardware_buffer_helpers.h"

namespace egl_extensions {

// The driver's entry point of that name; null where it has none.
template <typename Function>
Function resolve(const char* name) {
    static_assert(sizeof(Function) == sizeof(__eglMustCastToProperFunctionPointerType), "a function pointer");
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// The driver's own image entry points, the three libLumivar links.
struct ImageFunctions {
    PFNEGLCREATEIMAGEKHRPROC createImage = resolve<PFNEGLCREATEIMAGEKHRPROC>("eglCreateImageKHR");
    PFNEGLDESTROYIMAGEKHRPROC destroyImage = resolve<PFNEGLDESTROYIMAGEKHRPROC>("eglDestroyImageKHR");
    PFNGLEGLIMAGETARGETTEXTURE2DOESPROC imageTargetTexture =
        resolve<PFNGLEGLIMAGETARGETTEXTURE2DOESPROC>("glEGLImageTargetTexture2DOES");
};

inline const ImageFunctions& driver() {
    static const ImageFunctions functions;
    return functions;
}

// Each call handed to the driver's entry point, or failed where it has none.
inline EGLImageKHR createImage(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                               const EGLint* attrib_list) {
    const PFNEGLCREATEIMAGEKHRPROC create = driver().createImage;
    return create == nullptr ? EGL_NO_IMAGE_KHR : create(dpy, ctx, target, buffer, attrib_list);
}

inline EGLBoolean destroyImage(EGLDisplay dpy, EGLImageKHR image) {
    const PFNEGLDESTROYIMAGEKHRPROC destroy = driver().destroyImage;
    return destroy == nullptr ? EGL_FALSE : destroy(dpy, image);
}

inline void imageTargetTexture(GLenum target, GLeglImageOES image) {
    const PFNGLEGLIMAGETARGETTEXTURE2DOESPROC attach = driver().imageTargetTexture;
    if (attach != nullptr) attach(target, image);
}

// eglGetNativeClientBufferANDROID as Android's EGL loader answers it (it is
// the loader's own, not a driver's, so Mesa has none): the native buffer the
// AHardwareBuffer is, which eglCreateImageKHR(EGL_NATIVE_BUFFER_ANDROID)
// then takes.
inline EGLClientBuffer nativeClientBuffer(const AHardwareBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    return const_cast<ANativeWindowBuffer*>(android::AHardwareBuffer_to_ANativeWindowBuffer(buffer));
}

}  // namespace egl_extensions

#endif
