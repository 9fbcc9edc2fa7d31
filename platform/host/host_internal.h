// What the host model's pieces tell each other: what the driver knows of the
// allocator, and the bookkeeping they all report into. Tests use host.h.
#ifndef LUMIVAR_PLATFORM_HOST_HOST_INTERNAL_H
#define LUMIVAR_PLATFORM_HOST_HOST_INTERNAL_H

#include <cstdarg>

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
void recordArguments(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

bool tracing();  // setTracing's setting, for what keeps the trace quiet a while
void countLive(int Counts::*counter, int delta);
void countCall(int Counts::*counter);
void setLastLockAddress(void* address);
bool displayAvailable();
bool imageCreationFails();
android::status_t bufferAllocationStatus();
android::status_t lockStatus();
bool failedLockWritesAddress();
GLuint nextTextureName();  // setNextTextureName's setting

// Points liblog at the capture (at load, and again on reset()); the capture
// hands each line to appendLog.
void hookLog();
void appendLog(int priority, const char* tag, const char* text);

}  // namespace host

#endif
