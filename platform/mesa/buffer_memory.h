// What the Mesa platform's buffer allocator tells its EGL image shim: how to
// find a buffer's device memory from the native buffer EGL is handed.
#ifndef LUMIVAR_PLATFORM_MESA_BUFFER_MEMORY_H
#define LUMIVAR_PLATFORM_MESA_BUFFER_MEMORY_H

#include <cstddef>

#include <nativebase/nativebase.h>

namespace mesa {

// A buffer's handle carries one file descriptor, the buffer's exported
// Vulkan memory (OPAQUE_FD), and these ints.
enum HandleInt { kMemoryBytesLow, kMemoryBytesHigh, kHandleInts };

struct DeviceMemory {
    int fd;         // still owned by the buffer: import a dup of it
    size_t bytes;
};
// False when the native buffer carries no device memory.
bool deviceMemory(const ANativeWindowBuffer* buffer, DeviceMemory* memory);

void countImage(int delta);

}  // namespace mesa

#endif
