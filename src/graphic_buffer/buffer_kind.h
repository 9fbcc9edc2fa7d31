// The graphics buffer behind a texture, as the platform's libui has it: an
// android::GraphicBuffer held by strong reference. The library's build picks
// this folder or its sibling for the same header name; both give the same
// names, results and pixel layout.
#ifndef LUMIVAR_BUFFER_KIND_H
#define LUMIVAR_BUFFER_KIND_H

#include <cstdint>
#include <new>

#include <hardware/gralloc.h>
#include <ui/GraphicBuffer.h>

namespace buffer {

using Reference = android::sp<android::GraphicBuffer>;  // null until allocate
using ClientBuffer = ANativeWindowBuffer*;              // what EGL wraps in an image
using PixelFormat = android::PixelFormat;
using Status = android::status_t;

constexpr Status kNoError = android::NO_ERROR;
constexpr PixelFormat kUnknownFormat = android::PIXEL_FORMAT_UNKNOWN;
constexpr PixelFormat kRgb888 = android::PIXEL_FORMAT_RGB_888;
constexpr PixelFormat kRgba8888 = android::PIXEL_FORMAT_RGBA_8888;

// For texture use and software writing. Whatever the result, *buffer holds
// what was built, for drop to release.
inline Status allocate(Reference* buffer, uint32_t width, uint32_t height, PixelFormat format) {
    constexpr uint32_t kUsage = GRALLOC_USAGE_HW_TEXTURE | GRALLOC_USAGE_SW_WRITE_RARELY;  // 0x120
    *buffer = new (std::nothrow) android::GraphicBuffer(width, height, format, kUsage, "<Unknown>");
    if (buffer->get() == nullptr) return android::NO_MEMORY;  // API 27's sp has no bool
    return (*buffer)->initCheck();
}

// Pixels from one row's start to the next.
inline uint32_t stride(const Reference& buffer) { return buffer->getStride(); }

inline ClientBuffer clientBuffer(const Reference& buffer) { return buffer->getNativeBuffer(); }

// On kNoError, *address is row 0's first byte.
inline Status lockForWriting(const Reference& buffer, void** address) {
    return buffer->lock(GRALLOC_USAGE_SW_WRITE_OFTEN, address);  // 0x30
}

inline void unlock(const Reference& buffer) { buffer->unlock(); }

// Drops the reference allocate took, if any; the last one destroys the buffer.
inline void drop(Reference* buffer) { *buffer = nullptr; }

}  // namespace buffer

#endif
