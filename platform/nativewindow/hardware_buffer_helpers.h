// What libnativewindow (hardware_buffer.cpp) offers libEGL beyond the NDK's
// header: the native buffer an AHardwareBuffer is, which
// eglGetNativeClientBufferANDROID hands out. The platform keeps it in a
// private header of libnativewindow (AHardwareBufferHelpers.h).
#ifndef LUMIVAR_PLATFORM_NATIVEWINDOW_HARDWARE_BUFFER_HELPERS_H
#define LUMIVAR_PLATFORM_NATIVEWINDOW_HARDWARE_BUFFER_HELPERS_H

#include <nativebase/nativebase.h>

struct AHardwareBuffer;
namespace android {
const ANativeWindowBuffer* AHardwareBuffer_to_ANativeWindowBuffer(const AHardwareBuffer* buffer);
}  // namespace android

#endif
