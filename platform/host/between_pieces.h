// What the host platform's pieces tell each other: what the driver knows of
// the allocator, and the bookkeeping they all report into. Tests use host.h.
#ifndef LUMIVAR_PLATFORM_HOST_BETWEEN_PIECES_H
#define LUMIVAR_PLATFORM_HOST_BETWEEN_PIECES_H

#include "host.h"

namespace host {

int bufferId(const ANativeWindowBuffer* buffer);       // its trace id, 0 if not live
uint8_t* gpuPixels(const ANativeWindowBuffer* buffer);  // the GPU's view, null if not live or not allocated
ANativeWindowBuffer* imageBuffer(EGLImageKHR image);    // null if not live
int imageId(EGLImageKHR image);                         // its trace id, 0 if not live

// Ids name objects in the trace and start again at 1 after reset().
int newBufferId();
int newImageId();
void record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Keeps the trace quiet while it lives: a platform call built on other
// platform calls records itself only. Tracing is as before once it is gone.
class QuietTrace {
public:
    QuietTrace();
    ~QuietTrace();
    QuietTrace(const QuietTrace&) = delete;
    QuietTrace& operator=(const QuietTrace&) = delete;

private:
    bool wasTracing_;
};
void countLive(int Counts::*counter, int delta);
void countCall(int Counts::*counter);
void setLastLockAddress(void* address);
bool displayAvailable();
bool imageCreationFails();
bool bufferAllocationFails();
android::status_t lockStatus();
bool failedLockWritesAddress();

// Points liblog at the capture (at load, and again on reset()); the capture
// hands each line to appendLog.
void hookLog();
void appendLog(int priority, const char* tag, const char* text);

}  // namespace host

// What libEGL asks libnativewindow: the native buffer an AHardwareBuffer is.
struct AHardwareBuffer;
namespace android {
const ANativeWindowBuffer* AHardwareBuffer_to_ANativeWindowBuffer(const AHardwareBuffer* buffer);
}  // namespace android

#endif
