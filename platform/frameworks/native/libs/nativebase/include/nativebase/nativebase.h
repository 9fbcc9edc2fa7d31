/*
 * Our own declaration of the platform's <nativebase/nativebase.h>, which no
 * Debian package carries for API 27: the native window buffer a GraphicBuffer
 * is, as EGL sees it, with the platform's names and field layout.
 */
#ifndef ANDROID_NATIVE_BASE_H
#define ANDROID_NATIVE_BASE_H

#include <stdint.h>
#include <string.h>
#include <sys/cdefs.h>

#include <cutils/native_handle.h>

__BEGIN_DECLS

#ifdef __cplusplus
#define ANDROID_NATIVE_UNSIGNED_CAST(x) static_cast<unsigned int>(x)
#else
#define ANDROID_NATIVE_UNSIGNED_CAST(x) ((unsigned int)(x))
#endif

/* Four characters as one big-endian word: how native objects say what they are. */
#define ANDROID_NATIVE_MAKE_CONSTANT(a, b, c, d)                                    \
    ((ANDROID_NATIVE_UNSIGNED_CAST(a) << 24) | (ANDROID_NATIVE_UNSIGNED_CAST(b) << 16) | \
     (ANDROID_NATIVE_UNSIGNED_CAST(c) << 8) | (ANDROID_NATIVE_UNSIGNED_CAST(d)))

#define ANDROID_NATIVE_BUFFER_MAGIC ANDROID_NATIVE_MAKE_CONSTANT('_', 'b', 'f', 'r')

/* The head of every native object: what it is (magic), the size of the
 * struct its producer was built with (version), and the reference count that
 * keeps the object embedding it alive for as long as a consumer holds it. */
typedef struct android_native_base_t {
    int magic;
    int version;
    void* reserved[4];
    void (*incRef)(struct android_native_base_t* base);
    void (*decRef)(struct android_native_base_t* base);
} android_native_base_t;

typedef struct ANativeWindowBuffer {
#ifdef __cplusplus
    /* A consumer (EGL) refuses a buffer whose magic or version it does not
     * know; the version is this struct's size as the producer compiled it. */
    ANativeWindowBuffer() {
        common.magic = ANDROID_NATIVE_BUFFER_MAGIC;
        common.version = sizeof(ANativeWindowBuffer);
        memset(common.reserved, 0, sizeof(common.reserved));
    }
#endif
    struct android_native_base_t common;
    int width;
    int height;
    int stride; /* row pitch in pixels */
    int format;
    int usage_deprecated;
    uintptr_t layerCount;
    void* reserved[1];
    const native_handle_t* handle;
    uint64_t usage;
    /* The 64-bit usage took one slot of eight on 64-bit builds, two on 32-bit. */
    void* reserved_proc[8 - (sizeof(void*) > 4 ? 1 : 2)];
} ANativeWindowBuffer_t;

typedef struct ANativeWindowBuffer ANativeWindowBuffer;

__END_DECLS

#endif
