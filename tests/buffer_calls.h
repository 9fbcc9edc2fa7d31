// The graphics buffer calls of each build as the host platform traces them:
// one row for the platform's GraphicBuffer, one for the NDK's AHardwareBuffer.
// tests/CMakeLists.txt says which build a test program is in.
#ifndef LUMIVAR_TESTS_BUFFER_CALLS_H
#define LUMIVAR_TESTS_BUFFER_CALLS_H

#include <string>
#include <vector>

namespace buffer_calls {

using Trace = std::vector<std::string>;

constexpr bool kHardwareBufferBuild = LUMIVAR_HARDWARE_BUFFER_BUILD;

template <typename T>
T thisBuild(T graphicBuffer, T hardwareBuffer) {
    return kHardwareBufferBuild ? hardwareBuffer : graphicBuffer;
}

inline std::string id(int buffer) { return "#" + std::to_string(buffer); }

inline std::string describe(int width, int height, int format) {
    return std::to_string(width) + ", " + std::to_string(height) + ", " +
           thisBuild<std::string>(std::to_string(format) + ", 0x120, \"<Unknown>\"",
                                  "1, " + std::to_string(format) + ", 0x120");
}

// Buffer #buffer allocated for texture use and software writing, and its
// stride read (inline on GraphicBuffer, so no call there).
inline Trace allocation(int buffer, int width, int height, int format) {
    const std::string size = describe(width, height, format);
    return thisBuild<Trace>(
        {"GraphicBuffer(" + size + ") -> " + id(buffer), id(buffer) + ".initCheck() -> 0"},
        {"AHardwareBuffer_allocate({" + size + "}) -> 0, " + id(buffer), "AHardwareBuffer_describe(" + id(buffer) + ")"});
}

// An allocation that failed with status; a GraphicBuffer is built and dropped
// at once, an AHardwareBuffer never handed out.
inline Trace failedAllocation(int buffer, int width, int height, int format, int status) {
    const std::string size = describe(width, height, format);
    return thisBuild<Trace>({"GraphicBuffer(" + size + ") -> " + id(buffer),
                             id(buffer) + ".initCheck() -> " + std::to_string(status), id(buffer) + " destroyed"},
                            {"AHardwareBuffer_allocate({" + size + "}) -> " + std::to_string(status)});
}

inline std::string clientBuffer(int buffer) {
    return thisBuild<std::string>(id(buffer) + ".getNativeBuffer()",
                                  "eglGetNativeClientBufferANDROID(" + id(buffer) + ")");
}

inline std::string lock(int buffer) {
    return thisBuild<std::string>(id(buffer) + ".lock(0x30) -> 0", "AHardwareBuffer_lock(" + id(buffer) + ", 0x30, -1, null) -> 0");
}

inline std::string unlock(int buffer) {
    return thisBuild<std::string>(id(buffer) + ".unlock() -> 0", "AHardwareBuffer_unlock(" + id(buffer) + ", null) -> 0");
}

// The library's reference dropped when it is the last one.
inline Trace lastReferenceDropped(int buffer) {
    return thisBuild<Trace>({id(buffer) + " destroyed"},
                            {"AHardwareBuffer_release(" + id(buffer) + ")", id(buffer) + " destroyed"});
}

inline Trace operator+(Trace head, const Trace& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace buffer_calls

#endif
