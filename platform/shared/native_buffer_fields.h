// What both host platforms' GraphicBuffers do alike to the native window
// buffer they are: every field filled as a device's allocator fills it before
// allocating (the stride once the pixels exist), and the native reference
// count made the buffer's strong count, as on the platform. ANativeWindowBuffer's
// own constructor has set the magic and version EGL checks.
#ifndef LUMIVAR_PLATFORM_SHARED_NATIVE_BUFFER_FIELDS_H
#define LUMIVAR_PLATFORM_SHARED_NATIVE_BUFFER_FIELDS_H

#include <cstdint>
#include <cstring>

#include <ui/GraphicBuffer.h>

namespace native_buffer_fields {

inline android::GraphicBuffer* owner(android_native_base_t* base) {
    return static_cast<android::GraphicBuffer*>(reinterpret_cast<ANativeWindowBuffer*>(base));
}
inline void incRef(android_native_base_t* base) { owner(base)->incStrong(base); }
inline void decRef(android_native_base_t* base) { owner(base)->decStrong(base); }

inline int toInt(uint32_t value) { return value > INT32_MAX ? -1 : static_cast<int>(value); }

inline void fill(android::GraphicBuffer& buffer, uint32_t width, uint32_t height, android::PixelFormat format,
                 uint32_t usage) {
    ANativeWindowBuffer& native = buffer;
    native.common.incRef = incRef;
    native.common.decRef = decRef;
    native.width = toInt(width);
    native.height = toInt(height);
    native.stride = 0;  // until the pixels are allocated
    native.format = format;
    native.usage = usage;
    native.usage_deprecated = static_cast<int>(usage);
    native.layerCount = 1;
    native.handle = nullptr;
    memset(native.reserved, 0, sizeof(native.reserved));
    memset(native.reserved_proc, 0, sizeof(native.reserved_proc));
}

}  // namespace native_buffer_fields

#endif
