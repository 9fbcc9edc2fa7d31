// What libnativewindow (hardware_buffer.cpp, the same source on every
// platform's GraphicBuffer) and the pieces beside it tell each other.
#ifndef LUMIVAR_PLATFORM_NATIVEWINDOW_PIECES_H
#define LUMIVAR_PLATFORM_NATIVEWINDOW_PIECES_H

#include <nativebase/nativebase.h>

// What libEGL asks libnativewindow: the native buffer an AHardwareBuffer is.
struct AHardwareBuffer;
namespace android {
const ANativeWindowBuffer* AHardwareBuffer_to_ANativeWindowBuffer(const AHardwareBuffer* buffer);
}  // namespace android

// What libnativewindow asks of the platform below it: its call trace. A
// platform that keeps none gives 0 for every id, drops every line, and is
// never paused.
namespace call_trace {

int bufferId(const ANativeWindowBuffer* buffer);  // the buffer's name in the trace, 0 if it has none
void record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool pause();  // whether the trace was on
void resume(bool wasTracing);

// While it lives, the platform's own calls stay out of the trace, so that an
// AHardwareBuffer call shows as one line rather than the GraphicBuffer calls
// it is made of.
class Quiet {
public:
    Quiet() : wasTracing_(pause()) {}
    ~Quiet() { resume(wasTracing_); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool wasTracing_;
};

}  // namespace call_trace

#endif
