// The system's libEGL exports only core entry points; the extension functions
// libLumivar calls as linked symbols are resolved here through
// eglGetProcAddress, once each. eglGetNativeClientBufferANDROID is the
// platform's EGL loader's own, not a driver's: it is answered here as the
// loader answers it, from libnativewindow.
#include "hardware_buffer_helpers.h"
#include "host_internal.h"
#include "real_gl.h"

namespace {

template <typename Function>
Function resolve(const char* name) {
    static_assert(sizeof(Function) == sizeof(__eglMustCastToProperFunctionPointerType), "a function pointer");
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

using CreateImage = EGLImageKHR (*)(EGLDisplay, EGLContext, EGLenum, EGLClientBuffer, const EGLint*);
using DestroyImage = EGLBoolean (*)(EGLDisplay, EGLImageKHR);
using ImageTargetTexture = void (*)(GLenum, GLeglImageOES);

}  // namespace

extern "C" EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                                         EGLClientBuffer buffer, const EGLint* attrib_list) {
    static const CreateImage create = resolve<CreateImage>("eglCreateImageKHR");
    return create == nullptr ? EGL_NO_IMAGE_KHR : create(dpy, ctx, target, buffer, attrib_list);
}

extern "C" EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image) {
    static const DestroyImage destroy = resolve<DestroyImage>("eglDestroyImageKHR");
    return destroy == nullptr ? EGL_FALSE : destroy(dpy, image);
}

extern "C" void glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image) {
    static const ImageTargetTexture attach = resolve<ImageTargetTexture>("glEGLImageTargetTexture2DOES");
    if (attach != nullptr) attach(target, image);
}

extern "C" EGLClientBuffer eglGetNativeClientBufferANDROID(const struct AHardwareBuffer* buffer) {
    return const_cast<ANativeWindowBuffer*>(android::AHardwareBuffer_to_ANativeWindowBuffer(buffer));
}
