// Host EGL: one default display and EGL images over native buffers.
//
// An image holds a reference on its buffer from creation until it is
// destroyed, so a buffer outlives every image made from it.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <map>

#include "hardware_buffer_helpers.h"
#include "host_internal.h"

namespace {

struct Image {
    int id;
    ANativeWindowBuffer* buffer;
};

int gDisplayObject;  // its address is the default display's handle
EGLDisplay const kDisplay = &gDisplayObject;
thread_local EGLint tError = EGL_SUCCESS;

std::map<EGLImageKHR, Image>& liveImages() {
    static std::map<EGLImageKHR, Image> images;
    return images;
}

const char* displayName(EGLDisplay dpy) {
    if (dpy == kDisplay) return "display";
    return dpy == EGL_NO_DISPLAY ? "EGL_NO_DISPLAY" : "unknown-display";
}

EGLImageKHR fail(EGLint error) {
    tError = error;
    return EGL_NO_IMAGE_KHR;
}

bool attribsAreEmpty(const EGLint* attribs) { return attribs == nullptr || attribs[0] == EGL_NONE; }

// A device's EGL takes a client buffer only if it says it is a native window
// buffer of the layout the driver was built with.
bool isNativeBufferOfThisLayout(const ANativeWindowBuffer& native) {
    return native.common.magic == static_cast<int>(ANDROID_NATIVE_BUFFER_MAGIC) &&
           native.common.version == static_cast<int>(sizeof(ANativeWindowBuffer));
}

EGLImageKHR createImage(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                        const EGLint* attribs) {
    auto* native = static_cast<ANativeWindowBuffer*>(buffer);
    if (dpy != kDisplay || !host::displayAvailable()) return fail(EGL_BAD_DISPLAY);
    if (ctx != EGL_NO_CONTEXT) return fail(EGL_BAD_CONTEXT);
    if (target != EGL_NATIVE_BUFFER_ANDROID || !attribsAreEmpty(attribs)) return fail(EGL_BAD_PARAMETER);
    if (host::gpuPixels(native) == nullptr) return fail(EGL_BAD_PARAMETER);  // not live, or not allocated
    if (!isNativeBufferOfThisLayout(*native)) return fail(EGL_BAD_PARAMETER);
    if (host::imageCreationFails()) return fail(EGL_BAD_ALLOC);
    auto* handle = new int(0);  // a unique address for the image's handle
    native->common.incRef(&native->common);
    liveImages().emplace(handle, Image{host::newImageId(), native});
    host::countLive(&host::Counts::liveImages, +1);
    tError = EGL_SUCCESS;
    return handle;
}

}  // namespace

extern "C" EGLDisplay eglGetDisplay(EGLNativeDisplayType display_id) {
    const EGLDisplay dpy =
        display_id == EGL_DEFAULT_DISPLAY && host::displayAvailable() ? kDisplay : EGL_NO_DISPLAY;
    host::record("eglGetDisplay(%s) -> %s",
                 display_id == EGL_DEFAULT_DISPLAY ? "EGL_DEFAULT_DISPLAY" : "other", displayName(dpy));
    return dpy;
}

extern "C" EGLint eglGetError(void) {
    const EGLint error = tError;
    tError = EGL_SUCCESS;
    return error;
}

extern "C" EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                                         EGLClientBuffer buffer, const EGLint* attrib_list) {
    const int bufferId = host::bufferId(static_cast<ANativeWindowBuffer*>(buffer));
    const EGLImageKHR image = createImage(dpy, ctx, target, buffer, attrib_list);
    char result[32] = "EGL_NO_IMAGE_KHR";
    if (image != EGL_NO_IMAGE_KHR) snprintf(result, sizeof result, "image#%d", host::imageId(image));
    host::record("eglCreateImageKHR(%s, %s, 0x%x, #%d, %s) -> %s", displayName(dpy),
                 ctx == EGL_NO_CONTEXT ? "EGL_NO_CONTEXT" : "context", target, bufferId,
                 attrib_list == nullptr ? "null" : "attribs", result);
    return image;
}

extern "C" EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image) {
    const auto found = liveImages().find(image);
    const int id = found == liveImages().end() ? 0 : found->second.id;
    EGLBoolean result = EGL_FALSE;
    if (dpy != kDisplay || !host::displayAvailable()) {
        tError = EGL_BAD_DISPLAY;
    } else if (found == liveImages().end()) {
        tError = EGL_BAD_PARAMETER;
    } else {
        ANativeWindowBuffer* buffer = found->second.buffer;
        liveImages().erase(found);
        delete static_cast<int*>(image);
        host::countLive(&host::Counts::liveImages, -1);
        buffer->common.decRef(&buffer->common);
        result = EGL_TRUE;
    }
    host::record("eglDestroyImageKHR(%s, image#%d) -> %s", displayName(dpy), id,
                 result == EGL_TRUE ? "EGL_TRUE" : "EGL_FALSE");
    return result;
}

ANativeWindowBuffer* host::imageBuffer(EGLImageKHR image) {
    const auto found = liveImages().find(image);
    return found == liveImages().end() ? nullptr : found->second.buffer;
}

int host::imageId(EGLImageKHR image) {
    const auto found = liveImages().find(image);
    return found == liveImages().end() ? 0 : found->second.id;
}

// The native buffer behind an AHardwareBuffer, as the client buffer of an
// EGL_NATIVE_BUFFER_ANDROID image; the image takes its own reference.
extern "C" EGLClientBuffer eglGetNativeClientBufferANDROID(const struct AHardwareBuffer* buffer) {
    const ANativeWindowBuffer* native = android::AHardwareBuffer_to_ANativeWindowBuffer(buffer);
    const int bufferId = host::bufferId(native);
    host::record("eglGetNativeClientBufferANDROID(#%d)", bufferId);
    if (bufferId == 0) {
        tError = EGL_BAD_PARAMETER;
        return nullptr;
    }
    return const_cast<ANativeWindowBuffer*>(native);
}
