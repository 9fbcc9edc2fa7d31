// The graphics buffer behind a texture, as the NDK has it since API 26: an
// AHardwareBuffer from libnativewindow, which on the platform is a
// GraphicBuffer underneath, with the same allocator, stride and lock. The
// library's build picks this folder or its sibling for the same header name;
// both give the same names, results and pixel layout.
#ifndef LUMIVAR_BUFFER_KIND_H
#define LUMIVAR_BUFFER_KIND_H

#include <cstdint>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <android/hardware_buffer.h>

namespace buffer {

using Reference = AHardwareBuffer*;  // null until allocate succeeds
using ClientBuffer = EGLClientBuffer;  // what EGL wraps in an image
using PixelFormat = uint32_t;
using Status = int;  // 0 or a negative errno, as the platform's status_t

constexpr Status kNoError = 0;
constexpr PixelFormat kUnknownFormat = 0;
constexpr PixelFormat kRgb888 = AHARDWAREBUFFER_FORMAT_R8G8B8_UNORM;      // 3
constexpr PixelFormat kRgba8888 = AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM;  // 1

// For texture use and software writing: the same usage bits as the gralloc
// ones, 0x120. *buffer stays null on failure.
inline Status allocate(Reference* buffer, uint32_t width, uint32_t height, PixelFormat format) {
    AHardwareBuffer_Desc desc = {};
    desc.width = width;
    desc.height = height;
    desc.layers = 1;
    desc.format = format;
    desc.usage = AHARDWAREBUFFER_USAGE_GPU_SAMPLED_IMAGE | AHARDWAREBUFFER_USAGE_CPU_WRITE_RARELY;
    return AHardwareBuffer_allocate(&desc, buffer);
}

// Pixels from one row's start to the next.
inline uint32_t stride(const Reference& buffer) {
    AHardwareBuffer_Desc desc = {};
    AHardwareBuffer_describe(buffer, &desc);
    return desc.stride;
}

inline ClientBuffer clientBuffer(const Reference& buffer) { return eglGetNativeClientBufferANDROID(buffer); }

// No fence to wait for, the whole buffer. On kNoError, *address is row 0's
// first byte.
inline Status lockForWriting(const Reference& buffer, void** address) {
    return AHardwareBuffer_lock(buffer, AHARDWAREBUFFER_USAGE_CPU_WRITE_OFTEN, -1, nullptr, address);  // 0x30
}

inline void unlock(const Reference& buffer) { AHardwareBuffer_unlock(buffer, nullptr); }

// Drops the reference allocate took, if any; the last one destroys the buffer.
inline void drop(Reference* buffer) {
    if (*buffer != nullptr) AHardwareBuffer_release(*buffer);
    *buffer = nullptr;
}

}  // namespace buffer

#endif
