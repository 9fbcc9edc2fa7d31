// The EGL entry points libLumivar calls, with EGL_KHR_image_base and the
// Android native-buffer image target. Declared here as linked functions.
#ifndef LUMIVAR_PLATFORM_EGL_H
#define LUMIVAR_PLATFORM_EGL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Gives the library C-linkage declarations and constants for the path from a display and a native
// buffer to an EGL image. The handle types are all plain void pointers, so the compiler won't
// catch one passed in place of another.
typedef int32_t EGLint;
typedef unsigned int EGLBoolean;
typedef unsigned int EGLenum;
typedef void* EGLDisplay;
typedef void* EGLContext;
typedef void* EGLClientBuffer;
typedef void* EGLImageKHR;
typedef void* EGLNativeDisplayType;

#define EGL_DEFAULT_DISPLAY ((EGLNativeDisplayType)0)
#define EGL_NO_DISPLAY ((EGLDisplay)0)
#define EGL_NO_CONTEXT ((EGLContext)0)
#define EGL_NO_IMAGE_KHR ((EGLImageKHR)0)
#define EGL_FALSE 0
#define EGL_TRUE 1
#define EGL_NONE 0x3038

#define EGL_SUCCESS 0x3000
#define EGL_BAD_ALLOC 0x3003
#define EGL_BAD_CONTEXT 0x3006
#define EGL_BAD_DISPLAY 0x3008
#define EGL_BAD_PARAMETER 0x300C

#define EGL_NATIVE_BUFFER_ANDROID 0x3140

EGLDisplay eglGetDisplay(EGLNativeDisplayType display_id);
// Reading the error also resets it to EGL_SUCCESS, so read it once, straight after the failing
// call.
EGLint eglGetError(void);
EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                              EGLClientBuffer buffer, const EGLint* attrib_list);
// Textures already made from the image keep its pixels.
EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image);

#ifdef __cplusplus
}
#endif

#endif
