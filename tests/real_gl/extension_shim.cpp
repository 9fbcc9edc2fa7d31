// The system's libEGL exports only core entry points; the extension functions
// libLumivar calls as linked symbols are handed here to the driver's own,
// through eglGetProcAddress. eglGetNativeClientBufferANDROID is the platform's
// EGL loader's own, not a driver's: it is answered here as the loader answers
// it, from libnativewindow.
#include "egl_extensions.h"

extern "C" EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                                         EGLClientBuffer buffer, const EGLint* attrib_list) {
    return egl_extensions::createImage(dpy, ctx, target, buffer, attrib_list);
}

extern "C" EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image) {
    return egl_extensions::destroyImage(dpy, image);
}

extern "C" void glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image) {
    egl_extensions::imageTargetTexture(target, image);
}

extern "C" EGLClientBuffer eglGetNativeClientBufferANDROID(const struct AHardwareBuffer* buffer) {
    return egl_extensions::nativeClientBuffer(buffer);
}
