/*
 * Our own declaration of the platform's <nativebase/nativebase.h> for the
 * host: the native window buffer a GraphicBuffer is, as EGL sees it, with the
 * platform's names. The device's layout has more fields; a device build uses
 * the platform's own header.
 */
#ifndef ANDROID_NATIVE_BASE_H
#define ANDROID_NATIVE_BASE_H

#include <stdint.h>
#include <sys/cdefs.h>

#include <cutils/native_handle.h>

__BEGIN_DECLS

/* The reference count behind every native object: incRef/decRef keep the
 * object that embeds it alive for as long as a consumer holds it. */
typedef struct android_native_base_t {
    int magic;
    int version;
    void* reserved[4];
    void (*incRef)(struct android_native_base_t* base);
    void (*decRef)(struct android_native_base_t* base);
} android_native_base_t;

typedef struct ANativeWindowBuffer {
    struct android_native_base_t common;
    int width;
    int height;
    int stride; /* row pitch in pixels */
    int format;
    int usage_deprecated;
    uintptr_t layerCount;
    const native_handle_t* handle;
    uint64_t usage;
} ANativeWindowBuffer_t;

__END_DECLS

#endif
